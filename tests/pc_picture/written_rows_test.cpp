// The changes a Gatherer finds from what the emulated PC says was written
// are the ones a full comparison finds: over whole runs of every kind, each
// frame's changed rows, DAC and pixels are those of a frame gathered by
// comparing all 200 rows with the one before, told nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "pc_picture/scanout.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace {

// Gathers every sample twice: with a Gatherer of `buffers` buffers, as the
// programs do, and by full comparison, and counts the frames that differ.
struct BothWays : pc::Observer {
  explicit BothWays(int buffers) : gatherer(buffers), buffers_(buffers) {}

  void Output(const char*, size_t) override {}
  void Retrace(const pc::RetraceSample& sample) override {
    const picture::Scanout scanout = pc_picture::ScanoutOf(sample);
    const picture::Frame& fast =
        gatherer.Gather(scanout, gatherer.Buffer(next));
    next = (next + 1) % buffers_;
    picture::Scanout told = scanout;
    told.sameVram = told.sameDac = false;
    told.writtenGranules = nullptr;
    picture::Gather(told, seen ? &full : nullptr, picture::AllRows, full);
    seen = true;
    ++frames;
    const bool same = fast.changes.rows.first == full.changes.rows.first &&
                      fast.changes.rows.end == full.changes.rows.end &&
                      fast.changes.dac == full.changes.dac &&
                      fast.SamePicture(full);
    if (!same && first.empty()) {
      first = "retrace " + std::to_string(sample.retrace) + ": rows " +
              std::to_string(fast.changes.rows.first) + "-" +
              std::to_string(fast.changes.rows.end) + " against " +
              std::to_string(full.changes.rows.first) + "-" +
              std::to_string(full.changes.rows.end);
    }
    if (!same) ++differ;
  }
  picture::Gatherer gatherer;
  int buffers_;
  int next = 0;
  picture::Frame full;
  bool seen = false;
  int frames = 0, differ = 0;
  std::string first;
};

struct RunOf {
  const char* what;
  pc::Options options;
};

std::vector<RunOf> Runs() {
  const auto keyAt = [](uint64_t retrace) {
    pc::Options options;
    options.keys = {{retrace, ' '}};
    return options;
  };
  std::vector<RunOf> runs = {{"a whole run", keyAt(3000)},
                             {"a key at once", keyAt(0)},
                             {"a key as the zoom ends", keyAt(151)},
                             {"a key as the scroller begins", keyAt(152)},
                             {"a key in the scroller", keyAt(777)}};
  pc::Options typed;
  typed.typeAhead = {32};
  runs.push_back({"a key typed ahead", typed});
  pc::Options y286 = keyAt(400);
  y286.processorClass = 1;
  y286.typeAhead = {'Y'};
  runs.push_back({"an 80286 answered Y", y286});
  pc::Options noFonts = keyAt(500);
  noFonts.heapBytes = 12160;
  runs.push_back({"a heap without fonts", noFonts});
  return runs;
}

TEST(WrittenRows, TheGatherersChangesAreAFullComparisons) {
  for (const int buffers : {1, 3}) {
    for (const RunOf& run : Runs()) {
      BothWays both(buffers);
      pc::Run(run.options, both, [] { RunIntro(); });
      EXPECT_GT(both.frames, 100) << run.what;
      EXPECT_EQ(both.differ, 0)
          << run.what << ", " << buffers << " buffers: first at " << both.first;
    }
  }
}

}  // namespace
