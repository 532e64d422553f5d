// The DOS build's frames within a retrace on the 386 that the project's
// DOSBox settings ask for, counted on the processor model
// (tests/support/machines/cpu_model.h) as DOSBox's normal core counts them:
// an instruction each, an iteration of a repeated string instruction each,
// and the delay DOSBox gives a port access (1 microsecond a read, 0.75 a
// write). Deterministic: no clock is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/machines/cpu_model.h"

namespace {

const std::string IntroCom = std::string(DOS_BUILD_DIR) + "/INTRO.COM";
const std::string DosBoxConf =
    std::string(SOURCE_DIR) + "/platform/dos/dosbox.conf";

constexpr double RetracesPerSecond = 70.086;
constexpr uint16_t InputStatus1 = 0x3DA;
constexpr uint16_t SequencerData = 0x3C5;
constexpr uint8_t RetraceBit = 0x08;
// The zoom's frames are retraces 1 to 151 of the planar mode; the
// scroller's follow.
constexpr size_t ZoomFrames = 151;
constexpr size_t ScrollerFrames = 200;

// The value of `key` in the [cpu] section of a DOSBox configuration; empty
// when it is not there.
std::string CpuSetting(const std::string& path, const std::string& key) {
  std::ifstream conf(path);
  std::string line;
  bool cpu = false;
  while (std::getline(conf, line)) {
    if (!line.empty() && line[0] == '[') cpu = line == "[cpu]";
    if (cpu && line.rfind(key + "=", 0) == 0)
      return line.substr(key.size() + 1);
  }
  return "";
}

// A run as DOSBox at `cycles` a millisecond counts it: the count at the
// start of each retrace, through the zoom and `ScrollerFrames` frames of
// the scroller, and at each latch copy's write of the Map Mask for all four
// planes (the zoom frame's restore, then the bake's first copy).
struct Counted {
  std::vector<double> retraces;
  std::vector<double> latchCopies;
};

// The model answers every read of Input Status 1 at once, the retrace bit
// turned over, so each wait takes a few instructions; a retrace begins at
// each read that finds the bit set. The event wait's flag is set at the
// next HLT, so the scroller's timer takes no instructions either.
Counted CountRun(long cycles) {
  cpu_model::Machine machine({});
  machine.LoadCom(cpu_model::ReadImage(IntroCom));
  const double readDelay = cycles / 1024.0;
  const double writeDelay = cycles * 0.75 / 1024.0;
  double delays = 0;
  const auto now = [&] {
    return static_cast<double>(machine.Instructions()) + delays;
  };
  uint8_t status = RetraceBit;  // the first read finds no retrace
  Counted counted;
  machine.OnPortRead([&](uint16_t port, uint8_t& value) {
    delays += readDelay;
    if (port != InputStatus1) return false;
    status ^= RetraceBit;
    value = status;
    if (status & RetraceBit) {
      counted.retraces.push_back(now());
      // The key that ends the scroller, after the frames counted.
      if (counted.retraces.size() == 2 + ZoomFrames + ScrollerFrames) {
        machine.TypeKey(' ');
      }
    }
    return true;
  });
  machine.OnPortWrite([&](uint16_t port, uint8_t value) {
    delays += writeDelay;
    if (port == SequencerData && value == 0x0F) {
      counted.latchCopies.push_back(now());
    }
  });
  const cpu_model::Ending ending = machine.Run();
  EXPECT_EQ(ending, cpu_model::Ending::Exited) << machine.Why();
  EXPECT_EQ(machine.ExitCode(), 0);
  return counted;
}

// Every frame of the zoom and of the scroller, from its retrace to the
// next frame's, within what a retrace gives at the cycles of
// platform/dos/dosbox.conf (and so of the archive's DOSBOX.CFG) on DOSBox's
// normal core as a 386: at 20,000 a millisecond, 285,364. A frame over it
// would miss its retrace in DOSBox and on a 386 of that speed. The zoom's
// last frame ends where the bake's first copy begins: the bake copies into
// the page on show, tied to no retrace.
TEST(DosFrameInstructions, EachFrameFitsTheRetraceOfTheShippedCycles) {
  ASSERT_EQ(CpuSetting(DosBoxConf, "core"), "normal");
  ASSERT_EQ(CpuSetting(DosBoxConf, "cputype"), "386");
  const std::string cycles = CpuSetting(DosBoxConf, "cycles");
  ASSERT_EQ(cycles.rfind("fixed ", 0), 0u) << cycles;
  const long perMillisecond = std::stol(cycles.substr(6));
  const double budget = perMillisecond * 1000.0 / RetracesPerSecond;

  const Counted run = CountRun(perMillisecond);
  // Retrace 0 is the backdrop's, before the zoom; the zoom's frames begin
  // at the next 151, the scroller's at those after them.
  ASSERT_GE(run.retraces.size(), 2 + ZoomFrames + ScrollerFrames);
  const double lastZoom = run.retraces[ZoomFrames];
  const auto bake = std::find_if(run.latchCopies.begin(), run.latchCopies.end(),
                                 [&](double at) { return at > lastZoom; });
  ASSERT_TRUE(bake != run.latchCopies.end() &&
              bake + 1 != run.latchCopies.end());
  std::vector<double> frames;
  for (size_t f = 1; f < ZoomFrames; ++f) {
    frames.push_back(run.retraces[f + 1] - run.retraces[f]);
  }
  frames.push_back(*(bake + 1) - lastZoom);
  for (size_t f = 0; f < ScrollerFrames; ++f) {
    const size_t k = 1 + ZoomFrames + f;
    frames.push_back(run.retraces[k + 1] - run.retraces[k]);
  }
  const auto zoomEnd = frames.begin() + ZoomFrames;
  std::printf(
      "at %ld cycles a millisecond a retrace gives %.0f; the most a "
      "frame takes: zoom %.0f, scroller %.0f; the zoom's last frame "
      "and the bake %.0f\n",
      perMillisecond, budget, *std::max_element(frames.begin(), zoomEnd),
      *std::max_element(zoomEnd, frames.end()),
      run.retraces[1 + ZoomFrames] - lastZoom);
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_LE(frames[k], budget)
        << (k < ZoomFrames ? "zoom frame " : "scroller frame ")
        << (k < ZoomFrames ? k : k - ZoomFrames);
  }
}

}  // namespace
