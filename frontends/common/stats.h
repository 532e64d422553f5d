// The player's timings, for the benchmark: the first pictures and the
// moments of the start-up that they wait for.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "picture/picture.h"

namespace frontends {

// Timings kept for the benchmark, written on standard error at the end when
// the environment has INTRO_STATS set: the first pictures, and the moments
// of the start-up that they wait for. One for the process, kept by the main
// thread.
struct Stats {
  std::chrono::steady_clock::time_point start;  // main() began
  double firstPresentMs = -1;                   // the first picture presented
  double firstContentMs = -1;  // the first one that is not all black
  uint64_t presented = 0;      // pictures presented (or redrawn)
  int64_t firstRetrace = -1;   // the retrace of the first one presented
  std::string how;             // renderer, vsync, terminal size
  std::string startup;         // "what 12.3 ms, ..." in the order reached
  // Notes that the start-up has reached `what`, once.
  void Mark(const char* what);
  void Presented(const picture::Frame& frame);
  void Print(uint64_t posted) const;
  double SinceStart() const;
};
extern Stats stats;

}  // namespace frontends
