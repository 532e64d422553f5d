// The logo stretcher on the emulated VGA: line widths and source columns for
// a range of widenings, the rows shown for several line counts,
// transparency, and the calls that draw nothing.

#include "vga/stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/waves.h"
#include "platform/platform.h"
#include "tests/support/machines/test_machine.h"
#include "vga/pages.h"
#include "vga/registers.h"

namespace {

constexpr int Width = 220;
constexpr int Height = 32;

// Every byte shows its source column: 1 + column (1 to 220), on every row.
std::vector<uint8_t> ColumnBitmap() {
  std::vector<uint8_t> bitmap(Width * Height);
  for (int r = 0; r < Height; r++)
    for (int c = 0; c < Width; c++) bitmap[r * Width + c] = 1 + c;
  return bitmap;
}

// Every byte shows its source row: 1 + row (1 to 32), on every column.
std::vector<uint8_t> RowBitmap() {
  std::vector<uint8_t> bitmap(Width * Height);
  for (int r = 0; r < Height; r++)
    for (int c = 0; c < Width; c++) bitmap[r * Width + c] = 1 + r;
  return bitmap;
}

class Stretch : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterPlanarMode();  // unchained planes, all cleared to 0
    DrawPage = PageA;
  }

  uint8_t Pixel(int x, int y, uint16_t page = PageA) {
    return pc::PixelAt(machine.Vram(), page, x, y);
  }

  // Fills every byte of every plane with one value.
  void FillVram(uint8_t value) {
    uint32_t* vram = machine.Vram();
    for (int o = 0; o < 65536; o++) vram[o] = value * 0x01010101u;
  }

  pc::TestMachine machine;
};

// One line of the column bitmap with left 50: the step, the pixels each of
// the four passes draws, and the run of pixels on the screen.
struct WidthRow {
  int8_t d;
  uint32_t step;
  int perPass[4];
  int pixels;
  int xFrom, xTo;
  int lastColumn;
};

constexpr WidthRow WidthRows[] = {
    {-40, 1609, {36, 35, 35, 35}, 141, 90, 230, 219},
    {-30, 1408, {40, 40, 40, 40}, 160, 80, 239, 218},
    // 220 - 44 = 176 pixels, step 225,280 / 176 = 1,280 exactly; pass p
    // starts at 320 p and stops below 56,320: 44 pixels each, the last
    // (pass 3, j = 43) at 56,000, column 218.
    {-22, 1280, {44, 44, 44, 44}, 176, 72, 247, 218},
    {-1, 1033, {55, 55, 55, 54}, 219, 51, 269, 219},
    {0, 1024, {55, 55, 55, 55}, 220, 50, 269, 219},
    {1, 1014, {56, 56, 56, 55}, 223, 49, 271, 219},
    {18, 880, {64, 64, 64, 64}, 256, 32, 287, 219},
    {28, 816, {70, 69, 69, 69}, 277, 22, 298, 219},
    {40, 750, {76, 75, 75, 75}, 301, 10, 310, 219},
};

TEST_F(Stretch, LineWidthsAndColumnsFollowTheStep) {
  const std::vector<uint8_t> bitmap = ColumnBitmap();
  for (const WidthRow& row : WidthRows) {
    SCOPED_TRACE(testing::Message() << "d = " << int{row.d});
    FillVram(0);
    const int y = 3;
    StretchLogo(bitmap.data(), 50, y * 80, Width, Height, 1, &row.d);

    // One unbroken run from xFrom to xTo, nothing else on the page.
    int perPass[4] = {};
    int pixels = 0;
    for (int yy = 0; yy < 200; yy++) {
      for (int x = 0; x < 320; x++) {
        const bool inRun = yy == y && x >= row.xFrom && x <= row.xTo;
        EXPECT_EQ(Pixel(x, yy) != 0, inRun) << "x = " << x << ", y = " << yy;
        if (Pixel(x, yy) != 0 && yy == y) {
          pixels++;
          perPass[(x - row.xFrom) % 4]++;
        }
      }
    }
    EXPECT_EQ(pixels, row.pixels);
    for (int p = 0; p < 4; p++) EXPECT_EQ(perPass[p], row.perPass[p]) << p;

    // Pixel x0 + p + 4j shows byte (p (step div 4) + j step) div 256.
    for (int x = row.xFrom; x <= row.xTo; x++) {
      const int p = (x - row.xFrom) % 4;
      const int j = (x - row.xFrom) / 4;
      const uint32_t q = p * (row.step >> 2) + j * row.step;
      EXPECT_EQ(Pixel(x, y), static_cast<int>(1 + q / 256)) << "x = " << x;
    }
    EXPECT_EQ(Pixel(row.xFrom, y), 1);  // column 0
    EXPECT_EQ(Pixel(row.xTo, y), 1 + row.lastColumn);
  }
}

TEST_F(Stretch, NoWideningIsAnExactCopy) {
  const std::vector<uint8_t> bitmap = ColumnBitmap();
  const int8_t d = 0;
  StretchLogo(bitmap.data(), 50, 0, Width, Height, 1, &d);
  for (int c = 0; c < Width; c++) EXPECT_EQ(Pixel(50 + c, 0), 1 + c) << c;
  EXPECT_EQ(Pixel(49, 0), 0);
  EXPECT_EQ(Pixel(270, 0), 0);
}

// Output line i shows source row (32 i) div lines, on screen line y + i.
struct RowCase {
  uint16_t lines;
  std::vector<int> rows;  // leading rows, worked out by hand
};

TEST_F(Stretch, LinesShowResampledRows) {
  const std::vector<uint8_t> bitmap = RowBitmap();
  const std::vector<int8_t> noSwing(100, 0);
  std::vector<int> identity(32);
  for (int i = 0; i < 32; i++) identity[i] = i;
  const RowCase cases[] = {
      {20, {0,  1,  3,  4,  6,  8,  9,  11, 12, 14,
            16, 17, 19, 20, 22, 24, 25, 27, 28, 30}},
      {32, identity},
      {100, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3}},
  };
  const int y = 7;
  for (const RowCase& rc : cases) {
    SCOPED_TRACE(testing::Message() << "lines = " << rc.lines);
    FillVram(0);
    StretchLogo(bitmap.data(), 50, y * 80, Width, Height, rc.lines,
                noSwing.data());
    for (int i = 0; i < rc.lines; i++) {
      const int row = i < static_cast<int>(rc.rows.size())
                          ? rc.rows[i]
                          : (32 * i) / rc.lines;
      EXPECT_EQ(Pixel(50, y + i), 1 + row) << "line " << i;
      EXPECT_EQ(Pixel(269, y + i), 1 + row) << "line " << i;
    }
    EXPECT_EQ(Pixel(50, y - 1), 0);
    EXPECT_EQ(Pixel(50, y + rc.lines), 0);
  }
  // With 100 lines, the last source row first shows on line 97:
  // (32 * 96) div 100 = 30, (32 * 97) div 100 = 31.
  EXPECT_EQ(Pixel(50, y + 96), 1 + 30);
  EXPECT_EQ(Pixel(50, y + 97), 1 + 31);
}

TEST_F(Stretch, NoLinesDrawsNothingAndReadsNoSwing) {
  const std::vector<uint8_t> bitmap = ColumnBitmap();
  FillVram(0x5A);
  // Leave another sequencer register selected: the call must select the
  // Map Mask even though it draws nothing.
  PortOut(SequencerIndex, SeqMemoryMode);
  const uint8_t memoryMode = machine.Sequencer(SeqMemoryMode);
  StretchLogo(bitmap.data(), 50, 0, Width, Height, 0, nullptr);
  PortOut(SequencerData, 0x03);
  EXPECT_EQ(machine.Sequencer(SeqMapMask), 0x03);
  EXPECT_EQ(machine.Sequencer(SeqMemoryMode), memoryMode);
  PortOut(SequencerData, 0x0F);

  const uint32_t* vram = machine.Vram();
  for (int o = 0; o < 65536; o++) ASSERT_EQ(vram[o], 0x5A5A5A5Au) << o;
}

TEST_F(Stretch, ZeroBytesLeaveThePage) {
  // Odd columns drawn, even columns transparent.
  std::vector<uint8_t> bitmap = ColumnBitmap();
  for (int r = 0; r < Height; r++)
    for (int c = 0; c < Width; c += 2) bitmap[r * Width + c] = 0;
  FillVram(0xEE);
  const int8_t swing[2] = {0, 0};
  StretchLogo(bitmap.data(), 50, 10 * 80, Width, Height, 2, swing);
  for (int y = 10; y < 12; y++) {
    for (int c = 0; c < Width; c++) {
      EXPECT_EQ(Pixel(50 + c, y), c % 2 ? 1 + c : 0xEE) << c << ", " << y;
    }
    EXPECT_EQ(Pixel(49, y), 0xEE);
    EXPECT_EQ(Pixel(270, y), 0xEE);
  }
  EXPECT_EQ(Pixel(51, 9), 0xEE);
  EXPECT_EQ(Pixel(51, 12), 0xEE);
}

TEST_F(Stretch, DrawsIntoTheDrawPage) {
  const std::vector<uint8_t> bitmap = ColumnBitmap();
  DrawPage = PageB;
  const int8_t d = 0;
  StretchLogo(bitmap.data(), 50, 5 * 80, Width, Height, 1, &d);
  DrawPage = PageA;
  for (int c = 0; c < Width; c++) {
    EXPECT_EQ(Pixel(50 + c, 5, PageB), 1 + c) << c;
    EXPECT_EQ(Pixel(50 + c, 5, PageA), 0) << c;
  }
}

// The zoom's first frame after the phase 200: s = SwingTable[200] = -39,
// 21 lines from screen line 0; line 0 is 220 - 78 + 1 = 143 pixels wide,
// x = 50 + 39 to 270 - 39.
TEST_F(Stretch, SwingTableSliceWidensEachLineByItsOwnEntry) {
  BuildWaveTables();
  const int8_t* swing = SwingTable + 200;
  ASSERT_EQ(swing[0], -39);
  const std::vector<uint8_t> bitmap = ColumnBitmap();
  StretchLogo(bitmap.data(), 50, ((swing[0] + 40) / 2) * 80, Width, Height,
              swing[0] + 60, swing);
  int pixels = 0;
  for (int x = 0; x < 320; x++) pixels += Pixel(x, 0) != 0;
  EXPECT_EQ(pixels, 143);
  EXPECT_EQ(Pixel(88, 0), 0);
  EXPECT_EQ(Pixel(89, 0), 1);
  EXPECT_EQ(Pixel(231, 0), 1 + 219);
  EXPECT_EQ(Pixel(232, 0), 0);
  EXPECT_NE(Pixel(160, 20), 0);  // the last of the 21 lines
  EXPECT_EQ(Pixel(160, 21), 0);
}

}  // namespace
