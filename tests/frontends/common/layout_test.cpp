// Where the picture goes in a window or a terminal, without a display.
#include "frontends/common/layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// --------------------------------------------------------------- geometry

TEST(PlayerLayout, DefaultSizeIsTheLargestMultipleIn3QuartersOfTheDesktop) {
  struct {
    frontends::Size desktop, expected;
  } cases[] = {
      {{1920, 1080}, {960, 720}},    // 1440 x 810: 4 across, 3 down
      {{1280, 1024}, {960, 720}},    // 960 x 768: 3 and 3
      {{2560, 1440}, {1280, 960}},   // 1920 x 1080: 6 and 4
      {{3840, 2160}, {1920, 1440}},  // 2880 x 1620: 9 and 6
      {{1024, 768}, {640, 480}},     // 768 x 576: 2 and 2
      {{800, 600}, {320, 240}},      // 600 x 450: 1 and 1
      {{640, 400}, {320, 240}},      // 480 x 300: 1 and 1
      {{320, 200}, {320, 240}},      // too small for one: still one
      // Portrait: the width decides, at three quarters of it too.
      {{1080, 1920}, {640, 480}},  // 810 x 1440: 2 across, 6 down
      {{1440, 2560}, {960, 720}},  // 1080 x 1920: 3 and 8
  };
  for (const auto& c : cases) {
    const frontends::Size size = frontends::DefaultWindowSize(c.desktop);
    EXPECT_EQ(size.width, c.expected.width) << c.desktop.width;
    EXPECT_EQ(size.height, c.expected.height) << c.desktop.width;
  }
}

TEST(PlayerLayout, PictureIsLetterboxedAtFourByThree) {
  struct {
    frontends::Size output;
    frontends::Rect expected;
  } cases[] = {
      {{960, 720}, {0, 0, 960, 720}},
      {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
      {{1000, 1000}, {0, 125, 1000, 750}},   // bars above and below
      {{1601, 1200}, {0, 0, 1600, 1200}},    // the odd column stays black
      {{321, 240}, {0, 0, 320, 240}},
  };
  for (const auto& c : cases) {
    const frontends::Rect r = frontends::FitFourByThree(c.output);
    EXPECT_EQ(r.x, c.expected.x) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.y, c.expected.y) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.width, c.expected.width) << c.output.width;
    EXPECT_EQ(r.height, c.expected.height) << c.output.width;
  }
}

TEST(PlayerLayout, PrescaleReachesTheTargetInWholeSteps) {
  struct {
    frontends::Size target, factors;
  } cases[] = {
      {{960, 720}, {3, 4}},    // 960 x 800, then 800 lines down to 720
      {{1600, 1200}, {5, 6}},  // exact: no filtering at all
      {{1440, 1080}, {5, 6}},  // 1600 x 1200 down to 1440 x 1080
      {{320, 240}, {1, 2}},   {{319, 199}, {1, 1}},
  };
  for (const auto& c : cases) {
    const frontends::Size f = frontends::PrescaleFactors(c.target);
    EXPECT_EQ(f.width, c.factors.width) << c.target.width;
    EXPECT_EQ(f.height, c.factors.height) << c.target.height;
  }
}

TEST(PlayerLayout, TerminalPictureFitsAtFourByThree) {
  struct {
    frontends::Size terminal;
    double aspect;
    frontends::Size cells;
  } cases[] = {
      // Cells twice as tall as wide: w cells across, h rows, w = 8h / 3.
      {{80, 24}, 2.0, {64, 24}},
      {{100, 30}, 2.0, {80, 30}},
      {{80, 60}, 2.0, {80, 30}},    // narrow: the width decides
      {{200, 50}, 2.5, {167, 50}},  // taller cells: more columns
      {{1, 1}, 2.0, {1, 1}},
      // No larger than gives each pixel a half block of its own: 320
      // columns (120 rows, 240 half blocks down) where cells are twice as
      // tall as wide; 200 half blocks down where they are taller; 320
      // columns again (240 rows) where they are square.
      {{400, 200}, 2.0, {320, 120}},
      {{65535, 65535}, 2.0, {320, 120}},
      {{65535, 65535}, 2.5, {333, 100}},
      {{65535, 65535}, 1.0, {320, 240}},
      {{1000, 110}, 2.0, {293, 110}},  // below it: the terminal decides
  };
  for (const auto& c : cases) {
    const frontends::Size s =
        frontends::TerminalPictureCells(c.terminal, c.aspect);
    EXPECT_EQ(s.width, c.cells.width) << c.terminal.width;
    EXPECT_EQ(s.height, c.cells.height) << c.terminal.width;
  }
}

}  // namespace
