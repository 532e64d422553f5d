// frames.tsv as a run of morv-intro-capture writes it: its layout, the DAC
// from the first retrace to the fade, the retrace limit, a key that ends
// the run, the wall clock's column and determinism.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"
#include "vga/palette.h"

namespace {

// ------------------------------------------------------------ the file

// The DAC the tool reports: the built-in palette from the first retrace on,
// and at the end the fade, one pass a retrace, each taking 1 from every
// component that is not 0 yet; the 48 passes of the built-in palette (its
// largest component is 47) are the last 48 retraces of the planar mode.
TEST(FramesFile, LayoutAndDacFromTheFirstRetraceToTheFade) {
  ScratchDir dir;
  const child::Ended done = Capture({"--key-at", "300", "--out", dir / "a/b"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const FramesTable table = ReadFrames(dir / "a/b/frames.tsv");
  ASSERT_TRUE(table.ok);
  EXPECT_FALSE(table.realtime);
  const std::vector<FrameRow>& rows = table.rows;
  const size_t count = rows.size();
  ASSERT_GE(count, 48u);
  // Only PageA (0) and PageB (0x3F00) are ever shown.
  for (const FrameRow& row : rows)
    EXPECT_TRUE(row.start == 0 || row.start == 16128) << row.start;

  const std::string builtIn = CrcHex(BuiltInPalette, PaletteBytes);
  for (size_t i = 0; i < count - 48; ++i)
    EXPECT_EQ(rows[i].dac, builtIn) << "retrace " << i;
  for (int pass = 1; pass <= 48; ++pass) {
    uint8_t faded[PaletteBytes];
    for (int c = 0; c < PaletteBytes; ++c)
      faded[c] = static_cast<uint8_t>(
          BuiltInPalette[c] > pass ? BuiltInPalette[c] - pass : 0);
    EXPECT_EQ(rows[count - 49 + pass].dac, CrcHex(faded, PaletteBytes))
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
  const child::Ended a = Capture(first);
  const child::Ended b = Capture(second);
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  const std::string tableA = ReadFile(dir / "1/frames.tsv");
  EXPECT_GT(tableA.size(), 100u);
  EXPECT_EQ(tableA, ReadFile(dir / "2/frames.tsv"));
}

// The limit ends the run after exactly that many retraces of the planar
// mode, with exit code 3 and a word on standard error; the intro has written
// nothing by then. A limit the run never reaches changes nothing.
TEST(FramesFile, RetraceLimit) {
  for (const int limit : {1, 20}) {
    ScratchDir dir;
    const child::Ended done =
        Capture({"--max-retraces", std::to_string(limit), "--out", dir.path()});
    EXPECT_EQ(done.exitCode, 3);
    EXPECT_TRUE(done.err.starts_with("morv-intro-capture: ")) << done.err;
    EXPECT_EQ(done.out, "");
    const FramesTable table = ReadFrames(dir / "frames.tsv");
    EXPECT_TRUE(table.ok);
    EXPECT_EQ(table.rows.size(), static_cast<size_t>(limit));
  }
  ScratchDir dir;
  const child::Ended limited = Capture(
      {"--max-retraces", "100000", "--key-at", "300", "--out", dir / "x"});
  const child::Ended free = Capture({"--key-at", "300", "--out", dir / "y"});
  EXPECT_EQ(limited.exitCode, 0) << limited.err;
  EXPECT_EQ(limited.out, free.out);
  EXPECT_EQ(ReadFile(dir / "x/frames.tsv"), ReadFile(dir / "y/frames.tsv"));
}

// A key at retrace 300 ends the scroller within its next frame (26 ms, less
// than two retraces), and the fade takes 48 more: the run cannot go on
// much past that.
TEST(FramesFile, ScheduledKeyEndsTheRun) {
  ScratchDir dir;
  const child::Ended done =
      Capture({"--key-at", "300:27", "--out", dir.path()});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  const FramesTable table = ReadFrames(dir / "frames.tsv");
  EXPECT_TRUE(table.ok);
  EXPECT_LE(table.rows.size(), 300u + 2 + 48);
}

// On the wall clock the table gets the microseconds of each retrace start,
// counted from the mode set, in order.
TEST(FramesFile, RealtimeColumn) {
  ScratchDir dir;
  const child::Ended done =
      Capture({"--realtime", "--max-retraces", "5", "--out", dir.path()});
  EXPECT_EQ(done.exitCode, 3);
  const FramesTable table = ReadFrames(dir / "frames.tsv");
  ASSERT_TRUE(table.ok);
  EXPECT_TRUE(table.realtime);
  ASSERT_EQ(table.rows.size(), 5u);
  int64_t last = 0;
  for (const FrameRow& row : table.rows) {
    EXPECT_GE(row.us, last);
    last = row.us;
  }
}

}  // namespace
