// The picture scaled on the processor, for windows without a graphics
// processor to do it: enlarged by an integer factor in each direction
// (nearest neighbour), then filtered linearly to the final size, in one
// pass. Pixels stay sharp: an output pixel blends at most the two source
// pixels on either side of an edge. Only rows that changed are redone.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/common/layout.h"
#include "picture/picture.h"

namespace frontends {

class Scaler {
 public:
  // Where each output column and row samples the picture.
  struct Tap {
    uint16_t first;   // source index
    uint16_t second;  // the neighbour it blends with (may equal first)
    uint16_t weight;  // of `second`, 0 to 256
  };

  // Prepares for an output of `size` pixels.
  void Resize(Size size);
  Size size() const { return size_; }

  // Scales `frame` (its colours in ARGB order) into `out` (`pitch` bytes a
  // row), the channels placed with the given bit shifts. `rows` are the
  // frame's rows whose colours differ from what `out` holds (AllRows after
  // a Resize); only the output rows that sample them are written. Returns
  // the range [first, last) of output rows written (empty: first == last).
  void Render(const picture::Frame& frame, picture::RowSpan rows, uint8_t* out,
              int pitch, int redShift, int greenShift, int blueShift,
              int& firstRow, int& lastRow);

  // The taps of one axis: `count` output pixels from `source` ones
  // enlarged `factor` times.
  static std::vector<Tap> Taps(int count, int source, int factor);

 private:
  Size size_{0, 0};
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  // Source rows scaled horizontally, 0xFFRRGGBB, one for each source row.
  std::vector<uint32_t> wide_;
};

}  // namespace frontends
