/*
 * Gathers timings in the one global `stats` and prints them as two lines on standard error. Times
 * are milliseconds since `start`, which nothing here sets, so it must be set before the first Mark
 * or Presented. A time still at -1 was not reached, and prints as -1.0.
 */
#include "frontends/common/stats.h"

#include <cstdio>

namespace frontends {

Stats stats;

double Stats::SinceStart() const {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

void Stats::Mark(const char* what) {
  // Searches the text itself, so a repeated mark keeps its first time.
  if (startup.find(what) != std::string::npos) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s%s %.1f ms", startup.empty() ? "" : ", ",
                what, SinceStart());
  startup += line;
}

void Stats::Presented(const picture::Frame& frame) {
  ++presented;
  const double ms = SinceStart();
  if (firstPresentMs < 0) {
    firstPresentMs = ms;
    firstRetrace = static_cast<int64_t>(frame.retrace);
  }
  // Pictures are searched only until one is lit; testing the colours first leaves one lookup a
  // pixel.
  if (firstContentMs < 0) {
    bool lit[picture::DacEntries];
    for (int i = 0; i < picture::DacEntries; ++i)
      lit[i] =
          frame.ColourRgb(static_cast<uint8_t>(i)) != picture::Rgb{0, 0, 0};
    for (uint8_t index : frame.pixels) {
      if (lit[index]) {
        firstContentMs = ms;
        break;
      }
    }
  }
}

void Stats::Print(uint64_t posted) const {
  std::fprintf(
      stderr,
      "morv-intro: %s; first picture presented after %.1f ms, the first "
      "not all black after %.1f ms; %llu pictures handed over, %llu "
      "presented; the first of retrace %lld\n",
      how.c_str(), firstPresentMs, firstContentMs,
      static_cast<unsigned long long>(posted),
      static_cast<unsigned long long>(presented),
      static_cast<long long>(firstRetrace));
  std::fprintf(stderr, "morv-intro: start-up: %s\n", startup.c_str());
}

}  // namespace frontends
