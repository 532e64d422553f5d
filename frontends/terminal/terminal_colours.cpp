#include "frontends/terminal/terminal_colours.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frontends::terminal {

namespace {

// The six levels of each channel of the palette's cube (indexes 16 to
// 231, 16 + 36 r + 6 g + b).
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The ordered dither's thresholds: a 4 x 4 Bayer matrix, the order in which
// the 16 pixels of each 4 x 4 block take the upper of the two colours.
constexpr int Bayer[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// Of the two levels `low` and `high` around `v`, the one that pixel
// threshold `t` (a Bayer entry) gives: `high` for a share of the block's
// pixels that grows with v's distance from `low`, (v - low) / (high - low).
constexpr bool Upper(int v, int low, int high, int t) {
  return (v - low) * 32 > (2 * t + 1) * (high - low);
}

// A channel dithered onto the cube: its level (0 to 5).
constexpr int DitheredLevel(int v, int t) {
  int level = 0;
  while (level < 5 && CubeLevels[level + 1] <= v) ++level;
  if (level < 5 && Upper(v, CubeLevels[level], CubeLevels[level + 1], t)) {
    ++level;
  }
  return level;
}

// The palette's neutral colours, in order: the cube's six greys (0, 95,
// 135, 175, 215, 255) among the 24 of the grey ramp (8, 18, ..., 238).
struct Neutral {
  int value;
  uint8_t index;
};
constexpr Neutral Neutrals[] = {
    {0, 16},    {8, 232},   {18, 233},  {28, 234},  {38, 235},  {48, 236},
    {58, 237},  {68, 238},  {78, 239},  {88, 240},  {95, 59},   {98, 241},
    {108, 242}, {118, 243}, {128, 244}, {135, 102}, {138, 245}, {148, 246},
    {158, 247}, {168, 248}, {175, 145}, {178, 249}, {188, 250}, {198, 251},
    {208, 252}, {215, 188}, {218, 253}, {228, 254}, {238, 255}, {255, 231},
};
constexpr int NeutralCount = sizeof Neutrals / sizeof Neutrals[0];
// A colour whose channels all lie this close to their mean is shown in the
// neutral colours: a tint below their step is lost there, where on the cube
// it would scatter a few pixels a whole level away.
constexpr int NeutralTint = 8;

// The neutral colour that the mean `v` of a nearly grey colour takes at
// threshold `t`: one of the two around it.
constexpr uint8_t DitheredNeutral(int v, int t) {
  int k = 0;
  while (k + 1 < NeutralCount && Neutrals[k + 1].value <= v) ++k;
  if (k + 1 < NeutralCount &&
      Upper(v, Neutrals[k].value, Neutrals[k + 1].value, t)) {
    ++k;
  }
  return Neutrals[k].index;
}

// Both dithers for every threshold and channel value, made at compile time:
// each pixel of a picture then costs a look-up per channel.
using DitherTable = std::array<std::array<uint8_t, 256>, 16>;
template <typename Dither>
constexpr DitherTable MakeDitherTable(Dither dither) {
  DitherTable table{};
  for (int t = 0; t < 16; ++t) {
    for (int v = 0; v < 256; ++v) {
      table[t][v] = static_cast<uint8_t>(dither(v, t));
    }
  }
  return table;
}
constexpr DitherTable CubeDither = MakeDitherTable(DitheredLevel);
constexpr DitherTable NeutralDither = MakeDitherTable(DitheredNeutral);

}  // namespace

ColourDepth ChooseColourDepth(const char* colorterm, const char* forced) {
  if (forced) {
    if (std::strcmp(forced, "256") == 0) return ColourDepth::Palette;
    if (std::strcmp(forced, "24bit") == 0 ||
        std::strcmp(forced, "truecolor") == 0) {
      return ColourDepth::Full;
    }
  }
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 ||
                    std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::Full;
  }
  return ColourDepth::Palette;
}

uint8_t DitheredPaletteColour(uint32_t rgb, int x, int y) {
  const int t = Bayer[y & 3][x & 3];
  const int r = static_cast<int>(rgb >> 16 & 0xFF);
  const int g = static_cast<int>(rgb >> 8 & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  const int mean = (r + g + b + 1) / 3;
  if (std::abs(r - mean) <= NeutralTint && std::abs(g - mean) <= NeutralTint &&
      std::abs(b - mean) <= NeutralTint) {
    // Nearly grey: the mean between the two neutral colours around it,
    // which lie closer together than the cube's levels.
    return NeutralDither[t][mean];
  }
  const auto& level = CubeDither[t];
  return static_cast<uint8_t>(16 + 36 * level[r] + 6 * level[g] + level[b]);
}

uint32_t TerminalColour(uint32_t rgb, ColourDepth depth, int x, int y) {
  return depth == ColourDepth::Full ? rgb : DitheredPaletteColour(rgb, x, y);
}

void AppendColour(std::string& out, bool background, uint32_t colour,
                  ColourDepth depth) {
  char buf[32];
  const int layer = background ? 48 : 38;
  if (depth == ColourDepth::Full) {
    std::snprintf(buf, sizeof buf, "\x1b[%d;2;%u;%u;%um", layer, colour >> 16,
                  (colour >> 8) & 0xFF, colour & 0xFF);
  } else {
    std::snprintf(buf, sizeof buf, "\x1b[%d;5;%um", layer, colour);
  }
  out += buf;
}

}  // namespace frontends::terminal
