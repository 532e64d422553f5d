// The shown picture as the front ends and tools share it: the DAC's colours
// in 8 bits, the nearest-neighbour layout of a larger image, and the PNG
// writer, read back with libpng.
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/png.h"
#include "tests/support/files.h"
#include "tests/support/png_file.h"

namespace {

TEST(PictureColours, SixBitComponentsWidenRounded) {
  // v * 255 / 63, rounded to the nearest, worked by hand.
  const struct {
    uint8_t v, widened;
  } cases[] = {{0, 0},    {1, 4},    {2, 8},    {12, 49},
               {32, 130}, {47, 190}, {62, 251}, {63, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(picture::WidenComponent(c.v), c.widened) << int{c.v};
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(picture::WidenComponent(static_cast<uint8_t>(v)),
              std::lround(v * 255.0 / 63.0))
        << v;
    // Only the DAC's six bits count.
    EXPECT_EQ(picture::WidenComponent(static_cast<uint8_t>(v | 0xC0)),
              picture::WidenComponent(static_cast<uint8_t>(v)));
  }
}

// The byte triples and the 0xRRGGBB words are the same colours, entry 0
// red first.
TEST(PictureColours, TriplesAndWordsAgree) {
  uint8_t dac[picture::DacBytes];
  for (int i = 0; i < picture::DacBytes; ++i)
    dac[i] = static_cast<uint8_t>(i * 7 % 64);
  uint8_t rgb[picture::DacBytes];
  uint32_t words[picture::DacEntries];
  picture::DacColours(dac, rgb);
  picture::DacColourWords(dac, words);
  for (int i = 0; i < picture::DacEntries; ++i) {
    EXPECT_EQ(words[i], static_cast<uint32_t>(rgb[3 * i]) << 16 |
                            rgb[3 * i + 1] << 8 | rgb[3 * i + 2])
        << i;
    EXPECT_EQ(rgb[3 * i + 2], picture::WidenComponent(dac[3 * i + 2])) << i;
  }
}

// How many image rows (or columns) show each picture row (or column).
std::vector<int> Repeats(const std::vector<uint16_t>& map, int source) {
  std::vector<int> repeats(static_cast<size_t>(source));
  for (size_t i = 0; i < map.size(); ++i) {
    ++repeats[map[i]];
    if (i > 0) {
      EXPECT_GE(map[i], map[i - 1]) << i;
    }
  }
  return repeats;
}

// Whole multiples make blocks of one size; 480 rows repeat the picture's
// 2, 3, 2, 3, 2 times for every 5 (12 rows for 5), as nearest neighbour
// from the centre of each image row gives.
TEST(PictureLayout, NearestNeighbourBlocks) {
  const struct {
    int width, height;
    std::vector<int> columnRepeats, rowRepeats;  // one period of each
  } cases[] = {
      {320, 200, {1}, {1}},
      {640, 400, {2}, {2}},
      {1600, 1200, {5}, {6}},
      {640, 480, {2}, {2, 3, 2, 3, 2}},
  };
  for (const auto& c : cases) {
    const picture::ImageLayout layout(c.width, c.height);
    const std::vector<int> columns = Repeats(layout.column, picture::Width);
    const std::vector<int> rows = Repeats(layout.row, picture::Height);
    for (int x = 0; x < picture::Width; ++x)
      ASSERT_EQ(columns[x], c.columnRepeats[x % c.columnRepeats.size()])
          << c.width << " x " << c.height << ", column " << x;
    for (int y = 0; y < picture::Height; ++y)
      ASSERT_EQ(rows[y], c.rowRepeats[y % c.rowRepeats.size()])
          << c.width << " x " << c.height << ", row " << y;
  }
  // A row drawn from a column on: the picture's pixels under those columns.
  std::vector<uint8_t> pixels(picture::Pixels);
  for (int i = 0; i < picture::Pixels; ++i)
    pixels[i] = static_cast<uint8_t>(i * 31 % 251);
  const picture::ImageLayout layout(1600, 1200);
  uint8_t line[7];
  layout.DrawRow(pixels.data(), 13, 9, 7, line);  // picture row 2
  const int from[7] = {1, 2, 2, 2, 2, 2, 3};      // image columns 9 to 15
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(line[i], pixels[picture::Width * 2 + from[i]]) << i;
}

// A picture through a layout: a palette PNG of the layout's size, its 256
// entries the DAC widened, each pixel the index of the picture pixel the
// layout maps it to, and the pixel aspect that shows the image at 4:3.
TEST(PicturePng, PaletteImageAtFourByThree) {
  picture::Picture shown;
  for (int i = 0; i < picture::Pixels; ++i)
    shown.pixels[i] = static_cast<uint8_t>(i % 320 + 3 * (i / 320));
  for (int i = 0; i < picture::DacBytes; ++i)
    shown.dac[i] = static_cast<uint8_t>((i * 5 + i / 3) % 64);
  const struct {
    int width, height;
    png_uint_32 across, down;
  } cases[] = {
      {320, 200, 6, 5}, {960, 600, 6, 5}, {1600, 1200, 1, 1}, {640, 480, 1, 1}};
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string path = dir / "shown.png";
    const picture::ImageLayout layout(c.width, c.height);
    std::string error;
    ASSERT_TRUE(picture::WritePicturePng(path, shown, layout, error)) << error;
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(c.height));
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 768u);
    for (int i = 0; i < picture::DacBytes; ++i)
      ASSERT_EQ(png.palette[i], std::lround(shown.dac[i] * 255.0 / 63.0)) << i;
    EXPECT_TRUE(png.hasPhys);
    EXPECT_EQ(png.physX, c.across) << c.width;
    EXPECT_EQ(png.physY, c.down) << c.width;
    EXPECT_EQ(png.physUnit, PNG_RESOLUTION_UNKNOWN);
    ASSERT_EQ(png.pixels.size(), size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(
            png.pixels[size_t(y) * c.width + x],
            shown.pixels[picture::Width * layout.row[y] + layout.column[x]])
            << c.width << " x " << c.height << " at " << x << "," << y;
      }
    }
  }
}

// RGB rows as drawn, with no pHYs unless asked; a path that cannot be
// written is refused with its name.
TEST(PicturePng, RgbRowsAndAPathThatCannotBeWritten) {
  ScratchDir dir;
  picture::PngImage image;
  image.width = 3;
  image.height = 2;
  image.drawRow = [](int y, uint8_t* line) {
    for (int i = 0; i < 9; ++i) line[i] = static_cast<uint8_t>(40 * y + i);
  };
  std::string error;
  ASSERT_TRUE(picture::WritePng(dir / "rgb.png", image, error)) << error;
  const DecodedPng png = ReadPng(dir / "rgb.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.depth, 8);
  EXPECT_FALSE(png.hasPhys);
  EXPECT_TRUE(png.palette.empty());
  EXPECT_EQ(png.pixels,
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8,  //
                                  40, 41, 42, 43, 44, 45, 46, 47, 48}));

  const std::string missing = dir / "missing/rgb.png";
  EXPECT_FALSE(picture::WritePng(missing, image, error));
  EXPECT_NE(error.find("\"" + missing + "\""), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
