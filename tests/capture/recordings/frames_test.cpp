// frames.tsv's lines: the line made of a retrace, checked on hand-built
// pictures (the file a run writes: recordings/frames_writer_test.cpp).
#include "capture/recordings/frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "glyphs/resources/resources.h"
#include "tests/support/formats/frames_file.h"
#include "tests/support/machines/layout_rule.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"
#include "vga/palette.h"

namespace {

// A frame gathered from scratch, as the first of a run.
std::unique_ptr<picture::Frame> FirstFrame(const std::vector<uint32_t>& vram,
                                           const std::vector<uint8_t>& dac,
                                           uint16_t start, uint64_t retrace,
                                           int64_t micros) {
  auto frame = std::make_unique<picture::Frame>();
  picture::Gather({vram.data(), start, dac.data(), retrace, micros}, nullptr,
                  picture::AllRows, *frame);
  return frame;
}

// ------------------------------------------------------------ the line

TEST(FrameLine, CrcIsZlibCrc32) {
  const char* check = "123456789";
  EXPECT_EQ(capture::Crc32(reinterpret_cast<const uint8_t*>(check), 9),
            0xCBF43926u);
}

// The writer goes on from the running CRC before a frame's first change;
// every picture must still get the CRC of all its bytes, gathered by the
// layout rule, whichever page it is on, changed anywhere or not at all.
// The frames are gathered in place, one after the other, as a run does.
TEST(FrameLine, CachedCrcsEqualTheWholePicturesCrc) {
  std::vector<uint32_t> vram(65536);
  std::vector<uint8_t> dac(768);
  capture::PictureCrcCache cache;
  const auto frame = std::make_unique<picture::Frame>();
  bool gathered = false;
  const auto gather = [&](uint16_t start) {
    picture::Gather({vram.data(), start, dac.data(), 0, 0},
                    gathered ? frame.get() : nullptr, {}, *frame);
    gathered = true;
    return cache.Crc(*frame);
  };
  std::mt19937 random(1994);
  const uint16_t starts[] = {0, 16128, 0, 65456, 16128, 32256, 48384};
  for (uint64_t step = 0; step < 70; ++step) {
    const uint16_t start = starts[step % 7];
    for (uint32_t k = 0; k < step % 4; ++k) {
      vram[static_cast<uint16_t>(start + random() % 16000)] = random();
    }
    ASSERT_EQ(gather(start),
              capture::Crc32(ByTheRule(vram, start).data(), 64000))
        << "step " << step;
  }
  // Changes to runs of lines on one page, as the scroller makes them: the
  // same band again, inside it, below it into the last line, the whole
  // picture, the top line only and then lines below the top, none at all,
  // and two far apart.
  const struct {
    int from, to;
  } runs[] = {{135, 194}, {135, 194}, {140, 150}, {199, 199},
              {190, 199}, {0, 199},   {0, 0},     {30, 100},
              {-1, -1},   {100, 100}, {60, 180}};
  for (const uint16_t start : {uint16_t{16128}, uint16_t{65456}}) {
    for (const auto& run : runs) {
      for (int y = run.from; y >= 0 && y <= run.to; ++y) {
        vram[static_cast<uint16_t>(start + 80 * y + random() % 80)] ^= 1;
      }
      if (run.from == 100) vram[static_cast<uint16_t>(start + 80 * 199)] ^= 2;
      ASSERT_EQ(gather(start),
                capture::Crc32(ByTheRule(vram, start).data(), 64000))
          << "start " << start << ", lines " << run.from << " to " << run.to;
    }
  }
}

// The DAC's CRC follows the frames whose DAC changed, and only those: a DAC
// that changed under the same pixels, pixels that changed under the same
// DAC, a retrace that changed nothing, a DAC changed back.
TEST(FrameLine, DacCrcFollowsEveryChangeOfTheDac) {
  std::vector<uint32_t> vram(65536, 0x01020304);
  std::vector<uint8_t> dac(768, 7);
  capture::FrameLines lines(false);
  const auto frame = std::make_unique<picture::Frame>();
  bool gathered = false;
  const auto line = [&](uint64_t retrace) {
    picture::Gather({vram.data(), 0, dac.data(), retrace, 0},
                    gathered ? frame.get() : nullptr, {}, *frame);
    gathered = true;
    return lines.Line(*frame);
  };
  const auto expected = [&](uint64_t retrace) {
    return std::to_string(retrace) + "\t0\t" +
           CrcHex(ByTheRule(vram, 0).data(), 64000) + "\t" +
           CrcHex(dac.data(), 768);
  };
  EXPECT_EQ(line(0), expected(0));
  dac[100] = 9;
  EXPECT_EQ(line(1), expected(1));
  vram[500] = 0;
  EXPECT_EQ(line(2), expected(2));
  EXPECT_EQ(line(3), expected(3));
  dac[100] = 7;
  EXPECT_EQ(line(4), expected(4));
}

// Pixel (x, y) is plane x mod 4 at byte (start + 80 y + x div 4) mod 65536,
// row-major: built here from that rule on memory where every plane byte
// differs, with a start address near the top so the picture wraps.
TEST(FrameLine, FieldsOfAHandBuiltPicture) {
  std::vector<uint32_t> vram(65536);
  for (uint32_t a = 0; a < 65536; ++a) {
    uint32_t word = 0;
    for (uint32_t p = 0; p < 4; ++p)
      word |= ((a * 7 + p * 61 + (a >> 8) * 3) & 0xFF) << (8 * p);
    vram[a] = word;
  }
  std::vector<uint8_t> dac(768);
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>((i * 5) % 64);
  const uint16_t start = 0xF000;
  std::vector<uint8_t> expected(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t a = (start + 80u * y + x / 4u) % 65536u;
      expected[y * 320 + x] = static_cast<uint8_t>(vram[a] >> (8 * (x % 4)));
    }
  }
  const auto frame = FirstFrame(vram, dac, start, 41, 123456);
  EXPECT_EQ(capture::FrameLines(false).Line(*frame),
            "41\t61440\t" + CrcHex(expected.data(), 64000) + "\t" +
                CrcHex(dac.data(), 768));
  EXPECT_EQ(capture::FrameLines(true).Line(*frame),
            "41\t61440\t" + CrcHex(expected.data(), 64000) + "\t" +
                CrcHex(dac.data(), 768) + "\t123456");
}

// A CRC with leading zero digits still takes 8 lower-case hex digits.
TEST(FrameLine, CrcKeepsLeadingZeros) {
  std::vector<uint32_t> vram(65536, 0);
  std::vector<uint8_t> dac(768, 0);
  int found = 0;
  for (int k = 0; k < 4096 && found < 3; ++k) {
    dac[0] = static_cast<uint8_t>(k);
    dac[1] = static_cast<uint8_t>(k >> 8);
    if (capture::Crc32(dac.data(), 768) >= 0x10000000u) continue;
    ++found;
    const std::string line =
        capture::FrameLines(false).Line(*FirstFrame(vram, dac, 0, 0, 0));
    const std::string field = line.substr(line.rfind('\t') + 1);
    EXPECT_EQ(field.size(), 8u);
    EXPECT_EQ(field[0], '0');
  }
  EXPECT_EQ(found, 3);
}

}  // namespace
