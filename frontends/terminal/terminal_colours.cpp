#include "frontends/terminal/terminal_colours.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace frontends::terminal {

namespace {

// The six levels of each channel of the palette's cube (indexes 16 to
// 231, 16 + 36 r + 6 g + b).
constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The ordered dither's thresholds: a 4 x 4 Bayer matrix, the order in which
// the 16 pixels of each 4 x 4 block take the second of a colour's two
// palette colours.
constexpr int Bayer[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// Whether the pixel of threshold `t` (a Bayer entry) takes the second
// colour of a mix that gives it `share` 256ths of the pixels: where t + 1/2
// lies below the share in 16ths, so that of each 4 x 4 block the second
// colour takes the share rounded to the nearest 16th.
constexpr bool TakesSecond(int share, int t) {
  return share * 16 > (2 * t + 1) * 128;
}

// A cell's mix pays for its pattern this share of the pattern's own
// variance, s (1 - s) |B - A|^2: the eye's blur over neighbouring half
// blocks takes out the rest. At 1, no mix would ever beat the nearest
// colour alone; at 0, two colours far apart would mix wherever the line
// between them passes near.
constexpr float PatternCost = 0.25f;

// A mix takes its two colours among this many palette colours nearest to
// the cell's own.
constexpr int MixCandidates = 4;

// sRGB's 8-bit values as linear light.
const std::array<float, 256>& LinearLight() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> linear{};
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      linear[v] = static_cast<float>(
          c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return linear;
  }();
  return table;
}

float Distance2(const Oklab& p, const Oklab& q) {
  const float dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// The palette's colours 16 to 255 in OKLab, made once, channel by channel
// (so that the search for the nearest runs on whole vectors).
struct PaletteColours {
  std::array<float, 240> l, a, b;
};
const PaletteColours& PaletteLab() {
  static const PaletteColours table = [] {
    PaletteColours lab{};
    for (int i = 0; i < 240; ++i) {
      const Oklab c = ToOklab(PaletteRgb(16 + i));
      lab.l[i] = c.l;
      lab.a[i] = c.a;
      lab.b[i] = c.b;
    }
    return lab;
  }();
  return table;
}

// A colour's mix, packed: the first colour's index in bits 0-7, the
// second's in bits 8-15, the second's share (0 to 256) in bits 16-24, and
// bit 31 set.
constexpr uint32_t Made = 1u << 31;

// The mix for `rgb`: its nearest palette colour A and, of the next
// MixCandidates - 1 nearest, the B whose mix with A at its best share s
// (the point of the line from A to B nearest to the colour, in 1/256
// steps) comes nearest, counting PatternCost of its pattern; A alone where
// none comes nearer than A does.
uint32_t MakeMix(uint32_t rgb) {
  const PaletteColours& palette = PaletteLab();
  const Oklab c = ToOklab(rgb);
  std::array<float, 240> distance;
  for (int i = 0; i < 240; ++i) {
    const float dl = c.l - palette.l[i], da = c.a - palette.a[i],
                db = c.b - palette.b[i];
    distance[i] = dl * dl + da * da + db * db;
  }
  // The nearest colours, nearest first (the lower index of two as near).
  int nearest[MixCandidates];
  int found = 0;
  for (int i = 0; i < 240; ++i) {
    if (found == MixCandidates &&
        distance[i] >= distance[nearest[MixCandidates - 1]]) {
      continue;
    }
    int at = found < MixCandidates ? found++ : MixCandidates - 1;
    while (at > 0 && distance[nearest[at - 1]] > distance[i]) {
      nearest[at] = nearest[at - 1];
      --at;
    }
    nearest[at] = i;
  }
  const int a = nearest[0];
  const Oklab pa{palette.l[a], palette.a[a], palette.b[a]};
  int b = a;
  int share = 0;
  float best = distance[a];
  for (int k = 1; k < MixCandidates; ++k) {
    const int i = nearest[k];
    const Oklab pb{palette.l[i], palette.a[i], palette.b[i]};
    const float dl = pb.l - pa.l, da = pb.a - pa.a, db = pb.b - pa.b;
    const float span = dl * dl + da * da + db * db;
    const float along =
        ((c.l - pa.l) * dl + (c.a - pa.a) * da + (c.b - pa.b) * db) / span;
    const int steps =
        static_cast<int>(std::lround(256 * (along < 0   ? 0
                                            : along > 1 ? 1
                                                        : along)));
    const float s = steps / 256.0f;
    const Oklab mix{pa.l + s * dl, pa.a + s * da, pa.b + s * db};
    const float cost = Distance2(c, mix) + PatternCost * s * (1 - s) * span;
    if (steps > 0 && cost < best) {
      best = cost;
      b = i;
      share = steps;
    }
  }
  return Made | static_cast<uint32_t>(share) << 16 |
         static_cast<uint32_t>(16 + b) << 8 | static_cast<uint32_t>(16 + a);
}

// The mixes made so far, by colour: a slot holds a colour (bits 32-55)
// and its mix, or 0. A colour takes the slot its hash names, in place of
// the one there; a picture has few colours, so most find theirs made. A
// mix is made from its colour alone, so threads that make it at once store
// the same value.
constexpr int MixSlotBits = 16;
std::array<std::atomic<uint64_t>, 1 << MixSlotBits> Mixes;

uint32_t MixOf(uint32_t rgb) {
  const uint32_t slot = (rgb * 2654435761u) >> (32 - MixSlotBits);
  const uint64_t held = Mixes[slot].load(std::memory_order_relaxed);
  if (held >> 32 == rgb && (held & Made) != 0) {
    return static_cast<uint32_t>(held);
  }
  const uint32_t mix = MakeMix(rgb);
  Mixes[slot].store(static_cast<uint64_t>(rgb) << 32 | mix,
                    std::memory_order_relaxed);
  return mix;
}

}  // namespace

Oklab ToOklab(uint32_t rgb) {
  const std::array<float, 256>& linear = LinearLight();
  const float r = linear[rgb >> 16 & 0xFF];
  const float g = linear[rgb >> 8 & 0xFF];
  const float b = linear[rgb & 0xFF];
  const float l =
      std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m =
      std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s =
      std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

uint32_t PaletteRgb(int index) {
  if (index >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  const int cube = index - 16;
  return static_cast<uint32_t>(CubeLevels[cube / 36]) << 16 |
         static_cast<uint32_t>(CubeLevels[cube / 6 % 6]) << 8 |
         static_cast<uint32_t>(CubeLevels[cube % 6]);
}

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
  const uint32_t mix = MixOf(rgb);
  const int share = static_cast<int>(mix >> 16 & 0x1FF);
  return static_cast<uint8_t>(TakesSecond(share, Bayer[y & 3][x & 3]) ? mix >> 8
                                                                      : mix);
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
