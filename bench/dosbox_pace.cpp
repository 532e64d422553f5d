// The zoom's pace in DOSBox on its normal core as a 386, at each number of
// cycles asked for: DOSBox plays INTRO.COM on an X server of its own, its
// screenshots (about four a second) are matched to the retraces of the
// emulated PC's pictures, and the retraces the zoom passes in a second of
// the wall clock (the slope of a least-squares line through the zoom's
// matches) are divided by the VGA's 70.086. 1 is one zoom frame a retrace.
//
//   dosbox-pace [--runs N] [--dos DIR] [CYCLES...]
//
// (the cycles by default 3000 6000 12000 20000 40000; INTRO.COM from DIR,
// by default the DOS build's folder). A cycles setting of 0 stands for
// DOSBox as it comes, a plain `dosbox INTRO.COM`: none of the project's
// settings and none of its own.
//
// Needs dosbox, Xvfb and xdotool; INTRO.COM from the DOS build (make dos).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/dos/dosbox.h"
#include "tests/support/displays/x_server.h"
#include "tests/support/processes/files.h"

namespace {

constexpr double RetracesPerSecond = 70.086;

// Retraces per second of the wall clock over the zoom's matches (those of
// retraces 1 to 150: retrace 0 shows the backdrop before the zoom); 0 with
// fewer than two.
double ZoomRetracesPerSecond(const std::vector<dosbox::Sighting>& seen) {
  std::vector<std::pair<double, double>> points;
  for (const dosbox::Sighting& s : seen) {
    if (s.retrace < 1 || s.retrace >= dosbox::ZoomRetraces) continue;
    const double t =
        std::chrono::duration<double>(s.at - seen.front().at).count();
    points.push_back({t, static_cast<double>(s.retrace)});
  }
  if (points.size() < 2) return 0;
  double mt = 0, mr = 0;
  for (const auto& [t, r] : points) {
    mt += t;
    mr += r;
  }
  mt /= points.size();
  mr /= points.size();
  double tr = 0, tt = 0;
  for (const auto& [t, r] : points) {
    tr += (t - mt) * (r - mr);
    tt += (t - mt) * (t - mt);
  }
  return tt > 0 ? tr / tt : 0;
}

// Whether the matches are certain: the zoom's pictures come round every 64
// frames (Phase), so a screenshot is matched to the first retrace from the
// last match on that shows it; that is its own only while less than 64
// retraces' time has passed since the screenshot before. A screenshot can
// take a second or more to come (its key sent again), so each run is
// checked.
bool Certain(const std::vector<dosbox::Sighting>& seen) {
  for (size_t k = 1; k < seen.size(); ++k) {
    if (seen[k - 1].retrace >= dosbox::ZoomRetraces) break;
    const double gap =
        std::chrono::duration<double>(seen[k].at - seen[k - 1].at).count();
    if (gap * RetracesPerSecond >= 64) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  std::string from = dosbox::DosDir;
  std::vector<long> settings;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--runs" && k + 1 < argc) {
      runs = std::atoi(argv[++k]);
    } else if (arg == "--dos" && k + 1 < argc) {
      from = argv[++k];
    } else {
      settings.push_back(std::atol(argv[k]));
    }
  }
  if (settings.empty()) settings = {3000, 6000, 12000, 20000, 40000};
  const std::string missing =
      NotInstalled({"dosbox", "Xvfb", "xdotool"}, "dosbox, xvfb, xdotool");
  if (!missing.empty()) {
    std::fprintf(stderr, "dosbox-pace: %s\n", missing.c_str());
    return 1;
  }
  ScratchDir dir("dosbox-pace");
  dosbox::IntroPictures pictures;
  const std::string recorded = pictures.Record(dir / "reference");
  if (!recorded.empty()) {
    std::fprintf(stderr, "dosbox-pace: %s\n", recorded.c_str());
    return 1;
  }
  XServer server(dir.path());
  if (server.display().empty()) {
    std::fprintf(stderr, "dosbox-pace: Xvfb did not start\n");
    return 1;
  }
  std::printf(
      "DOSBox, core=normal, cputype=386 (0: DOSBox's own settings): "
      "the zoom's pace (1 = one frame a retrace, 70.086 a second)\n");
  std::printf("%8s  %5s  %8s  %s\n", "cycles", "pace", "matches",
              "retraces seen (? a screenshot that is no picture of one)");
  int failures = 0;
  int started = 0;  // DOSBoxes started, each in a folder of its own
  for (const long cycles : settings) {
    for (int run = 0, attempts = 0; run < runs; ++run) {
      dosbox::DosBoxSetup setup;
      setup.from = from;
      setup.settings = "[cpu]\ncore=normal\ncputype=386\ncycles=fixed " +
                       std::to_string(cycles) + "\n";
      if (cycles == 0) {
        setup.conf = dir / "none.conf";
        std::ofstream(setup.conf) << "";
        setup.asShipped = true;
      }
      const std::string folder = dir / ("run-" + std::to_string(++started));
      dosbox::DosBox box(folder, server.display(), setup, {"INTRO.COM"}, {});
      std::vector<dosbox::Sighting> seen;
      std::string order;
      int unmatched = 0;
      const std::string failed =
          box.Window().empty()
              ? "no DOSBox window; " + box.Log()
              : dosbox::WatchPictures(
                    box, pictures, std::chrono::milliseconds(250),
                    std::chrono::seconds(120),
                    [](const std::vector<dosbox::Sighting>& s) {
                      return s.back().retrace > dosbox::ZoomRetraces;
                    },
                    seen, order, &unmatched);
      // A key ends the intro; a DOSBox that has not ended by then is
      // stopped when `box` goes.
      if (failed.empty() && box.Key("space")) {
        box.Wait(std::chrono::seconds(30));
      }
      if (!failed.empty()) {
        std::printf("%8ld  failed: %s\n", cycles, failed.c_str());
        std::fflush(stdout);
        ++failures;
        continue;
      }
      if (!Certain(seen) && ++attempts < 5) {
        std::printf(
            "%8ld  again: a screenshot came too late to be matched "
            "for certain (%s)\n",
            cycles, order.c_str());
        std::fflush(stdout);
        --run;
        continue;
      }
      size_t zoom = 0;
      for (const dosbox::Sighting& s : seen) {
        zoom += s.retrace >= 1 && s.retrace < dosbox::ZoomRetraces;
      }
      std::printf("%8s  %5.2f  %8zu %s\n",
                  cycles == 0 ? "defaults" : std::to_string(cycles).c_str(),
                  ZoomRetracesPerSecond(seen) / RetracesPerSecond, zoom,
                  order.c_str());
      std::fflush(stdout);
    }
  }
  return failures == 0 ? 0 : 1;
}
