// The scroller: the message lives in ScrollStrip, 320 columns of 16 rows;
// every frame the strip is added onto the draw page along RowTable, moved two
// columns left, and the glyph stream draws two new columns at its right end.
#include "glyphs/font.h"
#include "glyphs/resources/resources.h"
#include "glyphs/streams.h"
#include "intro/intro.h"
#include "intro/stages.h"
#include "intro/waves.h"
#include "pacing/keyboard.h"
#include "pacing/timer.h"
#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/registers.h"

// A scroller frame lasts at least this long.
static const uint32_t FrameMicros = 26000;
// The band that the text can touch, lines 135 to 194, as offsets and bytes.
static const uint16_t BandOffset = 135 * BytesPerLine;
static const uint16_t BandBytes = 60 * BytesPerLine;
// The strip's last two columns, where the stream draws each frame.
static const uint16_t NewColumnsX = StripColumns - 2;
static const uint16_t NewColumnsOffset = NewColumnsX * StripRows;

// Unpacks the scroll font into FontSlot, where it stays until the scroller
// ends.
void LoadScrollFont() {
  LoadFont(ScrollFont, FontSlot, 200);
}

// Frames of the scroller until a key is waiting; the key is left unread.
void RunScroller() {
  // Without a font (a heap too small for it) the strip stays empty.
  const bool haveFont = FontSlot != nullptr;
  if (haveFont) BeginStripText(ScrollScript, FontSlot, StripColumns);
  Phase = 0;
  do {
    StartTimer(FrameMicros);
    FlipPages();
    CopyToDrawPage(static_cast<uint16_t>(BackdropPage + BandOffset), BandOffset,
                   BandBytes);
    CompositeStrip();
    AdvanceStrip();
    if (haveFont) DrawStripText(ScrollStrip, NewColumnsX, NewColumnsOffset);
    Phase = static_cast<uint8_t>(Phase - 4);
    WaitTimer();
  } while (!KeyAvailable());
  if (haveFont) FreeFont(FontSlot);
}

// Adds ScrollStrip onto the draw page: column x, plane x mod 4, from line
// RowTable[(x + Phase) mod 256] / 80 down 16 lines, sums wrapping at 256.
void CompositeStrip() {
  uint8_t planeMask = 0x11;
  PortOut(GraphicsIndex, GcReadMapSelect);
  PortOut(SequencerIndex, SeqMapMask);
  // Every pixel lies in the band that the frame restored.
  VideoWriteSpan(static_cast<uint16_t>(DrawPage + BandOffset), BandBytes);
  const uint8_t* strip = ScrollStrip;
  for (uint16_t x = 0; x < StripColumns; ++x) {
    PortOut(SequencerData, planeMask);
    PortOut(GraphicsData, static_cast<uint8_t>(x & 3));
    uint16_t o = static_cast<uint16_t>(
        DrawPage + RowTable[static_cast<uint8_t>(x + Phase)] + (x >> 2));
    for (uint16_t r = 0; r < StripRows; ++r) {
      VideoWrite(o, static_cast<uint8_t>(VideoRead(o) + *strip++));
      o = static_cast<uint16_t>(o + BytesPerLine);
    }
    planeMask = static_cast<uint8_t>(planeMask << 1 | planeMask >> 7);
  }
}

// Moves the strip two columns to the left, lowest byte first, and empties its
// last two columns.
void AdvanceStrip() {
  const uint16_t moved = ScrollStripBytes - 2 * StripRows;
  uint8_t* strip = ScrollStrip;
  for (uint16_t k = 0; k < moved; ++k) strip[k] = strip[k + 32];
  for (uint16_t k = moved; k < ScrollStripBytes; ++k) strip[k] = 0;
}
