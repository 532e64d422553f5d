// The shown picture as every front end and tool takes it from the display:
// the 64,000 colour indexes and the DAC of one retrace, the DAC's colours in
// 8 bits, and the nearest-neighbour map onto a larger image. Header-only and
// free of libpng and zlib, so that any front end can use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/machine.h"

namespace picture {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr int Pixels = Width * Height;
constexpr int DacEntries = 256;
constexpr int DacBytes = 3 * DacEntries;

// The picture at 4:3 in square pixels: each pixel a block 5 wide and 6 high,
// 1,600 x 1,200 in all.
constexpr int AspectBlockWidth = 5;
constexpr int AspectBlockHeight = 6;

// An 8-bit channel from a 6-bit DAC component: v * 255 / 63, rounded. No
// component lies halfway (63 is odd and 255 / 63 = 85 / 21), so rounding
// needs no tie rule.
constexpr uint8_t WidenComponent(uint8_t v) {
  return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// The 768 bytes of 8-bit red, green, blue that the DAC's 768 components show.
inline void DacColours(const uint8_t* dac, uint8_t* rgb) {
  for (int i = 0; i < DacBytes; ++i) rgb[i] = WidenComponent(dac[i]);
}

// The same colours as 256 words 0xRRGGBB.
inline void DacColourWords(const uint8_t* dac, uint32_t* rgb) {
  for (int i = 0; i < DacEntries; ++i, dac += 3) {
    rgb[i] = static_cast<uint32_t>(WidenComponent(dac[0])) << 16 |
             static_cast<uint32_t>(WidenComponent(dac[1])) << 8 |
             WidenComponent(dac[2]);
  }
}

// One retrace's sample as a front end keeps it.
struct Picture {
  uint8_t pixels[Pixels] = {};  // colour indexes, row-major
  uint8_t dac[DacBytes] = {};   // 6-bit components, entry 0 red first

  void Take(const pc::RetraceSample& sample) {
    pc::GatherPicture(sample.vram, sample.start, pixels);
    std::memcpy(dac, sample.dac, DacBytes);
  }
  bool operator==(const Picture& other) const {
    return std::memcmp(pixels, other.pixels, Pixels) == 0 &&
           std::memcmp(dac, other.dac, DacBytes) == 0;
  }
};

// Where each column and row of a width x height image comes from in the
// picture: the picture pixel under the centre of the image pixel (nearest
// neighbour). For whole multiples of 320 x 200 each picture pixel becomes a
// block; 480 rows repeat the picture's rows 2 or 3 times (12 rows for 5).
struct ImageLayout {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> column;  // picture x of each image column
  std::vector<uint16_t> row;     // picture y of each image row

  ImageLayout(int w, int h) : width(w), height(h), column(w), row(h) {
    for (int x = 0; x < w; ++x)
      column[x] = static_cast<uint16_t>(((2 * x + 1) * Width) / (2 * w));
    for (int y = 0; y < h; ++y)
      row[y] = static_cast<uint16_t>(((2 * y + 1) * Height) / (2 * h));
  }

  // Image row y of `pixels` (a picture's indexes) into `line`, image columns
  // `left` to `left + count - 1`.
  void DrawRow(const uint8_t* pixels, int y, int left, int count,
               uint8_t* line) const {
    const uint8_t* source = pixels + Width * row[y];
    for (int i = 0; i < count; ++i) line[i] = source[column[left + i]];
  }
};

}  // namespace picture
