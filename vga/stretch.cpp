// The logo stretcher: resamples a bitmap's rows to any number of output
// lines and widens each line by its own signed amount, about the line's
// unwidened position, drawing plane by plane with 8.8 fixed-point source
// positions.

#include "vga/stretch.h"

#include <stdint.h>

#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/registers.h"

// Draws `lines` output lines of a srcWidth x srcHeight bitmap onto the draw
// page, line i at rowOffset + 80 i, showing source row srcHeight * i / lines
// and about srcWidth + 2 swing[i] pixels wide from x = left - swing[i]. Zero
// bytes are transparent. Each line takes four passes, one per plane, and each
// pass writes every fourth pixel; the caller keeps every line inside the page
// with srcWidth + 2 swing[i] above 0.
void StretchLogo(const uint8_t* bitmap, int16_t left, uint16_t rowOffset,
                 uint16_t srcWidth, uint16_t srcHeight, uint16_t lines,
                 const int8_t* swing) {
  PortOut(SequencerIndex, SeqMapMask);
  if (lines == 0) return;
  // Every line lies in its row of the draw page, one after the other.
  VideoWriteSpan(static_cast<uint16_t>(DrawPage + rowOffset),
                 static_cast<uint16_t>(lines * BytesPerLine));

  // The same for every line: a source row's length in 1/256ths, and the
  // dividend of the step (four destination pixels, in 1/256ths).
  const uint32_t rowLength = static_cast<uint32_t>(srcWidth) << 8;
  const uint32_t stepDividend = static_cast<uint32_t>(srcWidth) * 1024;

  for (uint16_t i = 0; i < lines; i++) {
    const int16_t d = swing[i];
    const uint16_t srcRow =
        static_cast<uint16_t>(static_cast<uint32_t>(srcHeight) * i / lines);
    uint32_t position = (static_cast<uint32_t>(srcRow) * srcWidth) << 8;
    const uint16_t x0 = static_cast<uint16_t>(left - d);
    uint8_t mask = static_cast<uint8_t>(0x11 << (x0 & 3));
    const uint16_t width = static_cast<uint16_t>(srcWidth + 2 * d);
    const uint32_t step = stepDividend / width;
    // The first pass's pixels: positions 0, step, 2 step, ... of the row
    // below its length. Each later pass starts a quarter step further on, so
    // it has as many or one fewer, and at least one: the first pixel of a
    // pass is drawn whatever its position.
    const uint32_t firstCount =
        rowLength == 0 ? 0 : (rowLength + step - 1) / step;
    const uint32_t firstLast = firstCount == 0 ? 0 : (firstCount - 1) * step;
    uint32_t start = 0;  // the pass's first position within the row
    uint16_t base = static_cast<uint16_t>(x0 / 4 + rowOffset);

    for (uint8_t pass = 0; pass < 4; pass++) {
      PortOut(SequencerData, mask);
      // The draw page's offset is folded into the 16-bit destination once;
      // it wraps exactly as DrawPage + o would.
      uint16_t o = static_cast<uint16_t>(DrawPage + base);
      uint16_t count = static_cast<uint16_t>(firstCount);
      if (count > 0 && firstLast + start >= rowLength) count--;
      if (count == 0) count = 1;
      uint32_t q = position;
      const uint16_t last = static_cast<uint16_t>(o + count);
      do {
        const uint8_t v = bitmap[q >> 8];
        if (v != 0) VideoWrite(o, v);
        q += step;
      } while (++o != last);
      position += step >> 2;
      start += step >> 2;
      mask = static_cast<uint8_t>((mask << 1) | (mask >> 7));
      if (mask & 1) base++;
    }
    rowOffset += BytesPerLine;
  }
}
