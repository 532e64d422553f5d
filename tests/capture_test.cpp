// intro-capture as a tool: frames.tsv, the forms of its options, the
// resource dump, the retrace limit and determinism. Run as a child process,
// except for the frames.tsv line, which is checked on a hand-built picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "capture/frames.h"
#include "capture/launch.h"
#include "capture_child.h"
#include "glyphs/resources/resources.h"
#include "vga/palette.h"

namespace {

namespace fs = std::filesystem;
using capture::ReadFileBytes;
using capture::ScratchDir;

// frames.tsv split into lines and tab-separated fields, header included.
std::vector<std::vector<std::string>> ReadTable(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  const std::string text = ReadFileBytes(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    size_t field = at;
    while (true) {
      const size_t tab = text.find('\t', field);
      if (tab == std::string::npos || tab > end) {
        fields.push_back(text.substr(field, end - field));
        break;
      }
      fields.push_back(text.substr(field, tab - field));
      field = tab + 1;
    }
    rows.push_back(fields);
    at = end + 1;
  }
  return rows;
}

std::string Hex8(uLong crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

std::string CrcHex(const uint8_t* bytes, size_t count) {
  return Hex8(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(count)));
}

// ------------------------------------------------------------- frames.tsv

TEST(FrameLine, CrcIsZlibCrc32) {
  const char* check = "123456789";
  EXPECT_EQ(capture::Crc32(reinterpret_cast<const uint8_t*>(check), 9),
            0xCBF43926u);
}

// The writer goes on from the running CRC before a picture's first change;
// every picture must still get the CRC of all its bytes, gathered by the
// layout rule, whichever page it is on, changed anywhere or not at all.
TEST(FrameLine, CachedCrcsEqualTheWholePicturesCrc) {
  std::vector<uint32_t> vram(65536);
  std::vector<uint8_t> dac(768), gathered(64000);
  capture::PictureCrcCache cache;
  std::mt19937 random(1994);
  const uint16_t starts[] = {0, 16128, 0, 65456, 16128, 32256, 48384};
  for (uint64_t step = 0; step < 70; ++step) {
    const uint16_t start = starts[step % 7];
    for (uint32_t k = 0; k < step % 4; ++k) {
      vram[static_cast<uint16_t>(start + random() % 16000)] = random();
    }
    const pc::RetraceSample sample{step, start, vram.data(), dac.data(), 0};
    pc::GatherPicture(vram.data(), start, gathered.data());
    ASSERT_EQ(cache.Crc(sample), capture::Crc32(gathered.data(), 64000))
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
      const pc::RetraceSample sample{0, start, vram.data(), dac.data(), 0};
      pc::GatherPicture(vram.data(), start, gathered.data());
      ASSERT_EQ(cache.Crc(sample), capture::Crc32(gathered.data(), 64000))
          << "start " << start << ", lines " << run.from << " to " << run.to;
    }
  }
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
  pc::RetraceSample sample{41, start, vram.data(), dac.data(), 123456};
  EXPECT_EQ(capture::FrameLines(false).Line(sample),
            "41\t61440\t" + CrcHex(expected.data(), 64000) + "\t" +
                CrcHex(dac.data(), 768));
  EXPECT_EQ(capture::FrameLines(true).Line(sample),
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
    pc::RetraceSample sample{0, 0, vram.data(), dac.data(), 0};
    const std::string line = capture::FrameLines(false).Line(sample);
    const std::string field = line.substr(line.rfind('\t') + 1);
    EXPECT_EQ(field.size(), 8u);
    EXPECT_EQ(field[0], '0');
  }
  EXPECT_EQ(found, 3);
}

// The DAC the tool reports: the built-in palette from the first retrace on,
// and at the end the fade, one pass a retrace, each taking 1 from every
// component that is not 0 yet; the 48 passes of the built-in palette (its
// largest component is 47) are the last 48 retraces of the planar mode.
TEST(FramesFile, LayoutAndDacFromTheFirstRetraceToTheFade) {
  ScratchDir dir;
  const capture::Finished done =
      Capture({"--key-at", "300", "--out", dir / "a/b"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const auto rows = ReadTable(dir / "a/b/frames.tsv");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"retrace", "start", "pixels", "dac"}));
  const size_t count = rows.size() - 1;
  ASSERT_GE(count, 48u);

  const std::regex hex("[0-9a-f]{8}");
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 4u) << "line " << i;
    EXPECT_EQ(row[0], std::to_string(i - 1));
    // Only PageA (0) and PageB (0x3F00) are ever shown.
    EXPECT_TRUE(row[1] == "0" || row[1] == "16128") << row[1];
    EXPECT_TRUE(std::regex_match(row[2], hex)) << row[2];
    EXPECT_TRUE(std::regex_match(row[3], hex)) << row[3];
  }

  const std::string builtIn = CrcHex(BuiltInPalette, PaletteBytes);
  for (size_t i = 1; i <= count - 48; ++i)
    EXPECT_EQ(rows[i][3], builtIn) << "retrace " << i - 1;
  for (int pass = 1; pass <= 48; ++pass) {
    uint8_t faded[PaletteBytes];
    for (int c = 0; c < PaletteBytes; ++c)
      faded[c] = static_cast<uint8_t>(
          BuiltInPalette[c] > pass ? BuiltInPalette[c] - pass : 0);
    EXPECT_EQ(rows[count - 48 + pass][3], CrcHex(faded, PaletteBytes))
        << "fade pass " << pass;
  }
}

TEST(FramesFile, SameOptionsSameBytes) {
  ScratchDir dir;
  const std::vector<std::string> common = {"--key-at", "300:13",       "--cpu",
                                           "286",      "--type-ahead", "89"};
  std::vector<std::string> first = common, second = common;
  first.insert(first.end(), {"--out", dir / "1"});
  second.insert(second.end(), {"--out=" + dir / "2"});
  const capture::Finished a = Capture(first);
  const capture::Finished b = Capture(second);
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  const std::string tableA = ReadFileBytes(dir / "1/frames.tsv");
  EXPECT_GT(tableA.size(), 100u);
  EXPECT_EQ(tableA, ReadFileBytes(dir / "2/frames.tsv"));
}

// The limit ends the run after exactly that many retraces of the planar
// mode, with exit code 3 and a word on standard error; the intro has written
// nothing by then. A limit the run never reaches changes nothing.
TEST(FramesFile, RetraceLimit) {
  for (const int limit : {1, 20}) {
    ScratchDir dir;
    const capture::Finished done =
        Capture({"--max-retraces", std::to_string(limit), "--out", dir.path()});
    EXPECT_EQ(done.exitCode, 3);
    EXPECT_TRUE(done.err.starts_with("intro-capture: ")) << done.err;
    EXPECT_EQ(done.out, "");
    const auto rows = ReadTable(dir / "frames.tsv");
    EXPECT_EQ(rows.size(), static_cast<size_t>(limit) + 1);
    EXPECT_EQ(rows.back()[0], std::to_string(limit - 1));
  }
  ScratchDir dir;
  const capture::Finished limited = Capture(
      {"--max-retraces", "100000", "--key-at", "300", "--out", dir / "x"});
  const capture::Finished free =
      Capture({"--key-at", "300", "--out", dir / "y"});
  EXPECT_EQ(limited.exitCode, 0) << limited.err;
  EXPECT_EQ(limited.out, free.out);
  EXPECT_EQ(ReadFileBytes(dir / "x/frames.tsv"),
            ReadFileBytes(dir / "y/frames.tsv"));
}

// A key at retrace 300 ends the scroller within its next frame (26 ms, less
// than two retraces), and the fade takes 48 more: the run cannot go on
// much past that.
TEST(FramesFile, ScheduledKeyEndsTheRun) {
  ScratchDir dir;
  const capture::Finished done =
      Capture({"--key-at", "300:27", "--out", dir.path()});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_LE(ReadTable(dir / "frames.tsv").size() - 1, 300u + 2 + 48);
}

// On the wall clock the table gets the microseconds of each retrace start,
// counted from the mode set, in order.
TEST(FramesFile, RealtimeColumn) {
  ScratchDir dir;
  const capture::Finished done =
      Capture({"--realtime", "--max-retraces", "5", "--out", dir.path()});
  EXPECT_EQ(done.exitCode, 3);
  const auto rows = ReadTable(dir / "frames.tsv");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"retrace", "start", "pixels",
                                               "dac", "us"}));
  long long last = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    const long long us = std::stoll(rows[i][4]);
    EXPECT_GE(us, last);
    last = us;
  }
}

// --------------------------------------------------------------- options

// The forms of a value that are accepted, seen through the intro's answer:
// the first allocation (7,040 bytes) fails in a heap of 7,000 bytes.
TEST(Options, AcceptedForms) {
  const std::vector<std::vector<std::string>> noMemory = {
      {"--heap", "7000"},
      {"--heap=7000"},
      {"--heap", "0007000"},
      {"--heap", "196608", "--heap", "7000"},
  };
  for (const auto& args : noMemory) {
    const capture::Finished done = Capture(args);
    EXPECT_EQ(done.exitCode, 2) << args[0];
    EXPECT_EQ(done.out, "Out of memory...\r\n");
  }
  const capture::Finished refused =
      Capture({"--cpu=286", "--type-ahead=78", "--display=color"});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  const capture::Finished largest =
      Capture({"--heap", "16777216", "--key-at=300:0", "--cpu", "8086",
               "--type-ahead", "255", "--type-ahead", "89"});
  EXPECT_EQ(largest.exitCode, 0) << largest.err;
}

TEST(Options, HelpAndVersion) {
  const capture::Finished help = Capture({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: intro-capture")) << help.out;
  for (const char* option :
       {"--out", "--key-at", "--type-ahead", "--max-retraces", "--cpu",
        "--display", "--heap", "--realtime", "--dump-resources", "--help",
        "--version", "16777216", "-h, --help", " 74 ", "128 + N"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  // The version is the project's, as the build declares it.
  const std::string cmake = ReadFileBytes(SOURCE_DIR "/CMakeLists.txt");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      cmake, match, std::regex(R"(project\([A-Za-z_]+ VERSION ([0-9.]+))")));
  const capture::Finished version = Capture({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "intro-capture " + match[1].str() + "\n");
}

// ------------------------------------------------------ --dump-resources

TEST(DumpResources, SevenFilesAsStored) {
  ScratchDir dir;
  const std::string out = dir / "nested/dump";
  const capture::Finished done = Capture({"--dump-resources", out});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.out, "");  // the intro did not run
  struct Expected {
    const char* name;
    size_t size;
    const uint8_t* bytes;
  };
  const Expected files[] = {
      {"LogoFont.fnt", 1357, LogoFont},
      {"SmallFont.fnt", 580, SmallFont},
      {"ScrollFont.fnt", 1631, ScrollFont},
      {"LogoScript.bin", 13, LogoScript},
      {"BackdropScript.bin", 13, BackdropScript},
      {"ScrollScript.bin", 439, ScrollScript},
      {"BuiltInPalette.pal", 768, BuiltInPalette},
  };
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 7u);
  for (const Expected& file : files) {
    const std::string bytes = ReadFileBytes(out + "/" + file.name);
    ASSERT_EQ(bytes.size(), file.size) << file.name;
    EXPECT_EQ(bytes,
              std::string(reinterpret_cast<const char*>(file.bytes), file.size))
        << file.name;
  }
}

}  // namespace
