// The picture as the player shows it, without a display: where it goes in a
// window or a terminal, the processor's scaler, the screenshot, and the
// terminal's colours and half blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "player/half_blocks.h"
#include "player/layout.h"
#include "player/scaler.h"
#include "player/screenshot.h"
#include "player/terminal_colours.h"
#include "tests/files.h"
#include "tests/png_file.h"

namespace {

// --------------------------------------------------------------- geometry

TEST(PlayerLayout, DefaultSizeIsTheLargestMultipleIn3QuartersOfTheDesktop) {
  struct {
    player::Size desktop, expected;
  } cases[] = {
      {{1920, 1080}, {960, 720}},    // 1440 x 810: 4 across, 3 down
      {{1280, 1024}, {960, 720}},    // 960 x 768: 3 and 3
      {{2560, 1440}, {1280, 960}},   // 1920 x 1080: 6 and 4
      {{3840, 2160}, {1920, 1440}},  // 2880 x 1620: 9 and 6
      {{1024, 768}, {640, 480}},     // 768 x 576: 2 and 2
      {{800, 600}, {320, 240}},      // 600 x 450: 1 and 1
      {{640, 400}, {320, 240}},      // 480 x 300: 1 and 1
      {{320, 200}, {320, 240}},      // too small for one: still one
  };
  for (const auto& c : cases) {
    const player::Size size = player::DefaultWindowSize(c.desktop);
    EXPECT_EQ(size.width, c.expected.width) << c.desktop.width;
    EXPECT_EQ(size.height, c.expected.height) << c.desktop.width;
  }
}

TEST(PlayerLayout, PictureIsLetterboxedAtFourByThree) {
  struct {
    player::Size output;
    player::Rect expected;
  } cases[] = {
      {{960, 720}, {0, 0, 960, 720}},
      {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
      {{1000, 1000}, {0, 125, 1000, 750}},   // bars above and below
      {{1601, 1200}, {0, 0, 1600, 1200}},    // the odd column stays black
      {{321, 240}, {0, 0, 320, 240}},
  };
  for (const auto& c : cases) {
    const player::Rect r = player::FitFourByThree(c.output);
    EXPECT_EQ(r.x, c.expected.x) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.y, c.expected.y) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.width, c.expected.width) << c.output.width;
    EXPECT_EQ(r.height, c.expected.height) << c.output.width;
  }
}

TEST(PlayerLayout, PrescaleReachesTheTargetInWholeSteps) {
  struct {
    player::Size target, factors;
  } cases[] = {
      {{960, 720}, {3, 4}},    // 960 x 800, then 800 lines down to 720
      {{1600, 1200}, {5, 6}},  // exact: no filtering at all
      {{1440, 1080}, {5, 6}},  // 1600 x 1200 down to 1440 x 1080
      {{320, 240}, {1, 2}},   {{319, 199}, {1, 1}},
  };
  for (const auto& c : cases) {
    const player::Size f = player::PrescaleFactors(c.target);
    EXPECT_EQ(f.width, c.factors.width) << c.target.width;
    EXPECT_EQ(f.height, c.factors.height) << c.target.height;
  }
}

TEST(PlayerLayout, TerminalPictureFitsAtFourByThree) {
  struct {
    player::Size terminal;
    double aspect;
    player::Size cells;
  } cases[] = {
      // Cells twice as tall as wide: w cells across, h rows, w = 8h / 3.
      {{80, 24}, 2.0, {64, 24}},   {{100, 30}, 2.0, {80, 30}},
      {{80, 60}, 2.0, {80, 30}},    // narrow: the width decides
      {{200, 50}, 2.5, {167, 50}},  // taller cells: more columns
      {{1, 1}, 2.0, {1, 1}},
  };
  for (const auto& c : cases) {
    const player::Size s = player::TerminalPictureCells(c.terminal, c.aspect);
    EXPECT_EQ(s.width, c.cells.width) << c.terminal.width;
    EXPECT_EQ(s.height, c.cells.height) << c.terminal.width;
  }
}

// ---------------------------------------------------------------- scaling

TEST(PlayerScaler, AnExactMultipleIsNearestNeighbour) {
  const auto taps = player::Scaler::Taps(1600, 320, 5);
  ASSERT_EQ(taps.size(), 1600u);
  for (int i = 0; i < 1600; ++i) {
    EXPECT_EQ(taps[i].first, i / 5) << i;
    EXPECT_EQ(taps[i].weight, 0) << i;
  }
}

TEST(PlayerScaler, FilteringBlendsAtMostOneOutputPixelPerEdge) {
  // 200 lines enlarged 4 times to 800, then filtered to 720: every source
  // line covers 3.6 output lines, and only where two lines meet is one
  // output line a blend of both.
  const auto taps = player::Scaler::Taps(720, 200, 4);
  ASSERT_EQ(taps.size(), 720u);
  std::vector<int> pure(200, 0), blends(200, 0);
  int previous = 0;
  for (int j = 0; j < 720; ++j) {
    const auto& t = taps[j];
    EXPECT_GE(t.first, previous) << j;
    previous = t.first;
    if (t.weight == 0) {
      ++pure[t.first];
    } else {
      EXPECT_EQ(t.second, t.first + 1) << j;
      EXPECT_LT(t.weight, 256) << j;
      ++blends[t.first];
    }
  }
  for (int y = 0; y < 200; ++y) {
    EXPECT_GE(pure[y], 2) << y;  // of 3.6 lines, at least 2 are pure
    EXPECT_LE(pure[y] + blends[y], 4) << y;
    EXPECT_LE(blends[y], 1) << y;
  }
}

TEST(PlayerScaler, OnlyChangedRowsAreRedrawn) {
  player::Scaler scaler;
  scaler.Resize({960, 720});
  picture::Picture picture;
  picture.dac[3 * 1 + 0] = 63;  // colour 1: red
  picture.dac[3 * 2 + 2] = 63;  // colour 2: blue
  for (int y = 0; y < 200; ++y) {
    std::memset(picture.pixels + 320 * y, y % 2 ? 2 : 1, 320);
  }
  const int pitch = 960 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * 720, 0xEE);
  int first = -1, last = -1;
  scaler.Render(picture, nullptr, out.data(), pitch, 16, 8, 0, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 720);
  auto pixel = [&](int x, int y) {
    uint32_t p;
    std::memcpy(&p, &out[static_cast<size_t>(y) * pitch + 4 * x], 4);
    return p & 0xFFFFFF;
  };
  // Source line 10 covers output lines 36 to 39.6: its middle is pure red.
  EXPECT_EQ(pixel(0, 37), 0xFF0000u);
  EXPECT_EQ(pixel(959, 38), 0xFF0000u);
  EXPECT_EQ(pixel(500, 41), 0x0000FFu);  // line 11

  std::fill(out.begin(), out.end(), 0xEE);
  bool changed[200] = {};
  changed[10] = true;
  scaler.Render(picture, changed, out.data(), pitch, 16, 8, 0, first, last);
  // The output lines that sample line 10: 36 to 39, and the blends next to
  // it; nothing else is touched.
  EXPECT_GE(first, 35);
  EXPECT_LE(first, 36);
  EXPECT_GE(last, 40);
  EXPECT_LE(last, 41);
  for (int y = 0; y < 720; ++y) {
    const bool written = pixel(3, y) != 0xEEEEEEu;
    EXPECT_EQ(written, y >= first && y < last) << y;
  }
  EXPECT_EQ(pixel(0, 37), 0xFF0000u);
}

TEST(PlayerScaler, ChannelsGoWhereTheSurfaceWantsThem) {
  player::Scaler scaler;
  scaler.Resize({320, 240});
  picture::Picture picture;
  picture.dac[3] = 63;      // colour 1: red
  picture.dac[3 + 1] = 32;  // and some green
  std::memset(picture.pixels, 1, sizeof picture.pixels);
  std::vector<uint8_t> out(320 * 4 * 240);
  int first, last;
  // A surface with blue high and red low (as ABGR8888 keeps them).
  scaler.Render(picture, nullptr, out.data(), 320 * 4, 0, 8, 16, first, last);
  uint32_t p;
  std::memcpy(&p, &out[4 * (320 * 100 + 100)], 4);
  EXPECT_EQ(p & 0xFFFFFF, 0x0082FFu);  // red 255, green 130, blue 0
}

// ------------------------------------------------------------- screenshot

TEST(PlayerScreenshot, IsA1600By1200PngOf5By6Blocks) {
  picture::Picture picture;
  for (int i = 0; i < 64000; ++i) {
    picture.pixels[i] = static_cast<uint8_t>(i % 320 + i / 320);
  }
  for (int i = 0; i < 256; ++i) {
    picture.dac[3 * i] = static_cast<uint8_t>(i % 64);
    picture.dac[3 * i + 1] = static_cast<uint8_t>(63 - i % 64);
    picture.dac[3 * i + 2] = static_cast<uint8_t>(i / 4);
  }
  const ScratchDir scratch("player-shot");
  const std::string& dir = scratch.path();
  std::string error;
  const std::string path = player::SaveScreenshot(dir, picture, error);
  ASSERT_FALSE(path.empty()) << error;
  EXPECT_EQ(path, dir + "/intro-001.png");
  const DecodedPng png = ReadPng(path);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 1600u);
  ASSERT_EQ(png.height, 1200u);
  ASSERT_EQ(png.depth, 8);
  // The colour of image pixel (x, y), through the palette if it has one.
  const auto at = [&](int x, int y) {
    const size_t i = static_cast<size_t>(y) * 1600 + x;
    const uint8_t* p = png.palette.empty() ? &png.pixels[3 * i]
                                           : &png.palette[3 * png.pixels[i]];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  };
  uint32_t colours[picture::DacEntries];
  picture::DacColourWords(picture.dac, colours);
  auto expected = [&](int x, int y) {
    return colours[picture.pixels[320 * y + x]];
  };
  for (int y : {0, 1, 99, 199}) {
    for (int x : {0, 1, 160, 319}) {
      // The whole 5 x 6 block, its corners included.
      for (int dy : {0, 5}) {
        for (int dx : {0, 4}) {
          EXPECT_EQ(at(5 * x + dx, 6 * y + dy), expected(x, y))
              << x << "," << y;
        }
      }
    }
  }
  // A second shot takes the next free name; the first stays.
  const std::string second = player::SaveScreenshot(dir, picture, error);
  EXPECT_EQ(second, dir + "/intro-002.png");
  EXPECT_TRUE(std::filesystem::exists(path));
}

// ------------------------------------------------------- terminal colours

// The 256-colour palette: 16 + 36 r + 6 g + b for the cube's levels 0, 95,
// 135, 175, 215 and 255 of each channel, then 24 greys 8, 18, ..., 238.
TEST(PlayerTerminalColours, TheNearestOfThePalette) {
  struct {
    uint32_t rgb;
    int index;
  } cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196},
      {0x00FF00, 46},  {0x0000FF, 21},  {0x5F87AF, 67},  // exactly on the cube
      {0x808080, 244},  // exactly a grey: 8 + 10 * 12
      {0x080808, 232}, {0xEEEEEE, 255}, {0x0A0A0A, 232},
      {0x2F2F2F, 236},  // 47: the grey 48, nearer than the cube's 0 or 95
      {0x641414, 52},   // (100, 20, 20): the cube's (95, 0, 0)
      {0x30FF30, 83},   // 48 is nearer to the level 95 than to 0
      {0x2FFF2F, 46},   // 47 nearer to 0
      {0x3F3F41, 238},  // nearly grey: the grey 68 beats the cube's 0 and 95
  };
  for (const auto& c : cases) {
    EXPECT_EQ(player::NearestPaletteColour(c.rgb), c.index)
        << std::hex << c.rgb;
  }
}

TEST(PlayerTerminalColours, DepthFromColortermUnlessForced) {
  using player::ColourDepth;
  struct {
    const char* colorterm;
    const char* forced;
    ColourDepth depth;
  } cases[] = {
      {nullptr, nullptr, ColourDepth::Palette},
      {"truecolor", nullptr, ColourDepth::Full},
      {"24bit", nullptr, ColourDepth::Full},
      {"", nullptr, ColourDepth::Palette},
      {"yes", nullptr, ColourDepth::Palette},
      {"truecolor", "256", ColourDepth::Palette},
      {nullptr, "24bit", ColourDepth::Full},
      {nullptr, "truecolor", ColourDepth::Full},
      {"truecolor", "16", ColourDepth::Full},  // not a value: as if unset
      {nullptr, "", ColourDepth::Palette},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(player::ChooseColourDepth(c.colorterm, c.forced), c.depth)
        << (c.colorterm ? c.colorterm : "(unset)") << " "
        << (c.forced ? c.forced : "(unset)");
  }
}

TEST(PlayerTerminalColours, SequencesOfEitherDepth) {
  using player::ColourDepth;
  std::string out;
  const uint32_t orange = 0xFF8000;
  player::AppendColour(out, false,
                       player::TerminalColour(orange, ColourDepth::Full),
                       ColourDepth::Full);
  player::AppendColour(out, true,
                       player::TerminalColour(orange, ColourDepth::Palette),
                       ColourDepth::Palette);
  // (255, 128, 0): the cube's (255, 135, 0), 16 + 180 + 12.
  EXPECT_EQ(out, "\x1b[38;2;255;128;0m\x1b[48;5;208m");
}

// ------------------------------------------------------------ half blocks

// How many times `part` stands in `text`.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// Only the cells that changed are sent: the first picture draws every cell,
// the same picture again sends nothing, and one changed pixel sends its one
// cell, with the cursor moved there (the picture's top left cell, where the
// first drawing began) and the colours reset after it. A new place draws
// every cell again.
TEST(PlayerHalfBlocks, OnlyTheCellsThatChangedAreSent) {
  const std::string block = "\xe2\x96\x80";
  player::HalfBlocks blocks(player::ColourDepth::Full);
  blocks.Place({80, 24}, 2.0);
  const player::Size cells = player::TerminalPictureCells({80, 24}, 2.0);
  picture::Picture picture;
  picture.dac[3] = picture.dac[4] = picture.dac[5] = 63;  // index 1 white

  const std::string first = blocks.Update(picture);
  EXPECT_EQ(Count(first, block),
            static_cast<size_t>(cells.width) * cells.height);
  EXPECT_EQ(blocks.Update(picture), "");

  picture.pixels[0] = 1;
  const std::string one = blocks.Update(picture);
  EXPECT_EQ(Count(one, block), 1u) << one;
  EXPECT_EQ(one.substr(0, one.find('H') + 1),
            first.substr(0, first.find('H') + 1));
  EXPECT_TRUE(one.ends_with(block + "\x1b[0m")) << one;

  blocks.Place({100, 30}, 2.0);
  const player::Size larger = player::TerminalPictureCells({100, 30}, 2.0);
  EXPECT_EQ(Count(blocks.Update(picture), block),
            static_cast<size_t>(larger.width) * larger.height);
}

}  // namespace
