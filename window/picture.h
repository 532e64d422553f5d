// One shown picture as the front ends keep it: the 64,000 colour indexes
// and the DAC they were shown with, turned into 8-bit RGB on demand; and the
// screenshot that PrintScreen saves.
#pragma once

#include <cstdint>
#include <string>

#include "window/layout.h"

namespace window {

struct Picture {
  uint8_t pixels[PicturePixels];  // colour indexes, row-major
  uint8_t dac[768];               // 6-bit components, entry 0 red first
};

// The DAC as 256 colours 0xRRGGBB.
void PaletteToRgb(const uint8_t* dac, uint32_t* rgb);

// A screenshot's size: the picture at 4:3, each pixel 5 wide and 6 high.
constexpr int ShotScaleX = 5;
constexpr int ShotScaleY = 6;
constexpr int ShotWidth = PictureWidth * ShotScaleX;    // 1,600
constexpr int ShotHeight = PictureHeight * ShotScaleY;  // 1,200

// Writes `picture` as a lossless RGB PNG of 1,600 x 1,200 to `path`.
bool WriteScreenshot(const std::string& path, const Picture& picture,
                     std::string& error);

// Saves `picture` under the first free name intro-NNN.png in `directory`
// and returns the file's path, or an empty string and `error`.
std::string SaveScreenshot(const std::string& directory, const Picture& picture,
                           std::string& error);

}  // namespace window
