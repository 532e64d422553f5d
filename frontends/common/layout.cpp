// The geometry of the picture in a window and in a terminal.
#include "frontends/common/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "picture/picture.h"

namespace frontends {

Size DefaultWindowSize(Size desktop) {
  // 320k <= 3/4 width and 240k <= 3/4 height, in integers.
  const int byWidth = 3 * desktop.width / (4 * 320);
  const int byHeight = 3 * desktop.height / (4 * 240);
  const int k = std::max(1, std::min(byWidth, byHeight));
  return {320 * k, 240 * k};
}

Rect FitFourByThree(Size output) {
  int width = output.width;
  int height = output.height;
  if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
    width = static_cast<int>(static_cast<int64_t>(height) * 4 / 3);
  } else {
    height = static_cast<int>(static_cast<int64_t>(width) * 3 / 4);
  }
  return {(output.width - width) / 2, (output.height - height) / 2, width,
          height};
}

Size PrescaleFactors(Size target) {
  const int fx =
      std::max(1, (target.width + picture::Width - 1) / picture::Width);
  const int fy =
      std::max(1, (target.height + picture::Height - 1) / picture::Height);
  return {fx, fy};
}

Size TerminalPictureCells(Size terminal, double cellAspect) {
  if (terminal.width < 1 || terminal.height < 1) return {0, 0};
  if (!(cellAspect > 0.25 && cellAspect < 8)) cellAspect = 2.0;
  // A picture of w cells by h rows is w by h * cellAspect cell widths on
  // the screen; at 4:3, w = 4/3 * h * cellAspect. At most the rows that
  // give every pixel row a half block and every pixel column a cell: the
  // cells, and the bytes of each update, stay bounded however large the
  // terminal.
  const int fullRows = std::max(
      picture::Height / 2,
      static_cast<int>(std::ceil(picture::Width * 3.0 / 4.0 / cellAspect)));
  int rows = std::min(terminal.height, fullRows);
  int columns = static_cast<int>(std::lround(4.0 / 3.0 * rows * cellAspect));
  if (columns > terminal.width) {
    columns = terminal.width;
    rows = static_cast<int>(std::lround(columns * 3.0 / 4.0 / cellAspect));
    rows = std::clamp(rows, 1, terminal.height);
  }
  return {std::max(columns, 1), rows};
}

}  // namespace frontends
