// Whole runs of the intro through morv-intro-capture, read back from
// frames.tsv: the zoom, the scroller and the fade as the display saw them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"

namespace {

struct WholeRun {
  int exitCode;
  std::string output;
  std::vector<FrameRow> lines;
};

// morv-intro-capture with `options` and --out, and the frames.tsv it wrote.
WholeRun RunWhole(std::vector<std::string> options) {
  ScratchDir dir;
  options.insert(options.end(), {"--out", dir.path()});
  const child::Ended done = Capture(options);
  return {done.exitCode, done.out, ReadRows(dir / "frames.tsv")};
}

bool EndsWithClosingText(const std::string& output) {
  return output.size() > 20 &&
         output.compare(output.size() - 4, 4, "\r\n\r\n") == 0 &&
         output.find("please contact me:") != std::string::npos;
}

TEST(WholeRun, ZoomScrollerAndFadeEachTakeTheirRetraces) {
  const WholeRun run = RunWhole({"--key-at", "3000"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWithClosingText(run.output));
  const auto& l = run.lines;
  ASSERT_GT(l.size(), 3000u);
  for (size_t k = 0; k < l.size(); ++k) ASSERT_EQ(l[k].retrace, k);

  // Retrace 0 shows the backdrop, 1 the first flip of PageA; 2 to 150 show
  // zoom frames 0 to 148, each for exactly one retrace, the pages taking
  // turns. Phase comes round every 64 frames, and so does the picture.
  EXPECT_EQ(l[1].pixels, l[0].pixels);
  for (size_t k = 2; k <= 150; ++k) {
    EXPECT_EQ(l[k].start, k % 2 == 0 ? 16128u : 0u) << "retrace " << k;
    EXPECT_NE(l[k].pixels, l[k - 1].pixels) << "retrace " << k;
    if (k + 64 <= 150) {
      EXPECT_EQ(l[k].pixels, l[k + 64].pixels) << "retrace " << k;
    }
    if (k + 32 <= 150) {
      EXPECT_NE(l[k].pixels, l[k + 32].pixels) << "retrace " << k;
    }
  }
  // The bake shows frame 150 at once, on the page being shown.
  EXPECT_EQ(l[151].start, 0u);
  EXPECT_NE(l[151].pixels, l[150].pixels);

  // The fade: the last 48 retraces, one pass each; the DAC is black from the
  // 47th upload on, and the picture stays.
  const size_t fade = l.size() - 48;
  const std::string black = CrcHex(std::vector<uint8_t>(768, 0));
  std::set<std::string> passes;
  for (size_t k = fade; k < l.size(); ++k) {
    EXPECT_EQ(l[k].start, l[fade].start);
    EXPECT_EQ(l[k].pixels, l[fade].pixels);
    if (k < l.size() - 1) {
      EXPECT_TRUE(passes.insert(l[k].dac).second) << "retrace " << k;
    }
  }
  EXPECT_NE(l[fade].dac, l[fade - 1].dac);
  EXPECT_EQ(l[l.size() - 2].dac, black);
  EXPECT_EQ(l[l.size() - 1].dac, black);
  EXPECT_NE(l[l.size() - 3].dac, black);

  // The scroller: a new picture at each flip, shown for one or two retraces
  // (frames are 26 ms, retraces 14.27 ms apart); the palette stays.
  size_t run_length = 1;
  for (size_t k = 153; k < fade; ++k) {
    EXPECT_EQ(l[k].dac, l[152].dac);
    const bool same =
        l[k].start == l[k - 1].start && l[k].pixels == l[k - 1].pixels;
    run_length = same ? run_length + 1 : 1;
    EXPECT_LE(run_length, 2u) << "retrace " << k;
  }
  // The key arrived at retrace 3000; the frame that saw it ended soon after.
  EXPECT_GE(fade, 3000u);
  EXPECT_LE(fade, 3003u);
}

TEST(WholeRun, WithAHeapTooSmallForAnyFontItRunsToTheEndInBlack) {
  // Both buffers fit 12,160 bytes exactly; no font ever does.
  const WholeRun run = RunWhole({"--heap", "12160", "--key-at", "400"});
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(EndsWithClosingText(run.output));
  const std::string blank = CrcHex(std::vector<uint8_t>(64000, 0));
  ASSERT_GT(run.lines.size(), 400u);
  for (const FrameRow& line : run.lines) ASSERT_EQ(line.pixels, blank);
}

}  // namespace
