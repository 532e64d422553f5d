// morv-intro-capture --dump-resources: the built-in fonts, scripts and palette
// written out exactly as the program stores them, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "glyphs/resources/resources.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"
#include "vga/palette.h"

namespace {

TEST(DumpResources, SevenFilesAsStored) {
  ScratchDir dir;
  const std::string out = dir / "nested/dump";
  const child::Ended done = Capture({"--dump-resources", out});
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
  EXPECT_EQ(Names(out).size(), 7u);
  for (const Expected& file : files) {
    const std::string bytes = ReadFile(out + "/" + file.name);
    ASSERT_EQ(bytes.size(), file.size) << file.name;
    EXPECT_EQ(bytes,
              std::string(reinterpret_cast<const char*>(file.bytes), file.size))
        << file.name;
  }
}

}  // namespace
