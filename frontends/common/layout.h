// Where the 320 x 200 picture goes: the window's default size, the 4:3
// rectangle inside a window or a terminal, and the integer prescale that
// keeps pixels sharp before the last filtered step.
#pragma once

namespace frontends {

struct Size {
  int width;
  int height;
};

struct Rect {
  int x;
  int y;
  int width;
  int height;
};

// The window's default size: the largest multiple of 320 x 240 that fits
// three quarters of the desktop in both directions (at least 320 x 240).
Size DefaultWindowSize(Size desktop);

// The largest 4:3 rectangle that fits `output`, centred in it.
Rect FitFourByThree(Size output);

// The integer factors by which the picture is enlarged (nearest neighbour)
// before it is filtered down to `target`: the smallest that reach the target
// in each direction. When they give the target exactly, no filtering step
// is needed.
Size PrescaleFactors(Size target);

// The picture in a terminal: how many columns and rows of cells it takes,
// two pixels (upper and lower half block) to a cell. `cellAspect` is the
// height of a cell divided by its width (about 2 for most fonts). The result
// fits the terminal and shows the picture at 4:3, no larger than the
// smallest size at which each of the 320 x 200 pixels has a half block of
// its own (320 columns and 200 half blocks down at least, whichever asks
// for more at 4:3): a larger terminal only shows more of its own around it.
Size TerminalPictureCells(Size terminal, double cellAspect);

}  // namespace frontends
