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

// The 256-colour palette: 16 + 36 r + 6 g + b for the cube's levels of
// each channel, then 24 greys 8, 18, ..., 238.
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Distance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// The index (16 to 255) of the palette colour nearest to `rgb` (0xRRGGBB),
// by the distance in RGB: what the dither below is measured against.
uint8_t NearestPaletteColour(uint32_t rgb) {
  // The cube level nearest to `v`: the midpoints between the levels are 48
  // (rounded up), 115, 155, 195 and 235.
  const auto nearestLevel = [](int v) {
    if (v < 48) return 0;
    if (v < 115) return 1;
    const int level = (v - 35) / 40;
    return level > 5 ? 5 : level;
  };
  const int r = static_cast<int>(rgb >> 16 & 0xFF);
  const int g = static_cast<int>(rgb >> 8 & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  const int cr = nearestLevel(r), cg = nearestLevel(g), cb = nearestLevel(b);
  const int cube =
      Distance(r, g, b, CubeLevels[cr], CubeLevels[cg], CubeLevels[cb]);
  // The greys (indexes 232 to 255) are 8, 18, ..., 238: the one nearest to
  // the mean of the channels.
  const int mean = (r + g + b + 1) / 3;
  int step = (mean - 8 + 5) / 10;
  if (step < 0) step = 0;
  if (step > 23) step = 23;
  const int level = 8 + 10 * step;
  const int grey = Distance(r, g, b, level, level, level);
  if (grey < cube) return static_cast<uint8_t>(232 + step);
  return static_cast<uint8_t>(16 + 36 * cr + 6 * cg + cb);
}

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
    EXPECT_EQ(NearestPaletteColour(c.rgb), c.index) << std::hex << c.rgb;
  }
}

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

// ------------------------------------------------ the 256-colour dither

// What a terminal shows after the bytes HalfBlocks sends in 256 colours:
// the palette indexes of each cell's upper and lower half, by the cell's
// place on the terminal (row * 1000 + column, from 1).
struct PaletteScreen {
  std::map<int, std::pair<int, int>> cells;

  // Reads `bytes`: cursor moves, the colours set, upper half blocks (each
  // moves the cursor on by one) and the colours' reset; false at anything
  // else.
  bool Read(const std::string& bytes) {
    int row = 0, col = 0, fg = -1, bg = -1;
    for (size_t i = 0; i < bytes.size();) {
      int a = 0, b = 0, n = 0;
      if (bytes.compare(i, 3, "\xe2\x96\x80") == 0) {
        cells[row * 1000 + col] = {fg, bg};
        ++col;
        i += 3;
      } else if (std::sscanf(bytes.c_str() + i, "\x1b[%d;%dH%n", &a, &b, &n) ==
                     2 &&
                 n > 0) {
        row = a;
        col = b;
        i += static_cast<size_t>(n);
      } else if (std::sscanf(bytes.c_str() + i, "\x1b[%d;5;%dm%n", &a, &b,
                             &n) == 2 &&
                 n > 0 && (a == 38 || a == 48)) {
        (a == 38 ? fg : bg) = b;
        i += static_cast<size_t>(n);
      } else if (bytes.compare(i, 4, "\x1b[0m") == 0) {
        fg = bg = -1;
        i += 4;
      } else {
        return false;
      }
    }
    return true;
  }
};

// The colour of palette index `index` (16 to 255), channel by channel.
std::array<int, 3> PaletteRgb(int index) {
  if (index >= 232) {
    const int v = 8 + 10 * (index - 232);
    return {v, v, v};
  }
  const int cube = index - 16;
  return {CubeLevels[cube / 36], CubeLevels[cube / 6 % 6],
          CubeLevels[cube % 6]};
}

// The step of the cube's levels in which channel value `v` lies.
int CubeStep(int v) {
  int k = 0;
  while (k < 4 && CubeLevels[k + 1] <= v) ++k;
  return CubeLevels[k + 1] - CubeLevels[k];
}

// A frame of a smooth ramp: each picture row (`vertical`) or column its own
// colour index, the DAC going from `from` to `to` (6-bit components) over
// the 200 rows or 256 column groups.
std::unique_ptr<picture::Frame> Ramp(bool vertical, std::array<int, 3> from,
                                     std::array<int, 3> to) {
  auto frame = std::make_unique<picture::Frame>();
  const int steps = vertical ? 200 : 256;
  uint8_t dac[picture::DacBytes] = {};
  for (int i = 0; i < steps; ++i) {
    for (int k = 0; k < 3; ++k) {
      dac[3 * i + k] = static_cast<uint8_t>(
          (from[k] * (steps - 1 - i) + to[k] * i + (steps - 1) / 2) /
          (steps - 1));
    }
  }
  frame->SetDac(dac);
  for (int y = 0; y < picture::Height; ++y) {
    for (int x = 0; x < picture::Width; ++x) {
      frame->pixels[picture::Width * y + x] =
          static_cast<uint8_t>(vertical ? y : x * 256 / picture::Width);
    }
  }
  return frame;
}

// On smooth ramps (the logo's green to red, down the picture, and a grey one
// across it) the 256-colour picture is dithered: it uses clearly more
// palette colours than the nearest colours alone would; every half block is
// within one step of the cube of its true colour (the mean of the pixels it
// covers), on the cube's two levels around each channel where it is no
// grey; over each 4 x 4 block of half blocks the colours shown average out
// far nearer the true ones than the nearest colours do; and the same frame
// gives the same bytes, in another terminal too, and nothing when drawn
// again.
TEST(PlayerHalfBlocks, PaletteColoursAreDitheredByPlace) {
  struct Case {
    const char* what;
    bool vertical;
    std::array<int, 3> from, to;
    // At least this many times the nearest colours' count of colours, and
    // at most this share of their error over the blocks.
    double moreColours;
    double error;
  } cases[] = {
      {"the logo's green to red", true, {32, 41, 0}, {32, 10, 0}, 1.5, 0.25},
      {"green to red", true, {0, 63, 0}, {63, 0, 0}, 1.5, 0.25},
      // One channel alone: no more colours, but not the dark blues in grey.
      {"blue across", false, {0, 0, 0}, {0, 0, 63}, 0, 0.25},
      // The greys lie closer together than the cube's levels: less to gain.
      {"greys", false, {4, 4, 4}, {60, 60, 60}, 1, 0.75},
  };
  const frontends::Size terminal{100, 30};
  const frontends::Size cells = frontends::TerminalPictureCells(terminal, 2.0);
  const int left = (terminal.width - cells.width) / 2;
  const int top = (terminal.height - cells.height) / 2;
  for (const Case& c : cases) {
    const auto frame = Ramp(c.vertical, c.from, c.to);
    frontends::terminal::HalfBlocks blocks(
        frontends::terminal::ColourDepth::Palette);
    blocks.FitTo(terminal, 2.0);
    const std::string bytes = blocks.Update(*frame);
    PaletteScreen screen;
    ASSERT_TRUE(screen.Read(bytes)) << c.what;
    ASSERT_EQ(screen.cells.size(),
              static_cast<size_t>(cells.width) * cells.height)
        << c.what;

    std::set<int> dithered, nearest;
    // Per 4 x 4 block of half blocks: the sums of the shown, the nearest
    // and the true channels.
    std::map<int, std::array<double, 9>> sums;
    int count = 0;
    for (int row = 0; row < 2 * cells.height; ++row) {
      for (int col = 0; col < cells.width; ++col) {
        // The half block's true colour: the frame's colours averaged as
        // the 24-bit picture does, found from its pixels here.
        const int xa = col * 320 / cells.width;
        const int xb = std::max((col + 1) * 320 / cells.width, xa + 1);
        const int ya = row * 200 / (2 * cells.height);
        const int yb = std::max((row + 1) * 200 / (2 * cells.height), ya + 1);
        std::array<int, 3> truth{};
        for (int k = 0; k < 3; ++k) {
          int sum = 0;
          for (int y = ya; y < yb; ++y) {
            for (int x = xa; x < xb; ++x) {
              const picture::Rgb rgb = picture::UnpackColour(
                  frame->Colours()[frame->pixels[320 * y + x]],
                  picture::ColourOrder::Argb);
              sum += k == 0 ? rgb.red : k == 1 ? rgb.green : rgb.blue;
            }
          }
          const int n = (yb - ya) * (xb - xa);
          truth[k] = (sum + n / 2) / n;
        }
        const auto& cell =
            screen.cells[(top + row / 2 + 1) * 1000 + left + col + 1];
        const int shown = row % 2 == 0 ? cell.first : cell.second;
        const int near = NearestPaletteColour(
            static_cast<uint32_t>(truth[0] << 16 | truth[1] << 8 | truth[2]));
        dithered.insert(shown);
        nearest.insert(near);
        const std::array<int, 3> rgb = PaletteRgb(shown);
        auto& block = sums[row / 4 * 1000 + col / 4];
        for (int k = 0; k < 3; ++k) {
          EXPECT_LE(std::abs(rgb[k] - truth[k]), CubeStep(truth[k]))
              << c.what << " row " << row << " column " << col;
          if (shown < 232) {
            // On the cube: the level at or below the channel, or the next.
            const int step = CubeStep(truth[k]);
            EXPECT_TRUE(rgb[k] <= truth[k] ? truth[k] - rgb[k] < step
                                           : rgb[k] - truth[k] < step)
                << c.what << " row " << row << " column " << col;
          }
          block[k] += rgb[k];
          block[3 + k] += PaletteRgb(near)[k];
          block[6 + k] += truth[k];
        }
        ++count;
      }
    }
    double ditheredError = 0, nearestError = 0;
    for (const auto& [place, sum] : sums) {
      for (int k = 0; k < 3; ++k) {
        ditheredError += std::abs(sum[k] - sum[6 + k]);
        nearestError += std::abs(sum[3 + k] - sum[6 + k]);
      }
    }
    std::printf(
        "%s: %zu palette colours dithered, %zu nearest; block error "
        "%.2f dithered, %.2f nearest\n",
        c.what, dithered.size(), nearest.size(), ditheredError / count,
        nearestError / count);
    EXPECT_GE(static_cast<double>(dithered.size()),
              c.moreColours * static_cast<double>(nearest.size()))
        << c.what;
    EXPECT_LT(ditheredError, c.error * nearestError) << c.what;

    // The same frame: the same bytes from a terminal drawn afresh, and
    // nothing where it is already shown.
    frontends::terminal::HalfBlocks again(
        frontends::terminal::ColourDepth::Palette);
    again.FitTo(terminal, 2.0);
    EXPECT_EQ(again.Update(*frame), bytes) << c.what;
    EXPECT_EQ(blocks.Update(*frame), "") << c.what;
  }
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
