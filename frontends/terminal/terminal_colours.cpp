#include "frontends/terminal/terminal_colours.h"

#include <cstdio>
#include <cstring>

namespace player {

namespace {

// The six levels of each channel of the palette's cube (indexes 16 to
// 231, 16 + 36 r + 6 g + b).
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The cube level nearest to `v`: the midpoints between the levels are 48
// (rounded up), 115, 155, 195 and 235.
int NearestLevel(int v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  const int level = (v - 35) / 40;
  return level > 5 ? 5 : level;
}

int Distance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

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

uint8_t NearestPaletteColour(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF);
  const int g = static_cast<int>(rgb >> 8 & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  const int cr = NearestLevel(r), cg = NearestLevel(g), cb = NearestLevel(b);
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

uint32_t TerminalColour(uint32_t rgb, ColourDepth depth) {
  return depth == ColourDepth::Full ? rgb : NearestPaletteColour(rgb);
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

}  // namespace player
