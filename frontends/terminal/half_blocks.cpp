/*
 * Turns frames into escape sequences by comparing cells. FitTo sets the geometry and must come
 * before the first Update, and again when the terminal's size changes. Update averages and colours
 * the frame into next_, then sends the cells that differ from drawn_ and records them there, so
 * its bytes must reach the terminal whole and in order.
 */
#include "frontends/terminal/half_blocks.h"

#include <cstdio>

namespace frontends::terminal {

// For 80 x 24 cells at aspect 2 the picture takes 64 x 24, with left_ 8 and top_ 0.
void HalfBlocks::FitTo(Size terminal, double cellAspect) {
  cells_ = TerminalPictureCells(terminal, cellAspect);
  left_ = (terminal.width - cells_.width) / 2;
  top_ = (terminal.height - cells_.height) / 2;
  drawn_.assign(static_cast<size_t>(cells_.width) * cells_.height, Unknown);
  // Where each cell column begins in the picture, for every update.
  columnStart_.assign(static_cast<size_t>(cells_.width) + 1, 0);
  for (int i = 1; i <= cells_.width; ++i)
    columnStart_[i] = i * picture::Width / cells_.width;
}

std::string HalfBlocks::Update(const picture::Frame& frame) {
  // The frame's colours, 0xAARRGGBB.
  const uint32_t* rgb = frame.Colours();
  const int columns = cells_.width;
  const int lines = 2 * cells_.height;  // pixel rows: two to a cell
  next_.resize(drawn_.size());
  // Each terminal pixel is the mean colour of the picture pixels it covers.
  const int* x0 = columnStart_.data();
  for (int row = 0; row < lines; ++row) {
    int ya = row * picture::Height / lines;
    int yb = (row + 1) * picture::Height / lines;
    if (yb <= ya) yb = ya + 1;
    for (int col = 0; col < columns; ++col) {
      const int xa = x0[col];
      const int xb = x0[col + 1] > xa ? x0[col + 1] : xa + 1;
      uint32_t r = 0, g = 0, b = 0;
      for (int y = ya; y < yb; ++y) {
        const uint8_t* src = frame.pixels + y * picture::Width;
        for (int x = xa; x < xb; ++x) {
          const uint32_t c = rgb[src[x]];
          r += (c >> 16) & 0xFF;
          g += (c >> 8) & 0xFF;
          b += c & 0xFF;
        }
      }
      // Adding n / 2 below rounds each mean to the nearest.
      const uint32_t n = static_cast<uint32_t>((yb - ya) * (xb - xa));
      const uint32_t c = TerminalColour(
          (r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n,
          depth_, col, row);
      Cell& cell = next_[static_cast<size_t>(row / 2) * columns + col];
      if (row % 2 == 0) {
        cell.top = c;
      } else {
        cell.bottom = c;
      }
    }
  }

  std::string out;
  // No colour sent has this value, so the first changed cell sets both; the reset ending the last
  // update left neither in force.
  uint32_t fg = 0xFFFFFFFFu, bg = 0xFFFFFFFFu;
  char buf[64];
  for (int y = 0; y < cells_.height; ++y) {
    // Forgotten on each row, as a block in the last column does not reliably leave the cursor on
    // the next one.
    int cursor = -1;  // the column the terminal's cursor stands at, if known
    for (int x = 0; x < columns; ++x) {
      const size_t i = static_cast<size_t>(y) * columns + x;
      if (next_[i] == drawn_[i]) continue;
      if (cursor != x) {
        // Terminal positions count from 1.
        std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", top_ + y + 1,
                      left_ + x + 1);
        out += buf;
      }
      const Cell& c = next_[i];
      if (c.top != fg) {
        AppendColour(out, false, c.top, depth_);
        fg = c.top;
      }
      if (c.bottom != bg) {
        AppendColour(out, true, c.bottom, depth_);
        bg = c.bottom;
      }
      out += "\xe2\x96\x80";  // U+2580 upper half block
      drawn_[i] = c;
      cursor = x + 1;
    }
  }
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

}  // namespace frontends::terminal
