// The picture in a terminal's character cells: each cell shows two pixels,
// one above the other, as an upper half block (U+2580) in the foreground
// colour over the background colour, each the mean of the picture pixels
// it covers, in the terminal's colours (terminal_colours.h). The picture is
// fitted at 4:3 and centred, and only the cells that changed are sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/layout.h"
#include "frontends/terminal/terminal_colours.h"
#include "picture/picture.h"

namespace frontends::terminal {

class HalfBlocks {
 public:
  explicit HalfBlocks(ColourDepth depth) : depth_(depth) {}

  // Fits the picture to a terminal of `terminal` cells, each
  // `cellAspect` times as tall as wide, and forgets what it showed: the
  // next update draws every cell.
  void FitTo(Size terminal, double cellAspect);
  // The bytes that bring the terminal from what it shows to `frame`:
  // for each changed cell, the cursor's move where it is not already
  // there, the colours that differ from the last ones sent, and the block;
  // then the colours reset. Empty when no cell changed.
  std::string Update(const picture::Frame& frame);

 private:
  // A cell's two colours as the terminal is sent them; an impossible value
  // marks a cell not yet drawn.
  struct Cell {
    uint32_t top;
    uint32_t bottom;
    bool operator==(const Cell&) const = default;
  };
  static constexpr Cell Unknown{0xFFFFFFFFu, 0xFFFFFFFFu};

  ColourDepth depth_;
  Size cells_{0, 0};  // cells across and down
  int left_ = 0;      // the top left cell
  int top_ = 0;
  std::vector<Cell> drawn_;  // what the terminal shows now
  std::vector<Cell> next_;
  // The picture column where each cell column begins, and one past the end.
  std::vector<int> columnStart_;
};

}  // namespace frontends::terminal
