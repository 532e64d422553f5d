// make-icons: the part it fits into the square (its place, its margin, the
// picture's pixel aspect), the backdrop around it and beyond the picture's
// edges, and what it refuses, on small pictures whose icons can be worked
// out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/png.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

using Colour = std::array<uint8_t, 3>;
constexpr Colour Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255},
    Yellow{255, 255, 0}, Magenta{255, 0, 255};

// A picture of `width` x `height` pixels, `colour(x, y)` each, with the
// pixel aspect `across`:`down` (pHYs; 0 for none), written to `path`.
template <typename ColourAt>
void WritePicture(const std::string& path, int width, int height,
                  ColourAt colour, uint32_t across = 0, uint32_t down = 0) {
  picture::PngImage image;
  image.width = width;
  image.height = height;
  image.across = across;
  image.down = down;
  image.drawRow = [&](int y, uint8_t* line) {
    for (int x = 0; x < width; ++x) {
      const Colour c = colour(x, y);
      std::copy(c.begin(), c.end(), line + 3 * x);
    }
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
std::vector<uint8_t> Icon(const std::string& path, int size) {
  const DecodedPng png = ReadPng(path);
  EXPECT_TRUE(png.ok) << path;
  EXPECT_EQ(png.width, static_cast<unsigned>(size));
  EXPECT_EQ(png.height, static_cast<unsigned>(size));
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

// The part of the picture lies in the icon as a rectangle, its longer side
// as shown 1/24 of the side short of each edge, centred; the picture's
// pixel aspect shapes it. The picture is yellow with the part blue, its
// backdrop green with red where the part is: the icon is blue in the
// rectangle and green around it, each edge pixel the two mixed by how much
// of it the rectangle covers, nothing yellow or red. Pixels 5 wide and 6
// high are pHYs 6:5.
TEST_F(MakeIconsTool, FitsThePartIntoTheSquareOverTheBackdrop) {
  struct Case {
    const char* what;
    uint32_t across, down;
    int x, y, width, height, size;
    // The rectangle in the icon: left, right, top, bottom.
    double left, right, top, bottom;
  } cases[] = {
      // Square pixels, a square part: 44 of 48, from 2.
      {"square", 0, 0, 8, 8, 16, 16, 48, 2, 46, 2, 46},
      // 48 x 32 pixels of 5 x 6 show 240 x 192: 44 wide, 35.2 high.
      {"wide", 6, 5, 16, 8, 48, 32, 48, 2, 46, 6.4, 41.6},
      // 24 x 40 pixels of 5 x 6 show 120 x 240: 22 of 24 high, 11 wide.
      {"tall", 6, 5, 32, 0, 24, 40, 24, 6.5, 17.5, 1, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto inPart = [&](int x, int y) {
      return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
    };
    const std::string in = dir_ / "in.png", backdrop = dir_ / "backdrop.png";
    WritePicture(
        in, 96, 64, [&](int x, int y) { return inPart(x, y) ? Blue : Yellow; },
        c.across, c.down);
    WritePicture(backdrop, 96, 64,
                 [&](int x, int y) { return inPart(x, y) ? Red : Green; });
    const child::Ended ran =
        MakeIcons({in, backdrop, std::to_string(c.x), std::to_string(c.y),
                   std::to_string(c.width), std::to_string(c.height),
                   dir_ / "out", std::to_string(c.size)});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::vector<uint8_t> icon =
        Icon(dir_ / ("out/" + std::to_string(c.size) + ".png"), c.size);
    for (int v = 0; v < c.size; ++v) {
      for (int u = 0; u < c.size; ++u) {
        const double across = std::clamp(
            std::min(u + 1.0, c.right) - std::max(u + 0.0, c.left), 0.0, 1.0);
        const double down = std::clamp(
            std::min(v + 1.0, c.bottom) - std::max(v + 0.0, c.top), 0.0, 1.0);
        const double blue = across * down;
        // pixman places its filter within 1/512 of a picture pixel, here
        // at most 2.75 icon pixels: under 2 levels.
        const uint8_t* p = &icon[3 * (static_cast<size_t>(v) * c.size + u)];
        EXPECT_NEAR(p[0], 0, 2) << u << "," << v;
        EXPECT_NEAR(p[1], 255 * (1 - blue), 2) << u << "," << v;
        EXPECT_NEAR(p[2], 255 * blue, 2) << u << "," << v;
      }
    }
  }
}

// Beyond the picture's edges the backdrop repeats: a part of 8 x 8 in the
// top left corner of a 32 x 32 picture of square pixels, 22 of the icon's
// 24 pixels, has the backdrop's last columns in the icon's first and its
// ninth in the icon's last.
TEST_F(MakeIconsTool, TheBackdropRepeatsBeyondItsEdges) {
  const std::string in = dir_ / "in.png", backdrop = dir_ / "backdrop.png";
  WritePicture(in, 32, 32, [](int, int) { return Blue; });
  WritePicture(backdrop, 32, 32,
               [](int x, int) { return x >= 28 ? Magenta : Green; });
  const child::Ended ran =
      MakeIcons({in, backdrop, "0", "0", "8", "8", dir_ / "out", "24"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::vector<uint8_t> icon = Icon(dir_ / "out/24.png", 24);
  for (int v = 1; v < 23; ++v) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(icon[3 * (static_cast<size_t>(v) * 24) + k], Magenta[k], 2)
          << v;
      EXPECT_NEAR(icon[3 * (static_cast<size_t>(v) * 24 + 23) + k], Green[k], 2)
          << v;
    }
  }
}

// A part that does not fit the picture, a backdrop of another size, or a
// bad number is refused with exit code 64 and nothing written.
TEST_F(MakeIconsTool, RefusesWhatItCannotDraw) {
  const std::string in = dir_ / "in.png", backdrop = dir_ / "backdrop.png",
                    other = dir_ / "other.png";
  WritePicture(
      in, 9, 7, [](int, int) { return Red; }, 6, 5);
  WritePicture(backdrop, 9, 7, [](int, int) { return Green; });
  WritePicture(other, 9, 8, [](int, int) { return Green; });
  const std::vector<std::vector<std::string>> refused = {
      {backdrop, "4", "0", "6", "2"},   // past the right edge
      {backdrop, "0", "3", "2", "5"},   // past the bottom
      {backdrop, "0", "0", "0", "2"},   // no width
      {backdrop, "0", "0", "2", "0"},   // no height
      {backdrop, "-1", "0", "2", "2"},  // outside
      {backdrop, "0", "x", "2", "2"},   // not a number
      {other, "0", "0", "2", "2"},      // a backdrop of another size
  };
  for (const auto& args : refused) {
    std::vector<std::string> argv = {in};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {dir_ / "out", "16"});
    const child::Ended ran = MakeIcons(argv);
    EXPECT_EQ(ran.exitCode, 64) << args[1] << " " << args[2] << " " << args[3]
                                << " " << args[4] << ": " << ran.err;
    EXPECT_TRUE(ReadFile(dir_ / "out/16.png").empty()) << args[3];
  }
}

}  // namespace
