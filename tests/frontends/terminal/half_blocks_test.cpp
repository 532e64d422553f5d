// The picture as the terminal draws it: its colours and half blocks.
#include "frontends/terminal/half_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontends/terminal/terminal_colours.h"
#include "picture/picture.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"

namespace {

// ------------------------------------------------------- terminal colours

TEST(PlayerTerminalColours, DepthFromColortermUnlessForced) {
  using frontends::terminal::ColourDepth;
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
    EXPECT_EQ(frontends::terminal::ChooseColourDepth(c.colorterm, c.forced),
              c.depth)
        << (c.colorterm ? c.colorterm : "(unset)") << " "
        << (c.forced ? c.forced : "(unset)");
  }
}

TEST(PlayerTerminalColours, SequencesOfEitherDepth) {
  using frontends::terminal::ColourDepth;
  std::string out;
  const uint32_t orange = 0xFF8000;
  frontends::terminal::AppendColour(
      out, false,
      frontends::terminal::TerminalColour(orange, ColourDepth::Full, 0, 0),
      ColourDepth::Full);
  frontends::terminal::AppendColour(
      out, true,
      frontends::terminal::TerminalColour(orange, ColourDepth::Palette, 0, 0),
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
  frontends::terminal::HalfBlocks blocks(
      frontends::terminal::ColourDepth::Full);
  blocks.FitTo({80, 24}, 2.0);
  const frontends::Size cells = frontends::TerminalPictureCells({80, 24}, 2.0);
  const auto frame = std::make_unique<picture::Frame>();
  picture::Frame& picture = *frame;
  uint8_t dac[picture::DacBytes] = {};
  dac[3] = dac[4] = dac[5] = 63;  // index 1 white
  picture.SetDac(dac);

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

  blocks.FitTo({100, 30}, 2.0);
  const frontends::Size larger =
      frontends::TerminalPictureCells({100, 30}, 2.0);
  EXPECT_EQ(Count(blocks.Update(picture), block),
            static_cast<size_t>(larger.width) * larger.height);
}

// The picture stands in the middle of the terminal, across and down: every
// cursor move of its first drawing lands in the rectangle of its cells
// centred in the terminal, and the moves reach its first and last rows and
// its first column. (Terminals narrower than 4:3 leave rows above and
// below; wider ones, and those larger than the picture gets, columns too.)
TEST(PlayerHalfBlocks, ThePictureIsCentred) {
  struct {
    frontends::Size terminal;
    int left, top, columns, rows;  // the picture's cells, from 1
  } cases[] = {
      {{80, 60}, 1, 16, 80, 30},       // 30 rows, 15 above and below
      {{81, 61}, 1, 16, 81, 30},       // an odd row over: below
      {{100, 30}, 11, 1, 80, 30},      // 10 columns left and right
      {{400, 200}, 41, 41, 320, 120},  // as large as it gets, centred
  };
  const auto frame = std::make_unique<picture::Frame>();
  for (const auto& c : cases) {
    frontends::terminal::HalfBlocks blocks(
        frontends::terminal::ColourDepth::Full);
    blocks.FitTo(c.terminal, 2.0);
    const std::string bytes = blocks.Update(*frame);
    int top = 1 << 30, bottom = 0, left = 1 << 30, moves = 0;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
      int row = 0, column = 0, length = 0;
      if (std::sscanf(bytes.c_str() + at, "\x1b[%d;%dH%n", &row, &column,
                      &length) != 2 ||
          length == 0) {
        continue;
      }
      ++moves;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, column);
    }
    const std::string what = std::to_string(c.terminal.width) + " x " +
                             std::to_string(c.terminal.height);
    EXPECT_EQ(moves, c.rows) << what;  // one a row: the row is drawn whole
    EXPECT_EQ(Count(bytes, "\xe2\x96\x80"),
              static_cast<size_t>(c.columns) * c.rows)
        << what;
    EXPECT_EQ(top, c.top) << what;
    EXPECT_EQ(bottom, c.top + c.rows - 1) << what;
    EXPECT_EQ(left, c.left) << what;
  }
}

// Each half is the frame's colour of the pixels it covers: a picture of one
// colour, (63, 32, 0) in the DAC, is that colour widened, above and below.
TEST(PlayerHalfBlocks, CellsInTheFramesColours) {
  frontends::terminal::HalfBlocks blocks(
      frontends::terminal::ColourDepth::Full);
  blocks.FitTo({80, 24}, 2.0);
  const auto frame = std::make_unique<picture::Frame>();
  uint8_t dac[picture::DacBytes] = {};
  dac[3 * 7] = 63;
  dac[3 * 7 + 1] = 32;
  frame->SetDac(dac);
  std::memset(frame->pixels, 7, picture::Pixels);
  const std::string cells = blocks.Update(*frame);
  EXPECT_NE(cells.find("\x1b[38;2;255;130;0m"), std::string::npos) << cells;
  EXPECT_NE(cells.find("\x1b[48;2;255;130;0m"), std::string::npos) << cells;
  EXPECT_EQ(Count(cells, "38;"), 1u);  // one colour, sent once
}

// ------------------------------------------- 24-bit bytes, independently

// A retrace's picture as morv-intro-capture's PNG holds it: the colour indexes,
// and the palette as the 8-bit colours the DAC shows.
struct Recorded {
  std::vector<uint8_t> indexes;
  std::vector<uint8_t> palette;  // RGB triples
};

// The pictures of `retraces` ("A-B") of a run with a key at retrace 900,
// recorded by morv-intro-capture into `dir`.
std::vector<Recorded> RecordPictures(const ScratchDir& dir, int first,
                                     int last) {
  const child::Ended ended =
      Capture({"--key-at", "900", "--out", dir.path(), "--png",
               std::to_string(first) + "-" + std::to_string(last)});
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  std::vector<Recorded> pictures;
  for (int r = first; r <= last; ++r) {
    const DecodedPng png = ReadPng(dir / PngName(r));
    EXPECT_TRUE(png.ok && png.width == 320 && png.height == 200 &&
                png.palette.size() == picture::DacBytes)
        << r;
    pictures.push_back({png.pixels, png.palette});
  }
  return pictures;
}

// The frame of a recorded picture: its indexes, and the DAC whose widened
// components are the palette's colours.
std::unique_ptr<picture::Frame> FrameOf(const Recorded& recorded) {
  auto frame = std::make_unique<picture::Frame>();
  uint8_t dac[picture::DacBytes];
  for (int i = 0; i < picture::DacBytes; ++i) {
    dac[i] = static_cast<uint8_t>((recorded.palette[i] * 63 + 127) / 255);
    EXPECT_EQ(picture::WidenComponent(dac[i]), recorded.palette[i]) << i;
  }
  frame->SetDac(dac);
  std::memcpy(frame->pixels, recorded.indexes.data(), picture::Pixels);
  return frame;
}

// What a terminal of `terminal` cells is sent in 24-bit colour to go from
// showing `drawn` (its cells' colours; empty for nothing yet) to showing
// `recorded`, made here from the PNG's colours: each half block's colour is
// the mean of the pixels it covers, rounded, for every cell whose colours
// changed the cursor is moved there unless the cell before was just drawn,
// the foreground and background are set where they differ from the last
// ones set, then the upper half block; at the end the colours are reset.
std::string TrueColourBytes(const Recorded& recorded, frontends::Size terminal,
                            std::vector<std::pair<uint32_t, uint32_t>>& drawn) {
  const frontends::Size cells = frontends::TerminalPictureCells(terminal, 2.0);
  const int left = (terminal.width - cells.width) / 2;
  const int top = (terminal.height - cells.height) / 2;
  const auto mean = [&](int col, int row) {
    const int xa = col * 320 / cells.width;
    const int xb = std::max((col + 1) * 320 / cells.width, xa + 1);
    const int ya = row * 200 / (2 * cells.height);
    const int yb = std::max((row + 1) * 200 / (2 * cells.height), ya + 1);
    uint32_t sum[3] = {0, 0, 0};
    for (int y = ya; y < yb; ++y) {
      for (int x = xa; x < xb; ++x) {
        const uint8_t* rgb =
            &recorded.palette[3 * recorded.indexes[320 * y + x]];
        for (int k = 0; k < 3; ++k) sum[k] += rgb[k];
      }
    }
    const uint32_t n = static_cast<uint32_t>((yb - ya) * (xb - xa));
    uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) colour = colour << 8 | (sum[k] + n / 2) / n;
    return colour;
  };
  const auto sgr = [](int layer, uint32_t c) {
    return "\x1b[" + std::to_string(layer) + ";2;" + std::to_string(c >> 16) +
           ";" + std::to_string(c >> 8 & 0xFF) + ";" +
           std::to_string(c & 0xFF) + "m";
  };
  drawn.resize(static_cast<size_t>(cells.width) * cells.height,
               {0xFFFFFFFFu, 0xFFFFFFFFu});
  std::string out;
  uint32_t fg = 0xFFFFFFFFu, bg = 0xFFFFFFFFu;
  for (int y = 0; y < cells.height; ++y) {
    bool follows = false;  // the cursor stands on this cell
    for (int x = 0; x < cells.width; ++x) {
      const std::pair<uint32_t, uint32_t> cell{mean(x, 2 * y),
                                               mean(x, 2 * y + 1)};
      auto& was = drawn[static_cast<size_t>(y) * cells.width + x];
      if (was == cell) {
        follows = false;
        continue;
      }
      if (!follows) {
        out += "\x1b[" + std::to_string(top + y + 1) + ";" +
               std::to_string(left + x + 1) + "H";
      }
      if (cell.first != fg) out += sgr(38, fg = cell.first);
      if (cell.second != bg) out += sgr(48, bg = cell.second);
      out += "\xe2\x96\x80";
      was = cell;
      follows = true;
    }
  }
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

// In 24-bit colour the terminal is sent exactly the PNG's colours: the
// whole picture of the baked logo and the scroller, then the cells of the
// next retraces that changed, in two sizes of terminal.
TEST(PlayerHalfBlocks, TrueColourBytesFromTheRecordedPictures) {
  ScratchDir dir;
  const std::vector<Recorded> pictures = RecordPictures(dir, 480, 483);
  ASSERT_EQ(pictures.size(), 4u);
  for (const frontends::Size terminal :
       {frontends::Size{100, 30}, frontends::Size{137, 41}}) {
    frontends::terminal::HalfBlocks blocks(
        frontends::terminal::ColourDepth::Full);
    blocks.FitTo(terminal, 2.0);
    std::vector<std::pair<uint32_t, uint32_t>> drawn;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const std::string expected =
          TrueColourBytes(pictures[i], terminal, drawn);
      EXPECT_EQ(blocks.Update(*FrameOf(pictures[i])), expected)
          << terminal.width << " x " << terminal.height << ", retrace "
          << 480 + i;
      if (i == 0) {
        EXPECT_GT(expected.size(), 10000u);  // the whole picture
      }
    }
  }
}

}  // namespace
