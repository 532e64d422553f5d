// The one PNG writer of the programs: 8 bits a channel, indexed or RGB,
// drawn row by row, so that no image is ever held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "picture/picture.h"

namespace picture {

struct PngImage {
  int width = 0;
  int height = 0;
  // Indexed: `paletteEntries` colours, one byte a pixel. Null: RGB, three
  // bytes a pixel.
  const Rgb* palette = nullptr;
  int paletteEntries = 0;
  // The pixel aspect (pHYs): this many pixels across for `down` pixels
  // down cover the same length. 0: no pHYs chunk.
  uint32_t across = 0;
  uint32_t down = 0;
  // Fills `line` with image row y.
  std::function<void(int y, uint8_t* line)> drawRow;
  // Asked before each row: true gives the image up, and its file is
  // removed (a large one takes seconds; a signal to stop does not wait).
  std::function<bool()> abandon;
};

// Writes `image` to `path`, whole or not at all (see OutputFile). Returns
// false with a message in `error` that names the file when it fails or is
// abandoned.
bool WritePng(const std::string& path, const PngImage& image,
              std::string& error);

// Writes `frame` enlarged by `layout` as a palette PNG: its 256 colours,
// and the pixel aspect that shows the image at 4:3 as a monitor shows the
// picture (5:6 for whole multiples of 320 x 200, square at 1,600 x 1,200).
// `abandon` as PngImage's.
bool WritePicturePng(const std::string& path, const Frame& frame,
                     const ImageLayout& layout, std::string& error,
                     std::function<bool()> abandon = {});

}  // namespace picture
