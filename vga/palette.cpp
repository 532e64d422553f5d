// The palette: the built-in colours, the DAC upload and read-back, the
// start-up upload and the fade to black.

#include "vga/palette.h"

#include <stdint.h>

#include "pacing/timer.h"
#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/registers.h"

// The intro's colours: red, green, blue per entry, 0 to 63. A font unpacked
// with colour base b paints glyph row r in colour b + 1 + r, so the three
// fonts land on the three ramps below. The largest component is 47.
// clang-format off
const Palette BuiltInPalette = {
    // 0: the background; video memory is cleared to it.
     0,  0,  0,  // 0
    // 1-8: greys of the backdrop pattern, small-font rows 0 to 7.
    12, 12, 12,  14, 14, 14,  16, 16, 16,  18, 18, 18,  // 1-4
    16, 16, 16,  14, 14, 14,  12, 12, 12,  10, 10, 10,  // 5-8
    // 9-100: unused.
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 9-16
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 17-24
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 25-32
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 33-40
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 41-48
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 49-56
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 57-64
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 65-72
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 73-80
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 81-88
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 89-96
    0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 97-100
    // 101-132: the logo, logo-font rows 0 to 31: red 32, green 41 down to
    // 10, no blue.
    32, 41,  0,  32, 40,  0,  32, 39,  0,  32, 38,  0,  // 101-104
    32, 37,  0,  32, 36,  0,  32, 35,  0,  32, 34,  0,  // 105-108
    32, 33,  0,  32, 32,  0,  32, 31,  0,  32, 30,  0,  // 109-112
    32, 29,  0,  32, 28,  0,  32, 27,  0,  32, 26,  0,  // 113-116
    32, 25,  0,  32, 24,  0,  32, 23,  0,  32, 22,  0,  // 117-120
    32, 21,  0,  32, 20,  0,  32, 19,  0,  32, 18,  0,  // 121-124
    32, 17,  0,  32, 16,  0,  32, 15,  0,  32, 14,  0,  // 125-128
    32, 13,  0,  32, 12,  0,  32, 11,  0,  32, 10,  0,  // 129-132
    // 133-200: unused.
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 133-140
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 141-148
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 149-156
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 157-164
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 165-172
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 173-180
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 181-188
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 189-196
    0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 197-200
    // 201-218: the scroller, scroll-font rows 0 to 15 raised by the backdrop
    // grey under them (sums up to 218). Rises and falls in steps of 3 (4
    // between 24 and 28); green equals red, blue is red + 10.
    12, 12, 22,  15, 15, 25,  18, 18, 28,  // 201-203
    21, 21, 31,  24, 24, 34,  28, 28, 38,  // 204-206
    31, 31, 41,  34, 34, 44,  37, 37, 47,  // 207-209
    37, 37, 47,  34, 34, 44,  31, 31, 41,  // 210-212
    28, 28, 38,  24, 24, 34,  21, 21, 31,  // 213-215
    18, 18, 28,  15, 15, 25,  12, 12, 22,  // 216-218
    // 219-255: black; scroller sums 219 to 224 land here.
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 219-226
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 227-234
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 235-242
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 243-250
    0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0,  // 251-255
};
// clang-format on

// The copy of BuiltInPalette that the start-up upload sends to the DAC.
Palette WorkPalette;

// Uploads count entries to the DAC from entry first on: the write index,
// then red, green and blue of each entry; the DAC moves on after every third
// write.
void SetPalette(uint8_t first, uint16_t count, const uint8_t* data) {
  PortOut(DacWriteIndex, first);
  PortOutBytes(DacData, data, static_cast<uint16_t>(count * 3));
}

// Reads count entries from the DAC from entry first on into buffer.
void GetPalette(uint8_t first, uint16_t count, uint8_t* buffer) {
  PortOut(DacReadIndex, first);
  const uint16_t bytes = static_cast<uint16_t>(count * 3);
  for (uint16_t i = 0; i < bytes; i++) buffer[i] = PortIn(DacData);
}

// The start-up upload: BuiltInPalette through WorkPalette into the DAC.
void UploadBuiltInPalette() {
  for (uint16_t i = 0; i < PaletteBytes; i++)
    WorkPalette[i] = BuiltInPalette[i];
  SetPalette(0, 256, WorkPalette);
}

// Fades whatever the DAC holds to black: every pass takes 1 from each
// non-zero component, uploads the result at the start of a retrace and waits
// one interval (microseconds). The pass that finds everything at 0 still
// uploads and waits, so a DAC whose largest component is M takes M + 1
// passes.
void FadeToBlack(uint32_t interval) {
  Palette working;
  GetPalette(0, 256, working);
  bool done;
  do {
    done = true;
    for (uint16_t i = 0; i < PaletteBytes; i++) {
      if (working[i] != 0) {
        working[i]--;
        done = false;
      }
    }
    WaitRetrace();
    SetPalette(0, 256, working);
    StartTimer(interval);
    WaitTimer();
  } while (!done);
}
