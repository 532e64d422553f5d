// The palette, the colour DAC and the fade to black.
#pragma once

#include <stdint.h>

// 256 entries of red, green, blue, each 0 to 63: entry k at bytes 3k to 3k + 2.
constexpr uint16_t PaletteBytes = 768;
typedef uint8_t Palette[PaletteBytes];

// The intro's colours, stored in the program.
extern const Palette BuiltInPalette;
// The copy of BuiltInPalette that is uploaded at start-up.
extern Palette WorkPalette;

void SetPalette(uint8_t first, uint16_t count, const uint8_t* data);
void GetPalette(uint8_t first, uint16_t count, uint8_t* buffer);
void UploadBuiltInPalette();
void FadeToBlack(uint32_t interval);
