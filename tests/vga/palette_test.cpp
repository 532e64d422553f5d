// The palette on the emulated VGA: DAC upload and read-back, the built-in
// colours, and the fade to black counted in passes, one a frame.

#include "vga/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pacing/keyboard.h"
#include "tests/support/machines/test_machine.h"
#include "vga/pages.h"

namespace {

using Entry = std::array<int, 3>;

Entry DacEntry(const uint8_t* dac, int e) {
  return {dac[3 * e], dac[3 * e + 1], dac[3 * e + 2]};
}

// 10,000 microseconds of 25.175 MHz dot clocks: shorter than a frame, so a
// fade pass that starts at a retrace start ends at the next one.
constexpr uint64_t StepDots = 251750;
static_assert(StepDots < pc::FrameDots);

TEST(Dac, SetAndGetPaletteRoundTrip) {
  pc::TestMachine machine;
  Palette data;
  for (int i = 0; i < PaletteBytes; i++) data[i] = (i * 7 + i / 3) % 64;
  SetPalette(0, 256, data);
  EXPECT_TRUE(std::equal(data, data + PaletteBytes, machine.Dac()));
  Palette back = {};
  GetPalette(0, 256, back);
  EXPECT_TRUE(std::equal(data, data + PaletteBytes, back));

  // Partial runs start at entry first, in the DAC and in the data alike.
  const uint8_t three[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  SetPalette(10, 3, three);
  for (int i = 0; i < PaletteBytes; i++) {
    const bool inRun = i >= 30 && i < 39;
    EXPECT_EQ(machine.Dac()[i], inRun ? three[i - 30] : data[i]) << i;
  }
  uint8_t six[18] = {};
  GetPalette(250, 6, six);
  EXPECT_TRUE(std::equal(six, six + 18, data + 750));
}

// Entries of the built-in palette, as its tables give them.
struct BuiltInEntry {
  int entry;
  Entry rgb;
};

const BuiltInEntry BuiltInEntries[] = {
    {0, {0, 0, 0}},      {1, {12, 12, 12}},   {2, {14, 14, 14}},
    {3, {16, 16, 16}},   {4, {18, 18, 18}},   {5, {16, 16, 16}},
    {6, {14, 14, 14}},   {7, {12, 12, 12}},   {8, {10, 10, 10}},
    {9, {0, 0, 0}},      {100, {0, 0, 0}},    {101, {32, 41, 0}},
    {116, {32, 26, 0}},  {132, {32, 10, 0}},  {133, {0, 0, 0}},
    {200, {0, 0, 0}},    {201, {12, 12, 22}}, {202, {15, 15, 25}},
    {203, {18, 18, 28}}, {204, {21, 21, 31}}, {205, {24, 24, 34}},
    {206, {28, 28, 38}}, {207, {31, 31, 41}}, {208, {34, 34, 44}},
    {209, {37, 37, 47}}, {210, {37, 37, 47}}, {211, {34, 34, 44}},
    {212, {31, 31, 41}}, {213, {28, 28, 38}}, {214, {24, 24, 34}},
    {215, {21, 21, 31}}, {216, {18, 18, 28}}, {217, {15, 15, 25}},
    {218, {12, 12, 22}}, {219, {0, 0, 0}},    {255, {0, 0, 0}},
};

TEST(Dac, UploadBuiltInPalettePutsEveryEntryInTheDac) {
  pc::TestMachine machine;
  UploadBuiltInPalette();
  const uint8_t* dac = machine.Dac();
  for (const BuiltInEntry& e : BuiltInEntries)
    EXPECT_EQ(DacEntry(dac, e.entry), e.rgb) << "entry " << e.entry;
  // The logo ramp: 101 + k is (32, 41 - k, 0).
  for (int k = 0; k < 32; k++) {
    const Entry logo = {32, 41 - k, 0};
    EXPECT_EQ(DacEntry(dac, 101 + k), logo) << "entry " << 101 + k;
  }
  // The unused ranges are black.
  for (int e = 0; e < 256; e++) {
    const bool unused =
        (e >= 9 && e <= 100) || (e >= 133 && e <= 200) || e >= 219;
    if (unused) {
      EXPECT_EQ(DacEntry(dac, e), (Entry{0, 0, 0})) << e;
    }
  }
  EXPECT_EQ(*std::max_element(dac, dac + PaletteBytes), 47);
  EXPECT_TRUE(std::equal(BuiltInPalette, BuiltInPalette + PaletteBytes, dac));
  EXPECT_TRUE(std::equal(WorkPalette, WorkPalette + PaletteBytes, dac));
}

// Runs a fade on a TestMachine in the planar mode, from the start of a
// retrace, and counts its passes: each lasts exactly one frame, so the
// elapsed time is passes frames plus the last interval. Every pass uploads at
// a retrace start, and the interval that follows passes that retrace's end,
// so the retraces sampled during the fade are the one under way at its start
// and one per pass.
struct FadeCount {
  uint64_t frames;
  uint64_t lastIntervalDots;
  size_t retracesStarted;  // samples of retraces that began during the fade
};

FadeCount TimedFade(pc::TestMachine& machine) {
  WaitRetrace();
  const uint64_t start = machine.Now();
  const size_t samples = machine.Samples().size();
  FadeToBlack(10000);
  const uint64_t elapsed = machine.Now() - start;
  return {elapsed / pc::FrameDots, elapsed % pc::FrameDots,
          machine.Samples().size() - samples - 1};
}

bool DacIsBlack(const uint8_t* dac) {
  return std::all_of(dac, dac + PaletteBytes, [](uint8_t v) { return !v; });
}

TEST(Fade, BuiltInPaletteTakes48Passes) {
  pc::TestMachine machine;
  EnterPlanarMode();
  UploadBuiltInPalette();
  const FadeCount count = TimedFade(machine);
  EXPECT_EQ(count.frames, 48u);
  EXPECT_GE(count.lastIntervalDots, StepDots);
  EXPECT_EQ(count.retracesStarted, 48u);
  EXPECT_TRUE(DacIsBlack(machine.Dac()));
}

TEST(Fade, BlackDacTakesOnePass) {
  pc::TestMachine machine;
  EnterPlanarMode();
  const Palette black = {};
  SetPalette(0, 256, black);
  const FadeCount count = TimedFade(machine);
  EXPECT_EQ(count.frames, 1u);
  EXPECT_GE(count.lastIntervalDots, StepDots);
  EXPECT_EQ(count.retracesStarted, 1u);
  EXPECT_TRUE(DacIsBlack(machine.Dac()));
}

TEST(Fade, StartsFromTheDacNotWorkPalette) {
  pc::TestMachine machine;
  EnterPlanarMode();
  UploadBuiltInPalette();  // WorkPalette: largest component 47
  Palette dim;
  for (int i = 0; i < PaletteBytes; i++) dim[i] = i % 7;  // largest 6
  SetPalette(0, 256, dim);
  const FadeCount count = TimedFade(machine);
  EXPECT_EQ(count.frames, 7u);
  EXPECT_EQ(count.retracesStarted, 7u);
  EXPECT_TRUE(DacIsBlack(machine.Dac()));
  EXPECT_TRUE(
      std::equal(WorkPalette, WorkPalette + PaletteBytes, BuiltInPalette));
}

// A fade that starts while a retrace is under way leaves that retrace's
// picture alone: each pass uploads at the start of the next retrace, never
// before its wait, so the retrace under way ends showing the colours as they
// were and the next one the first pass.
TEST(Fade, StartedInsideARetraceUploadsAtTheNextOne) {
  pc::TestMachine machine;
  EnterPlanarMode();
  UploadBuiltInPalette();
  std::vector<std::vector<uint8_t>> dacs;
  machine.OnRetrace([&dacs](const pc::RetraceSample& sample) {
    dacs.emplace_back(sample.dac, sample.dac + PaletteBytes);
  });
  WaitRetrace();  // the clock stands at the start of a retrace
  FadeToBlack(10000);
  ASSERT_EQ(dacs.size(), 49u);  // the retrace under way, then one a pass
  EXPECT_TRUE(std::equal(dacs[0].begin(), dacs[0].end(), BuiltInPalette));
  for (int i = 0; i < PaletteBytes; i++) {
    ASSERT_EQ(dacs[1][i], std::max(0, BuiltInPalette[i] - 1)) << "byte " << i;
  }
}

// Records the DAC of every retrace sample of a whole run.
struct DacRecorder : pc::Observer {
  void Output(const char*, size_t) override {}
  void Retrace(const pc::RetraceSample& sample) override {
    dacs.emplace_back(sample.dac, sample.dac + PaletteBytes);
  }
  std::vector<std::vector<uint8_t>> dacs;
};

// The fade right after the mode set and the upload: its first pass uploads
// at the start of retrace 0, pass n at the start of retrace n - 1, each seen
// by the sample at that retrace's end.
std::vector<std::vector<uint8_t>> RecordFade(const pc::Options& options,
                                             uint8_t* keyAfter = nullptr) {
  DacRecorder recorder;
  pc::Run(options, recorder, [&] {
    EnterPlanarMode();
    UploadBuiltInPalette();
    FadeToBlack(10000);
    if (keyAfter) *keyAfter = KeyAvailable();
  });
  return recorder.dacs;
}

TEST(Fade, EveryComponentFallsByOneAPass) {
  const auto dacs = RecordFade({});
  ASSERT_EQ(dacs.size(), 48u);
  for (size_t n = 0; n < dacs.size(); n++) {
    const int passes = static_cast<int>(n) + 1;
    for (int i = 0; i < PaletteBytes; i++) {
      const int expected = std::max(0, BuiltInPalette[i] - passes);
      ASSERT_EQ(dacs[n][i], expected) << "pass " << passes << ", byte " << i;
    }
  }
  // Black from the 47th upload on, not before.
  EXPECT_FALSE(DacIsBlack(dacs[45].data()));
  EXPECT_TRUE(DacIsBlack(dacs[46].data()));
  EXPECT_TRUE(DacIsBlack(dacs[47].data()));
  // Entry 101 (32, 41, 0): (0, 9, 0) after 32 passes, black after 41.
  EXPECT_EQ(DacEntry(dacs[31].data(), 101), (Entry{0, 9, 0}));
  EXPECT_EQ(DacEntry(dacs[39].data(), 101), (Entry{0, 1, 0}));
  EXPECT_EQ(DacEntry(dacs[40].data(), 101), (Entry{0, 0, 0}));
  // Entry 209 (37, 37, 47) shifts hue: (0, 0, 10) after 37 passes.
  EXPECT_EQ(DacEntry(dacs[36].data(), 209), (Entry{0, 0, 10}));
}

TEST(Fade, KeyDuringTheFadeNeitherShortensNorTakesIt) {
  pc::Options options;
  options.keys = {{10, 'x'}};  // arrives at the start of retrace 10
  uint8_t keyAfter = 0;
  const auto dacs = RecordFade(options, &keyAfter);
  EXPECT_EQ(dacs.size(), 48u);
  EXPECT_EQ(keyAfter, 1);
  ASSERT_FALSE(dacs.empty());
  EXPECT_TRUE(DacIsBlack(dacs.back().data()));
}

}  // namespace
