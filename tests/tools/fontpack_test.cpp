// The font packer: the bytes fontpack writes for a small hand-worked font,
// and the faults it refuses with file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// What a case judges a run by; standard output is left out because Pack itself expects it to be
// empty.
struct PackRun {
  int exitCode;
  std::string messages;  // what fontpack wrote to standard error
};

// Runs fontpack on art files in `dir` (written from `arts`, name -> text).
PackRun Pack(const fs::path& dir,
             const std::vector<std::pair<std::string, std::string>>& arts) {
  child::Command command;
  // The output path comes first, then the art files in the order of `arts`, so a case decides
  // which font is read as the later one.
  command.argv = {FONTPACK_PATH, (dir / "out.cpp").string()};
  for (const auto& [name, text] : arts) {
    std::ofstream(dir / name) << text;
    command.argv.push_back((dir / name).string());
  }
  const child::Ended ran = child::Run(command);
  EXPECT_EQ(ran.out, "");
  return {ran.exitCode, ran.err};
}

// The initializer bytes of array `name` in a generated source file.
std::vector<int> ArrayBytes(const fs::path& file, const std::string& name) {
  const std::string source = ReadFile(file.string());
  std::vector<int> bytes;
  // The "[" ends the name, so looking for Tiny does not stop at an array whose name merely starts
  // with Tiny. An array that is not found gives an empty vector, which the caller's size check
  // reports.
  const size_t at = source.find("const FontResource " + name + "[");
  if (at == std::string::npos) return bytes;
  size_t pos = source.find('{', at) + 1;
  const size_t end = source.find('}', pos);
  // Only two-digit hex literals before the first closing brace count: "0x65" gives 101, and the
  // search goes on four characters later. The check against `end` keeps a literal from a following
  // array out.
  while (pos < end) {
    const size_t hex = source.find("0x", pos);
    if (hex == std::string::npos || hex > end) break;
    bytes.push_back(std::stoi(source.substr(hex + 2, 2), nullptr, 16));
    pos = hex + 4;
  }
  return bytes;
}

TEST(Fontpack, PacksAHandWorkedFont) {
  const ScratchDir scratch;
  const fs::path dir = scratch.path();
  // Height 4. Glyph 0x21, 2 wide: column 0 is 1,0,1,0 and column 1 is
  // 0,1,1,0, so pixels 0..7 are 1,0,1,0,0,1,1,0: byte 0x65. Glyph 0x41, 2
  // wide, starts 4 x 2 = 8 pixels on (offset 545): columns 1,1,1,1 and
  // 0,0,0,1, pixels 8..15 are 1,1,1,1,0,0,0,1: byte 0x8F.
  const PackRun run = Pack(dir, {{"Tiny.txt",
                                  "# a comment\n"
                                  "height 4\n"
                                  "\n"
                                  "glyph 0x21 bang\n"
                                  "#.\n.#\n##\n..\n"
                                  "# another comment\n"
                                  "glyph 0x41 A\n"
                                  "#.\n#.\n#.\n##\n"}});
  ASSERT_EQ(run.exitCode, 0) << run.messages;
  const std::vector<int> bytes = ArrayBytes(dir / "out.cpp", "Tiny");
  // 17 bytes of header, 128 table entries of 4 bytes, 4 bytes of pixel count, 4 more bytes and 2
  // bytes of pixels: 17 + 512 + 4 + 4 + 2 = 539.
  ASSERT_EQ(bytes.size(), 539u);

  std::vector<int> expected(539, 0);
  const char magic[] = "A K-V-D-R FONT!";
  // A length byte and then 15 characters; the literal's terminating zero is not part of the font.
  expected[0] = 15;
  for (int i = 0; i < 15; ++i) expected[1 + i] = magic[i];
  expected[16] = 4;
  // A code without a glyph keeps width 0 and has the offset 0xFFFF. The entry of code 0x21, for
  // example, starts at 17 + 4 x 33 = 149.
  for (int code = 0; code < 128; ++code) {
    expected[17 + 4 * code + 2] = 0xFF;
    expected[17 + 4 * code + 3] = 0xFF;
  }
  // 0x21: width 2, offset 537 = 0x0219; 0x41: width 2, offset 545 = 0x0221.
  const int bang = 17 + 4 * 0x21, a = 17 + 4 * 0x41;
  // Offsets are stored low byte first and count single pixels on from 537, the index of the first
  // pixel byte, although eight pixels share a byte. These lines must follow the loop, which would
  // overwrite them with 0xFF.
  expected[bang] = 2, expected[bang + 2] = 0x19, expected[bang + 3] = 0x02;
  expected[a] = 2, expected[a + 2] = 0x21, expected[a + 3] = 0x02;
  expected[529] = 16;  // pixelCount 16, high bytes 0
  expected[533] = 2, expected[534] = 1, expected[535] = 2, expected[536] = 0;
  // The first pixel is the lowest bit: pixels 0, 2, 5 and 6 are set, and 1 + 4 + 32 + 64 = 0x65.
  expected[537] = 0x65;
  expected[538] = 0x8F;
  EXPECT_EQ(bytes, expected);
}

TEST(Fontpack, RefusesBadArtNamingFileAndLine) {
  struct Case {
    const char* what;
    const char* art;
    const char* where;  // expected "file:line" (or "file:" for the font)
  };
  const Case cases[] = {
      {"ragged row", "height 2\nglyph 0x41 A\n####\n###\n", "Bad.txt:4:"},
      {"too few rows", "height 2\nglyph 0x41 A\n####\nglyph 0x42 B\n##\n##\n",
       "Bad.txt:4:"},
      {"too many rows", "height 2\nglyph 0x41 A\n####\n####\n####\n",
       "Bad.txt:5:"},
      {"art ends early", "height 2\nglyph 0x41 A\n####\n", "Bad.txt:3:"},
      {"foreign character", "height 2\nglyph 0x41 A\n#x##\n####\n",
       "Bad.txt:3:"},
      {"codes out of order",
       "height 2\nglyph 0x42 B\n####\n####\nglyph 0x41 A\n####\n####\n",
       "Bad.txt:5:"},
      {"repeated code",
       "height 2\nglyph 0x41 A\n####\n####\nglyph 0x41 A\n####\n####\n",
       "Bad.txt:5:"},
      {"code 0x80", "height 2\nglyph 0x80 X\n####\n####\n", "Bad.txt:2:"},
      {"wrap code", "height 2\nglyph 0x00 X\n####\n####\n", "Bad.txt:2:"},
      {"spacing code", "height 2\nglyph 0x05 X\n####\n####\n", "Bad.txt:2:"},
      {"stop code", "height 2\nglyph 0x0D X\n####\n####\n", "Bad.txt:2:"},
      {"code not hex", "height 2\nglyph 65 A\n####\n####\n", "Bad.txt:2:"},
      {"glyph before height", "glyph 0x41 A\n####\n####\n", "Bad.txt:1:"},
      {"no height", "# only a comment\n", "Bad.txt:1:"},
      {"height twice", "height 2\nheight 2\n", "Bad.txt:2:"},
      {"height 0", "height 0\n", "Bad.txt:1:"},
      {"unknown line", "height 2\nwidth 4\n", "Bad.txt:2:"},
      {"pixelCount 6", "height 2\nglyph 0x41 A\n###\n###\n", "Bad.txt:"},
  };
  const ScratchDir scratch;
  const fs::path dir = scratch.path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is shared by the cases, so an output left by one would otherwise fail the check
    // in those after it.
    fs::remove(dir / "out.cpp");
    const PackRun run = Pack(dir, {{"Bad.txt", c.art}});
    EXPECT_NE(run.exitCode, 0);
    // Searched for rather than compared, because fontpack is given the full path and the wording
    // of the fault is left open.
    EXPECT_NE(run.messages.find(c.where), std::string::npos) << run.messages;
    EXPECT_FALSE(fs::exists(dir / "out.cpp"));
  }
}

TEST(Fontpack, AFaultInALaterFileStillFailsTheWholeRun) {
  const ScratchDir scratch;
  const fs::path dir = scratch.path();
  const PackRun run =
      Pack(dir, {{"Good.txt", "height 2\nglyph 0x41 A\n####\n####\n"},
                 {"Later.txt", "height 2\nglyph 0x41 A\n####\n"}});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.messages.find("Later.txt:3:"), std::string::npos)
      << run.messages;
  // Not even the good font may be left behind, so a failed run cannot pass for a finished one.
  EXPECT_FALSE(fs::exists(dir / "out.cpp"));
}

}  // namespace
