// terminal-bytes: what the terminal front end sends for a whole run, at
// each colour depth: the intro on the virtual clock with a key at retrace
// 900, every second retrace drawn (the terminal draws at most 35 pictures a
// second, the retrace comes 70 times), in terminals of 100 x 30 and 200 x 60
// cells. Prints the bytes per drawn picture over the zoom (retraces 0 to
// 151), the scroller (152 to the key) and the fade, and the processor time
// of an update beside the 24-bit one's. Nothing here is asserted.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/half_blocks.h"
#include "intro/intro.h"
#include "pc_picture/scanout.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint64_t KeyAt = 900;
constexpr uint64_t ZoomEnd = 152;

struct Totals {
  uint64_t bytes[3] = {0, 0, 0};  // zoom, scroller, fade
  uint64_t drawn[3] = {0, 0, 0};
  double seconds = 0;
};

// Feeds every second retrace of the run to the half blocks of each
// terminal and depth.
struct Drawer final : pc::Observer {
  struct Screen {
    frontends::Size terminal;
    frontends::terminal::ColourDepth depth;
    frontends::terminal::HalfBlocks blocks;
    Totals totals;
  };
  std::vector<std::unique_ptr<Screen>> screens;
  picture::Gatherer gatherer;

  void Output(const char*, size_t) override {}
  void Retrace(const pc::RetraceSample& sample) override {
    const picture::Frame& frame =
        gatherer.Gather(pc_picture::ScanoutOf(sample));
    if (sample.retrace % 2 != 0) return;
    const int stage = sample.retrace < ZoomEnd  ? 0
                      : sample.retrace <= KeyAt ? 1
                                                : 2;
    for (auto& screen : screens) {
      const auto start = std::chrono::steady_clock::now();
      const std::string bytes = screen->blocks.Update(frame);
      screen->totals.seconds += std::chrono::duration<double>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
      screen->totals.bytes[stage] += bytes.size();
      ++screen->totals.drawn[stage];
    }
  }
};

}  // namespace

int main() {
  Drawer drawer;
  for (const frontends::Size terminal :
       {frontends::Size{100, 30}, frontends::Size{200, 60}}) {
    for (const frontends::terminal::ColourDepth depth :
         {frontends::terminal::ColourDepth::Full,
          frontends::terminal::ColourDepth::Palette}) {
      auto screen = std::unique_ptr<Drawer::Screen>(new Drawer::Screen{
          terminal, depth, frontends::terminal::HalfBlocks(depth), {}});
      screen->blocks.FitTo(terminal, 2.0);
      drawer.screens.push_back(std::move(screen));
    }
  }
  pc::Options options;
  options.keys.push_back({KeyAt, 32});
  pc::Run(options, drawer, [] { RunIntro(); });

  std::printf("%-9s %-7s %12s %12s %12s %14s\n", "terminal", "colours",
              "zoom B/pic", "scroll B/pic", "fade B/pic", "cost vs 24-bit");
  double fullSeconds = 0;
  for (const auto& screen : drawer.screens) {
    const Totals& t = screen->totals;
    const bool full = screen->depth == frontends::terminal::ColourDepth::Full;
    if (full) fullSeconds = t.seconds;
    const std::string size = std::to_string(screen->terminal.width) + "x" +
                             std::to_string(screen->terminal.height);
    std::printf("%-9s %-7s %12.0f %12.0f %12.0f %14.2f\n", size.c_str(),
                full ? "24-bit" : "256", double(t.bytes[0]) / t.drawn[0],
                double(t.bytes[1]) / t.drawn[1],
                double(t.bytes[2]) / t.drawn[2], t.seconds / fullSeconds);
  }
  return 0;
}
