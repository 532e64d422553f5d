// The processor's scaler, as the window's surface drawing enlarges the
// picture, without a display.
#include "frontends/common/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontends/common/layout.h"
#include "picture/picture.h"

namespace {

// ---------------------------------------------------------------- scaling

TEST(PlayerScaler, AnExactMultipleIsNearestNeighbour) {
  const auto taps = frontends::Scaler::Taps(1600, 320, 5);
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
  const auto taps = frontends::Scaler::Taps(720, 200, 4);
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
  frontends::Scaler scaler;
  scaler.Resize({960, 720});
  const auto frame = std::make_unique<picture::Frame>();
  picture::Frame& picture = *frame;
  uint8_t dac[picture::DacBytes] = {};
  dac[3 * 1 + 0] = 63;  // colour 1: red
  dac[3 * 2 + 2] = 63;  // colour 2: blue
  picture.SetDac(dac);
  for (int y = 0; y < 200; ++y) {
    std::memset(picture.pixels + 320 * y, y % 2 ? 2 : 1, 320);
  }
  const int pitch = 960 * 4;
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * 720, 0xEE);
  int first = -1, last = -1;
  scaler.Render(picture, picture::AllRows, out.data(), pitch, 16, 8, 0, first,
                last);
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
  const picture::RowSpan changed{10, 11};  // line 10 alone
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
  frontends::Scaler scaler;
  scaler.Resize({320, 240});
  const auto frame = std::make_unique<picture::Frame>();
  picture::Frame& picture = *frame;
  uint8_t dac[picture::DacBytes] = {};
  dac[3] = 63;      // colour 1: red
  dac[3 + 1] = 32;  // and some green
  picture.SetDac(dac);
  std::memset(picture.pixels, 1, sizeof picture.pixels);
  std::vector<uint8_t> out(320 * 4 * 240);
  int first, last;
  // A surface with blue high and red low (as ABGR8888 keeps them).
  scaler.Render(picture, picture::AllRows, out.data(), 320 * 4, 0, 8, 16, first,
                last);
  uint32_t p;
  std::memcpy(&p, &out[4 * (320 * 100 + 100)], 4);
  EXPECT_EQ(p, 0x0082FFu);  // red 255, green 130, blue 0, and no more
}

// A blended pixel is each channel's weighted mean rounded to the nearest
// value: columns of black and of a dark colour (4, 8, 12 once widened from
// the DAC's 1, 2, 3) filtered from 1,280 enlarged columns down to 1,000,
// where a truncated mean would come out one lower in about half the blends,
// in each channel.
TEST(PlayerScaler, BlendsRoundEveryChannel) {
  constexpr int Width = 1000, Height = 800;  // 800 lines: 4 to a line, exact
  frontends::Scaler scaler;
  scaler.Resize({Width, Height});
  const auto frame = std::make_unique<picture::Frame>();
  uint8_t dac[picture::DacBytes] = {};
  dac[3] = 1;
  dac[4] = 2;
  dac[5] = 3;
  frame->SetDac(dac);
  for (int i = 0; i < picture::Pixels; ++i) {
    frame->pixels[i] = static_cast<uint8_t>(i % 2);
  }
  std::vector<uint8_t> out(static_cast<size_t>(Width) * 4 * Height);
  int first, last;
  scaler.Render(*frame, picture::AllRows, out.data(), Width * 4, 16, 8, 0,
                first, last);
  const auto taps = frontends::Scaler::Taps(Width, picture::Width, 4);
  const int levels[2][3] = {{0, 0, 0}, {4, 8, 12}};
  int blends = 0, roundedUp = 0;
  for (int x = 0; x < Width; ++x) {
    const auto& tap = taps[static_cast<size_t>(x)];
    uint32_t pixel;
    std::memcpy(&pixel, &out[4 * (static_cast<size_t>(Width) * 400 + x)], 4);
    blends += tap.weight != 0;
    for (int k = 0; k < 3; ++k) {
      const int a = levels[tap.first % 2][k], b = levels[tap.second % 2][k];
      const double mean = (a * (256.0 - tap.weight) + b * tap.weight) / 256;
      const int expected = static_cast<int>(std::floor(mean + 0.5));
      roundedUp += expected > mean;
      const int shown = static_cast<int>(pixel >> (16 - 8 * k) & 0xFF);
      EXPECT_EQ(shown, expected)
          << "column " << x << ", channel " << k << ", weight " << tap.weight;
    }
  }
  EXPECT_GT(blends, 200);
  EXPECT_GT(roundedUp, 100);  // the case checks what it means to
}

}  // namespace
