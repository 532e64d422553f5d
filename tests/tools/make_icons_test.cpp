// make-icons: the square it cuts (its height from the picture's pixel
// aspect, its place), and the box filter's means, on small pictures whose
// icons can be worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/png.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

// A picture of `width` x `height` RGB pixels, `rgb` row by row, with the
// pixel aspect `across`:`down` (pHYs; 0 for none), written to `path`.
void WritePicture(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& rgb, uint32_t across = 0,
                  uint32_t down = 0) {
  picture::PngImage image;
  image.width = width;
  image.height = height;
  image.across = across;
  image.down = down;
  image.drawRow = [&](int y, uint8_t* line) {
    std::copy_n(&rgb[static_cast<size_t>(y) * width * 3], width * 3, line);
  };
  std::string why;
  ASSERT_TRUE(picture::WritePng(path, image, why)) << why;
}

child::Ended MakeIcons(const std::vector<std::string>& args) {
  child::Command command;
  command.argv = {MAKE_ICONS_PATH};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  return child::Run(command);
}

// The RGB bytes of icon `path`, which must be `size` x `size`.
std::vector<uint8_t> Icon(const std::string& path, unsigned size) {
  const DecodedPng png = ReadPng(path);
  EXPECT_TRUE(png.ok) << path;
  EXPECT_EQ(png.width, size);
  EXPECT_EQ(png.height, size);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  return png.pixels;
}

class MakeIconsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(MAKE_ICONS_PATH).empty())
      GTEST_SKIP() << "make-icons is not built (Debian package "
                      "libpixman-1-dev)";
  }
  ScratchDir dir_{"intro-icons"};
};

const uint8_t Red[3] = {255, 0, 0};
const uint8_t Blue[3] = {0, 0, 255};

// Red pixels with a blue one at each place of `blue` (y * width + x).
std::vector<uint8_t> RedWithBlue(int width, int height,
                                 const std::vector<int>& blue) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < width * height; ++i) {
    const bool isBlue = std::find(blue.begin(), blue.end(), i) != blue.end();
    rgb.insert(rgb.end(), isBlue ? Blue : Red, (isBlue ? Blue : Red) + 3);
  }
  return rgb;
}

// Enlarged by a whole factor, each pixel becomes a block of its own colour
// (within two levels: pixman puts the filter at 1/256 steps of a pixel
// across and down); shrunk to one pixel, the icon is the square's mean.
TEST_F(MakeIconsTool, EnlargesByBlocksAndShrinksToTheMean) {
  const std::string in = dir_ / "in.png";
  // 2 x 2: red, blue / blue, red.
  WritePicture(in, 2, 2, RedWithBlue(2, 2, {1, 2}));
  const child::Ended ran =
      MakeIcons({in, "0", "0", "2", dir_ / "out", "4", "1"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::vector<uint8_t> big = Icon(dir_ / "out/4.png", 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool blue = (x / 2 + y / 2) % 2 == 1;
      const uint8_t* p = &big[(y * 4 + x) * 3];
      const uint8_t* want = blue ? Blue : Red;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], want[c], 2) << x << "," << y << " channel " << c;
    }
  }
  const std::vector<uint8_t> one = Icon(dir_ / "out/1.png", 1);
  ASSERT_EQ(one.size(), 3u);
  for (int c : {0, 2}) EXPECT_NEAR(one[c], 127.5, 1.0) << c;
  EXPECT_EQ(one[1], 0);
}

// The square starts at (X, Y) and is as tall as it is wide as shown: with
// pixels 5 wide and 6 high (pHYs 6:5), 6 columns take 5 rows. Here the
// square at (2, 1) of a 9 x 7 picture holds all of its blue pixels and
// none of the red: a square one row taller or placed one pixel off would
// take some red into its edge.
TEST_F(MakeIconsTool, CutsTheSquareAtItsPlaceAndThePixelAspect) {
  const std::string in = dir_ / "in.png";
  std::vector<int> blue;
  for (int y = 1; y < 6; ++y) {
    for (int x = 2; x < 8; ++x) blue.push_back(y * 9 + x);
  }
  WritePicture(in, 9, 7, RedWithBlue(9, 7, blue), 6, 5);
  const child::Ended ran =
      MakeIcons({in, "2", "1", "6", dir_ / "out", "16", "3"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  for (unsigned size : {16u, 3u}) {
    const std::vector<uint8_t> icon =
        Icon(dir_ / ("out/" + std::to_string(size) + ".png"), size);
    for (size_t i = 0; i < icon.size(); i += 3) {
      EXPECT_EQ(std::vector<int>(&icon[i], &icon[i] + 3),
                std::vector<int>({0, 0, 255}))
          << size << " pixel " << i / 3;
    }
  }
}

// A square that does not fit the picture, or a bad number, is refused
// with exit code 64 and nothing written.
TEST_F(MakeIconsTool, RefusesASquareOutsideThePicture) {
  const std::string in = dir_ / "in.png";
  WritePicture(in, 9, 7, RedWithBlue(9, 7, {}), 6, 5);
  const std::vector<std::vector<std::string>> refused = {
      {"0", "0", "9"},   // 9 columns take 8 rows of 7
      {"4", "0", "6"},   // past the right edge
      {"0", "3", "6"},   // past the bottom
      {"0", "0", "0"},   // no square
      {"-1", "0", "2"},  // outside
      {"0", "x", "2"},   // not a number
  };
  for (const auto& square : refused) {
    std::vector<std::string> args = {in};
    args.insert(args.end(), square.begin(), square.end());
    args.insert(args.end(), {dir_ / "out", "16"});
    const child::Ended ran = MakeIcons(args);
    EXPECT_EQ(ran.exitCode, 64)
        << square[0] << " " << square[1] << " " << square[2] << ": " << ran.err;
    EXPECT_TRUE(ReadFile(dir_ / "out/16.png").empty()) << square[2];
  }
}

}  // namespace
