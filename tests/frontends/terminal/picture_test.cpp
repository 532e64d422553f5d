// The picture as the terminal draws it: its colours and half blocks.
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/half_blocks.h"
#include "frontends/terminal/terminal_colours.h"

namespace {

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
  blocks.FitTo({80, 24}, 2.0);
  const player::Size cells = player::TerminalPictureCells({80, 24}, 2.0);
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
  const player::Size larger = player::TerminalPictureCells({100, 30}, 2.0);
  EXPECT_EQ(Count(blocks.Update(picture), block),
            static_cast<size_t>(larger.width) * larger.height);
}

// Each half is the frame's colour of the pixels it covers: a picture of one
// colour, (63, 32, 0) in the DAC, is that colour widened, above and below.
TEST(PlayerHalfBlocks, CellsInTheFramesColours) {
  player::HalfBlocks blocks(player::ColourDepth::Full);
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

}  // namespace
