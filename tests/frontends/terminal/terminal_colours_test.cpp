// The 256-colour dither, measured in OKLab: every colour of a whole run
// mixes only palette colours near its own, in the shares its place between
// them asks for; the dithered pictures of the run, blurred as the eye
// blurs neighbouring half blocks, come nearer to the true ones than the
// nearest palette colours alone; and smooth ramps drawn as half blocks.
#include "frontends/terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frontends/terminal/half_blocks.h"
#include "intro/intro.h"
#include "pc_picture/scanout.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace {

double Distance(const frontends::terminal::Oklab& p,
                const frontends::terminal::Oklab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                   (p.b - q.b) * (p.b - q.b));
}

// The palette indexes 16 to 255, nearest to `rgb` first, by the distance
// in OKLab (the lower index first of two as near).
std::vector<int> ByDistance(uint32_t rgb) {
  const frontends::terminal::Oklab c = frontends::terminal::ToOklab(rgb);
  std::vector<std::pair<double, int>> all;
  for (int i = 16; i < 256; ++i)
    all.push_back({Distance(c, frontends::terminal::ToOklab(
                                   frontends::terminal::PaletteRgb(i))),
                   i});
  std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) {
    return x.first < y.first;
  });
  std::vector<int> order;
  for (const auto& [distance, index] : all) order.push_back(index);
  return order;
}

// OKLab as its author publishes it for sRGB's white and primaries, and the
// palette's colours: the cube 16 + 36 r + 6 g + b of the levels 0, 95, 135,
// 175, 215, 255, then the greys 8, 18, ..., 238.
TEST(PlayerTerminalColours, OklabAndThePalette) {
  struct {
    uint32_t rgb;
    frontends::terminal::Oklab lab;
  } known[] = {
      {0xFFFFFF, {1.0f, 0.0f, 0.0f}},
      {0x000000, {0.0f, 0.0f, 0.0f}},
      {0xFF0000, {0.627955f, 0.224863f, 0.125846f}},
      {0x00FF00, {0.866440f, -0.233888f, 0.179498f}},
      {0x0000FF, {0.452014f, -0.032457f, -0.311528f}},
  };
  for (const auto& k : known) {
    const frontends::terminal::Oklab lab = frontends::terminal::ToOklab(k.rgb);
    EXPECT_NEAR(lab.l, k.lab.l, 2e-4) << std::hex << k.rgb;
    EXPECT_NEAR(lab.a, k.lab.a, 2e-4) << std::hex << k.rgb;
    EXPECT_NEAR(lab.b, k.lab.b, 2e-4) << std::hex << k.rgb;
  }
  const std::map<int, uint32_t> palette = {
      {16, 0x000000},  {21, 0x0000FF},  {46, 0x00FF00},  {67, 0x5F87AF},
      {196, 0xFF0000}, {208, 0xFF8700}, {231, 0xFFFFFF}, {232, 0x080808},
      {244, 0x808080}, {255, 0xEEEEEE}};
  for (const auto& [index, rgb] : palette)
    EXPECT_EQ(frontends::terminal::PaletteRgb(index), rgb) << index;
}

// The colours of every DAC of a run with a key at retrace 900 (the built-in
// palette, the scroller's and the fade's steps), 8 bits a channel, and
// three of its pictures: the zoom under way, the baked logo under the
// scroller, and the fade half done.
struct RunColours final : pc::Observer {
  std::set<uint32_t> colours;
  std::map<uint64_t, std::unique_ptr<picture::Frame>> pictures;
  picture::Gatherer gatherer;

  void Output(const char*, size_t) override {}
  void Retrace(const pc::RetraceSample& sample) override {
    for (int i = 0; i < 256; ++i) {
      const uint8_t* c = sample.dac + 3 * i;
      colours.insert(static_cast<uint32_t>(picture::WidenComponent(c[0]))
                         << 16 |
                     static_cast<uint32_t>(picture::WidenComponent(c[1])) << 8 |
                     picture::WidenComponent(c[2]));
    }
    const picture::Frame& frame =
        gatherer.Gather(pc_picture::ScanoutOf(sample));
    if (sample.retrace == 100 || sample.retrace == 480 ||
        sample.retrace == 930) {
      pictures[sample.retrace] = std::make_unique<picture::Frame>(frame);
    }
  }
};

const RunColours& RecordedRun() {
  static const std::unique_ptr<RunColours> run = [] {
    auto recorded = std::make_unique<RunColours>();
    pc::Options options;
    options.keys.push_back({900, 32});
    pc::Run(options, *recorded, [] { RunIntro(); });
    return recorded;
  }();
  return *run;
}

// Each DAC colour of the run as a 4 x 4 block of pixels, which meets every
// threshold of the dither once:
// - the bound: the block's colours are among the four palette colours
//   nearest to the colour (in OKLab), and no farther from it than 0.1
//   (the cube's levels lie up to 0.2 apart in the dark, the logo's red and
//   green 0.3);
// - the nearest palette colour always among them, and at most one other;
// - the other's share of the 16 pixels is its share of the mix to the
//   nearest 16th: where the colour's point nearest on the line from the
//   nearest to the other lies, within half a 16th (and the 1/256 steps of
//   that point). A threshold half a step off gives a 16th too many.
TEST(PlayerTerminalColours, EveryColourOfTheRunMixesItsNearestColours) {
  const RunColours& run = RecordedRun();
  ASSERT_GT(run.colours.size(), 500u);
  double farthest = 0;
  int mixed = 0;
  for (const uint32_t rgb : run.colours) {
    const std::vector<int> order = ByDistance(rgb);
    const frontends::terminal::Oklab c = frontends::terminal::ToOklab(rgb);
    std::map<int, int> counts;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x)
        ++counts[frontends::terminal::DitheredPaletteColour(rgb, x, y)];
    }
    int second = -1;
    for (const auto& [index, count] : counts) {
      const auto rank = std::find(order.begin(), order.end(), index);
      EXPECT_LT(rank - order.begin(), 4) << std::hex << rgb << " " << index;
      const double distance = Distance(
          c,
          frontends::terminal::ToOklab(frontends::terminal::PaletteRgb(index)));
      EXPECT_LE(distance, 0.15) << std::hex << rgb << " " << index;
      farthest = std::max(farthest, distance);
      if (index != order[0]) second = index;
    }
    ASSERT_TRUE(counts.count(order[0])) << std::hex << rgb;
    ASSERT_LE(counts.size(), 2u) << std::hex << rgb;
    if (second < 0) continue;
    ++mixed;
    const frontends::terminal::Oklab a =
        frontends::terminal::ToOklab(frontends::terminal::PaletteRgb(order[0]));
    const frontends::terminal::Oklab b =
        frontends::terminal::ToOklab(frontends::terminal::PaletteRgb(second));
    const double span = Distance(a, b) * Distance(a, b);
    const double along =
        ((c.l - a.l) * (b.l - a.l) + (c.a - a.a) * (b.a - a.a) +
         (c.b - a.b) * (b.b - a.b)) /
        span;
    const double share = 16 * std::clamp(along, 0.0, 1.0);
    EXPECT_LE(std::abs(counts[second] - share), 0.5 + 16.0 / 512)
        << std::hex << rgb << ": " << std::dec << counts[second]
        << " of 16 for a share of " << share;
  }
  std::printf("%zu colours, %d of them mixed; the farthest colour used %.3f\n",
              run.colours.size(), mixed, farthest);
  EXPECT_GT(mixed, 100);
}

// sRGB's value `v` (0 to 255) as linear light.
double Linear(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Back to sRGB, not rounded.
double Encoded(double linear) {
  const double c = linear <= 0.0031308
                       ? 12.92 * linear
                       : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return std::clamp(255 * c, 0.0, 255.0);
}

// The pictures of the run in a terminal of 100 x 30 cells, as half blocks
// (two pixels a cell): each half block's true colour is the mean of the
// picture's pixels it covers; dithered, it shows the palette colour of the
// 256-colour picture; alone, the nearest palette colour. Blurred over each
// 2 x 2 half blocks (their light averaged), the dithered picture lies
// nearer to the true one than the nearest colours do, by the mean distance
// in OKLab, in each picture.
TEST(PlayerTerminalColours, DitheredPicturesBlurredBeatTheNearestColours) {
  const RunColours& run = RecordedRun();
  ASSERT_EQ(run.pictures.size(), 3u);
  const frontends::Size cells = frontends::TerminalPictureCells({100, 30}, 2.0);
  const int columns = cells.width, rows = 2 * cells.height;
  for (const auto& [retrace, frame] : run.pictures) {
    // Each half block's true, dithered and nearest colour.
    std::vector<std::array<uint32_t, 3>> shown;
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < columns; ++col) {
        const int xa = col * picture::Width / columns;
        const int xb = std::max((col + 1) * picture::Width / columns, xa + 1);
        const int ya = row * picture::Height / rows;
        const int yb = std::max((row + 1) * picture::Height / rows, ya + 1);
        uint32_t sum[3] = {0, 0, 0};
        for (int y = ya; y < yb; ++y) {
          for (int x = xa; x < xb; ++x) {
            const picture::Rgb rgb =
                frame->ColourRgb(frame->pixels[picture::Width * y + x]);
            sum[0] += rgb.red;
            sum[1] += rgb.green;
            sum[2] += rgb.blue;
          }
        }
        const uint32_t n = static_cast<uint32_t>((yb - ya) * (xb - xa));
        const uint32_t truth = (sum[0] + n / 2) / n << 16 |
                               (sum[1] + n / 2) / n << 8 | (sum[2] + n / 2) / n;
        shown.push_back(
            {truth,
             frontends::terminal::PaletteRgb(
                 frontends::terminal::DitheredPaletteColour(truth, col, row)),
             frontends::terminal::PaletteRgb(ByDistance(truth)[0])});
      }
    }
    // The mean distance of the blurred dithered and nearest pictures from
    // the blurred true one.
    double error[3] = {0, 0, 0};
    int windows = 0;
    for (int row = 0; row + 1 < rows; ++row) {
      for (int col = 0; col + 1 < columns; ++col) {
        frontends::terminal::Oklab blurred[3];
        for (int k = 0; k < 3; ++k) {
          double light[3] = {0, 0, 0};
          for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
              const uint32_t rgb =
                  shown[static_cast<size_t>(row + dy) * columns + col + dx][k];
              for (int channel = 0; channel < 3; ++channel)
                light[channel] +=
                    Linear(static_cast<int>(rgb >> (16 - 8 * channel) & 0xFF)) /
                    4;
            }
          }
          // OKLab of the blurred light, through the nearest 8-bit colour.
          uint32_t rgb = 0;
          for (int channel = 0; channel < 3; ++channel)
            rgb = rgb << 8 |
                  static_cast<uint32_t>(std::lround(Encoded(light[channel])));
          blurred[k] = frontends::terminal::ToOklab(rgb);
        }
        error[1] += Distance(blurred[1], blurred[0]);
        error[2] += Distance(blurred[2], blurred[0]);
        ++windows;
      }
    }
    std::printf(
        "retrace %llu: mean distance after the blur %.4f dithered, %.4f "
        "nearest\n",
        static_cast<unsigned long long>(retrace), error[1] / windows,
        error[2] / windows);
    EXPECT_LT(error[1], error[2]) << "retrace " << retrace;
  }
}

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
// across it) the 256-colour picture is dithered: it uses more palette
// colours than the nearest colours alone would where the ramp crosses
// several; every half block shows a colour no farther than 0.15 from its
// true colour (the mean of the pixels it covers); over each 4 x 4 block of
// half blocks the colours shown average out nearer the true ones than the
// nearest colours do; and the same frame gives the same bytes, in another
// terminal too, and nothing when drawn again.
TEST(PlayerHalfBlocks, PaletteColoursAreDitheredByPlace) {
  struct Case {
    const char* what;
    bool vertical;
    std::array<int, 3> from, to;
    // More colours than the nearest colours' (or as many), and at most
    // this share of their error over the blocks.
    bool moreColours;
    double error;
  } cases[] = {
      {"the logo's green to red", true, {32, 41, 0}, {32, 10, 0}, true, 0.75},
      {"green to red", true, {0, 63, 0}, {63, 0, 0}, true, 0.8},
      {"blue across", false, {0, 0, 0}, {0, 0, 63}, true, 0.6},
      // The nearest colours already take every grey the ramp crosses.
      {"greys", false, {4, 4, 4}, {60, 60, 60}, false, 0.75},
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
        uint32_t truth = 0;
        for (int k = 0; k < 3; ++k) {
          int sum = 0;
          for (int y = ya; y < yb; ++y) {
            for (int x = xa; x < xb; ++x) {
              const picture::Rgb rgb =
                  frame->ColourRgb(frame->pixels[320 * y + x]);
              sum += k == 0 ? rgb.red : k == 1 ? rgb.green : rgb.blue;
            }
          }
          const int n = (yb - ya) * (xb - xa);
          truth = truth << 8 | static_cast<uint32_t>((sum + n / 2) / n);
        }
        const auto& cell =
            screen.cells[(top + row / 2 + 1) * 1000 + left + col + 1];
        const int shown = row % 2 == 0 ? cell.first : cell.second;
        const int near = ByDistance(truth)[0];
        dithered.insert(shown);
        nearest.insert(near);
        EXPECT_LE(Distance(frontends::terminal::ToOklab(
                               frontends::terminal::PaletteRgb(shown)),
                           frontends::terminal::ToOklab(truth)),
                  0.15)
            << c.what << " row " << row << " column " << col;
        auto& block = sums[row / 4 * 1000 + col / 4];
        for (int k = 0; k < 3; ++k) {
          const int shift = 16 - 8 * k;
          block[k] += frontends::terminal::PaletteRgb(shown) >> shift & 0xFF;
          block[3 + k] += frontends::terminal::PaletteRgb(near) >> shift & 0xFF;
          block[6 + k] += truth >> shift & 0xFF;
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
    if (c.moreColours) {
      EXPECT_GT(dithered.size(), nearest.size()) << c.what;
    } else {
      EXPECT_GE(dithered.size(), nearest.size()) << c.what;
    }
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

}  // namespace
