// What the image writers share: the shown picture with its colours, and the
// nearest-neighbour map from a written image back to the 320 x 200 picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/frames.h"
#include "platform/pc/machine.h"

namespace capture {

constexpr int PictureWidth = 320;
constexpr int PictureHeight = 200;
constexpr int DacEntries = 256;

// An 8-bit channel from a 6-bit DAC component: v * 255 / 63, rounded. No
// component lies halfway (63 is odd and 255 / 63 = 85 / 21), so rounding
// needs no tie rule.
inline uint8_t WidenComponent(uint8_t v) {
  return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// The 768 bytes of 8-bit red, green, blue that the DAC's 768 components show.
inline void DacColours(const uint8_t* dac, uint8_t* rgb) {
  for (int i = 0; i < DacBytes; ++i) rgb[i] = WidenComponent(dac[i]);
}

// One sample as the writers keep it: the 64,000 colour indexes of the shown
// picture and the DAC.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(PicturePixels);
  std::vector<uint8_t> dac = std::vector<uint8_t>(DacBytes);

  void Take(const pc::RetraceSample& sample) {
    pc::GatherPicture(sample.vram, sample.start, pixels.data());
    std::memcpy(dac.data(), sample.dac, DacBytes);
  }
  bool operator==(const Picture& other) const = default;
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
      column[x] = static_cast<uint16_t>(((2 * x + 1) * PictureWidth) / (2 * w));
    for (int y = 0; y < h; ++y)
      row[y] = static_cast<uint16_t>(((2 * y + 1) * PictureHeight) / (2 * h));
  }

  // Image row y of `pixels` (a picture's indexes) into `line`, image columns
  // `left` to `left + count - 1`.
  void DrawRow(const uint8_t* pixels, int y, int left, int count,
               uint8_t* line) const {
    const uint8_t* source = pixels + PictureWidth * row[y];
    for (int i = 0; i < count; ++i) line[i] = source[column[left + i]];
  }
};

}  // namespace capture
