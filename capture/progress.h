// The progress line: while a run that records has gone on for more than a
// second, one line on standard error, redrawn in place, with the retraces
// done, the stage the intro is in and the images written. Only when
// standard error is a terminal; the line is cleared when the planar mode
// ends and when the run is over.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace capture {

// The retrace at which the baked logo is shown: retraces 0 and 1 show the
// backdrop, 2 to 150 the zoom's frames 0 to 148, 151 the bake of frame 150.
constexpr uint64_t BakeRetrace = 151;

// The stage that a retrace shows: "zoom" up to the bake, "scroller" after
// it, "fade" once the DAC is no longer the one of the first retrace.
const char* StageName(uint64_t retrace, bool firstDac);

// Not a recording: it writes nothing down, and the run observer shows it
// after the recordings have taken each frame.
class Progress {
 public:
  // `enabled`: whether to show anything at all (standard error is a
  // terminal and the run records).
  explicit Progress(bool enabled);

  // A count shown on the line as "N label", e.g. "12 PNG".
  void Count(std::string label, std::function<uint64_t()> count);

  // Whether it shows anything, and so takes the frames.
  bool Enabled() const { return enabled_; }
  void PlanarMode(bool active);
  void Retrace(const picture::Frame& frame);

  // Removes the line if it is shown.
  void Clear();

 private:
  void Draw();

  struct Counter {
    std::string label;
    std::function<uint64_t()> count;
  };
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point nextDraw_;
  std::vector<Counter> counters_;
  uint64_t retraces_ = 0;
  const char* stage_ = "";
  bool haveDac_ = false;
  uint8_t firstDac_[picture::DacBytes] = {};  // the first retrace's DAC
  bool firstDacShown_ = true;                 // whether the frame shows it
};

}  // namespace capture
