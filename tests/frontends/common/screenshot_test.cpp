// The screenshot the window saves: a lossless PNG of the picture held, each
// pixel a 5 x 6 block, named by its retrace.
#include "frontends/common/screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/files.h"

namespace {

// ------------------------------------------------------------- screenshot

TEST(PlayerScreenshot, IsA1600By1200PngOf5By6Blocks) {
  const auto frame = std::make_unique<picture::Frame>();
  picture::Frame& picture = *frame;
  for (int i = 0; i < 64000; ++i) {
    picture.pixels[i] = static_cast<uint8_t>(i % 320 + i / 320);
  }
  uint8_t dac[picture::DacBytes];
  for (int i = 0; i < 256; ++i) {
    dac[3 * i] = static_cast<uint8_t>(i % 64);
    dac[3 * i + 1] = static_cast<uint8_t>(63 - i % 64);
    dac[3 * i + 2] = static_cast<uint8_t>(i / 4);
  }
  picture.SetDac(dac);
  picture.retrace = 1402;
  const ScratchDir scratch("player-shot");
  const std::string& dir = scratch.path();
  std::string error;
  const std::string path = frontends::SaveScreenshot(dir, picture, error);
  ASSERT_FALSE(path.empty()) << error;
  EXPECT_EQ(path, dir + "/morv-intro-001402.png");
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
  // Each colour widened from its DAC entry, worked out here.
  auto expected = [&](int x, int y) {
    const uint8_t* entry = dac + 3 * picture.pixels[320 * y + x];
    uint32_t colour = 0;
    for (int c = 0; c < 3; ++c)
      colour = colour << 8 |
               static_cast<uint32_t>(std::lround(entry[c] * 255.0 / 63.0));
    return colour;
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
  // Named by the retrace, with six digits at least; none left behind but
  // the pictures.
  picture.retrace = 12345678;
  EXPECT_EQ(frontends::SaveScreenshot(dir, picture, error),
            dir + "/morv-intro-12345678.png");
  EXPECT_EQ(Names(dir), (std::set<std::string>{"morv-intro-001402.png",
                                               "morv-intro-12345678.png"}));
}

}  // namespace
