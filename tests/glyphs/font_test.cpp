// LoadFont and FreeFont on small hand-made resources: the bit reader at
// several widths, the colour rule with its 8-bit wrap, the header copy, the
// block size and what happens when the heap has no room.
#include "glyphs/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "tests/support/machines/test_machine.h"

namespace {

// A FontResource: the magic, `height`, no glyphs, the 32-bit pixelCount,
// reserved bytes 2, 2, 0, bitsPerPixel, then the packed bytes.
std::vector<uint8_t> MakeResource(uint8_t height, uint32_t pixelCount,
                                  uint8_t bitsPerPixel,
                                  const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> resource(FontHeaderSize, 0);
  const char magic[] = "A K-V-D-R FONT!";
  resource[0] = 15;
  std::memcpy(&resource[1], magic, 15);
  resource[FontHeightOffset] = height;
  for (int code = 0; code < 128; ++code) {
    const int entry = FontGlyphsOffset + 4 * code;
    resource[entry + 2] = 0xFF;
    resource[entry + 3] = 0xFF;
  }
  for (int b = 0; b < 4; ++b)
    resource[FontPixelCountOffset + b] =
        static_cast<uint8_t>(pixelCount >> (8 * b));
  resource[533] = 2;
  resource[FontBitsPerPixelOffset] = bitsPerPixel;
  resource[535] = 2;
  resource[536] = 0;
  resource.insert(resource.end(), packed.begin(), packed.end());
  return resource;
}

// The unpacked pixel bytes of a font.
std::vector<uint8_t> PixelsOf(const Font* font, int count) {
  return std::vector<uint8_t>(font + FontHeaderSize,
                              font + FontHeaderSize + count);
}

TEST(LoadFont, FivePixelsAtOneBitWriteExactlyFiveBytesOfA542ByteBlock) {
  pc::TestMachine machine;
  // The heap is first fit: a block taken, marked and given back is where the
  // font's block will lie, so bytes behind the font are known.
  uint8_t* probe = HeapAlloc(600);
  ASSERT_NE(probe, nullptr);
  std::memset(probe, 0xAA, 600);
  HeapFree(probe, 600);

  // 0xED = 1110 1101: pixels 0 to 4 are 1, 0, 1, 1, 0; the three high 1 bits
  // lie beyond pixelCount and must not reach the block.
  const auto resource = MakeResource(8, 5, 1, {0xED});
  Font* font = nullptr;
  LoadFont(resource.data(), font, 0);
  ASSERT_EQ(font, probe);
  EXPECT_EQ(machine.HeapInUse(), 542u);
  // Height 8: pixel i is in row i, so ink gets 0 + 1 + i.
  EXPECT_EQ(PixelsOf(font, 5), (std::vector<uint8_t>{1, 0, 3, 4, 0}));
  for (int b = 542; b < 600; ++b) ASSERT_EQ(probe[b], 0xAA) << "byte " << b;

  FreeFont(font);
  EXPECT_EQ(machine.HeapInUse(), 0u);
}

// Packed values at widths that divide 8 and widths that make values straddle
// two bytes. Height 1 and colour base 0 make every ink pixel's colour its
// value, so the bit reader shows through unchanged.
TEST(LoadFont, ReadsValuesLeastSignificantBitFirstAtEveryWidth) {
  struct Case {
    uint8_t bitsPerPixel;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> values;
  };
  const Case cases[] = {
      // 0xC5 = 110 00 101: 5, 0, then bits 6-7 (1, 1) and bit 0 of 0x01.
      {3, {0xC5, 0x01}, {5, 0, 7, 0}},
      // 0xE4 = 11 10 01 00.
      {2, {0xE4}, {0, 1, 2, 3}},
      // Nibbles, low one first.
      {4, {0x21, 0x43}, {1, 2, 3, 4}},
      // 17 = 10001, 3 = 00011, 30 = 11110 laid end to end from bit 0:
      // 0x71 = 0111 0001 holds 17 and the low 3 bits of 3; 0x78 the rest.
      {5, {0x71, 0x78}, {17, 3, 30}},
      // 7 bits: 127 is bits 0-6; the second value is bit 7 of the first
      // byte (1) and six 0 bits; 64 is bit 6 of the third, stream bit 20.
      {7, {0xFF, 0x00, 0x10}, {127, 1, 64}},
      // Whole bytes.
      {8, {0x00, 0xFE, 0x01}, {0, 254, 1}},
  };
  for (const Case& c : cases) {
    pc::TestMachine machine;
    const auto count = static_cast<uint32_t>(c.values.size());
    const auto resource = MakeResource(1, count, c.bitsPerPixel, c.packed);
    Font* font = nullptr;
    LoadFont(resource.data(), font, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(PixelsOf(font, static_cast<int>(count)), c.values)
        << int{c.bitsPerPixel} << " bits per pixel";
    FreeFont(font);
  }
}

// The colour of one ink pixel: (colorBase + value + i mod height) mod 256,
// and 0 when that sum wraps to exactly 0. All other pixels stay background.
TEST(LoadFont, InkColourIsBasePlusValuePlusRowInEightBits) {
  struct Case {
    uint8_t colorBase;
    uint8_t bitsPerPixel;
    uint8_t height;
    uint16_t index;
    uint8_t value;
    uint8_t color;
  };
  const Case cases[] = {
      {0, 1, 16, 0, 1, 1},           // base 0: ink stays non-zero
      {250, 1, 16, 10, 1, 5},        // 250 + 1 + 10 = 261 -> 5
      {255, 1, 16, 0, 1, 0},         // 255 + 1 + 0 = 256 -> 0: background
      {255, 1, 16, 1, 1, 1},         // 255 + 1 + 1 = 257 -> 1
      {0, 1, 16, 19, 1, 4},          // column 1, row 3: 0 + 1 + 3
      {200, 1, 16, 15, 1, 216},      // ScrollFont's bottom row
      {100, 1, 32, 31, 1, 132},      // LogoFont's bottom row
      {255, 8, 200, 199, 255, 197},  // 255 + 255 + 199 = 709 -> 197
      {6, 4, 3, 5, 9, 17},           // 6 + 9 + (5 mod 3 = 2)
  };
  for (const Case& c : cases) {
    pc::TestMachine machine;
    const uint16_t count = static_cast<uint16_t>(c.index + 1);
    std::vector<uint8_t> packed((count * c.bitsPerPixel + 7) / 8, 0);
    for (int b = 0; b < c.bitsPerPixel; ++b) {
      if ((c.value >> b & 1) == 0) continue;
      const int bit = c.index * c.bitsPerPixel + b;
      packed[bit / 8] = static_cast<uint8_t>(packed[bit / 8] | 1 << (bit % 8));
    }
    const auto resource = MakeResource(c.height, count, c.bitsPerPixel, packed);
    Font* font = nullptr;
    LoadFont(resource.data(), font, c.colorBase);
    ASSERT_NE(font, nullptr);
    std::vector<uint8_t> expected(count, 0);
    expected[c.index] = c.color;
    EXPECT_EQ(PixelsOf(font, count), expected)
        << "base " << int{c.colorBase} << ", pixel " << c.index;
    FreeFont(font);
  }
}

// The header is copied as it stands, including bytes nothing reads, and only
// the low 16 bits of pixelCount size the block; FreeFont takes that size back
// from the font's own header.
TEST(LoadFont, CopiesTheHeaderAndSizesTheBlockFromLow16BitsOfPixelCount) {
  pc::TestMachine machine;
  // pixelCount 0x00030008: 8 pixels, 8 + 537 = 545 bytes.
  auto resource = MakeResource(4, 0x00030008, 1, {0x81});
  for (int b = 1; b < FontHeightOffset; ++b)
    resource[b] = static_cast<uint8_t>(7 * b + 3);
  for (int b = FontGlyphsOffset; b < FontPixelCountOffset; ++b)
    resource[b] = static_cast<uint8_t>(b * 13);
  resource[533] = 0x5A;
  resource[535] = 0xA5;
  resource[536] = 0x3C;

  Font* first = nullptr;
  LoadFont(resource.data(), first, 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(machine.HeapInUse(), 545u);
  EXPECT_EQ(std::memcmp(first, resource.data(), FontHeaderSize), 0);
  // Pixel 0 is row 0 and pixel 7 is row 3 of the second column.
  EXPECT_EQ(PixelsOf(first, 8),
            (std::vector<uint8_t>{11, 0, 0, 0, 0, 0, 0, 14}));

  // A second font beside it; each FreeFont gives back exactly its own size.
  const auto small = MakeResource(8, 5, 1, {0x1F});
  Font* second = nullptr;
  LoadFont(small.data(), second, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(machine.HeapInUse(), 545u + 542u);
  FreeFont(first);
  EXPECT_EQ(machine.HeapInUse(), 542u);
  FreeFont(second);
  EXPECT_EQ(machine.HeapInUse(), 0u);
}

TEST(LoadFont, HeapWithoutRoomLeavesDestinationNull) {
  pc::Options options;
  options.heapBytes = 541;
  pc::TestMachine machine(options);
  const auto resource = MakeResource(8, 5, 1, {0xFF});
  uint8_t earlier = 0;
  Font* font = &earlier;  // overwritten, not released
  LoadFont(resource.data(), font, 0);
  EXPECT_EQ(font, nullptr);
  EXPECT_EQ(machine.HeapInUse(), 0u);
  EXPECT_EQ(earlier, 0);
  // The whole heap is still free.
  uint8_t* block = HeapAlloc(541);
  EXPECT_NE(block, nullptr);
  HeapFree(block, 541);
}

}  // namespace
