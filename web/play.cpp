// intro in a browser: the emulated PC on the paced clock, on the page's
// main thread. Its waits sleep through Asyncify (web_sleep in library.js),
// so the page stays responsive while the intro waits for a retrace or a
// timer; the page script (page.js) draws the newest complete picture at
// each animation frame and passes keys in (keys.cpp). The same build also
// runs the intro on the virtual clock alone (capture.cpp), which is how
// node checks it against intro-capture.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "intro/intro.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "web/host.h"
#include "web/keys.h"

namespace web {

namespace {

// The page's clock, for the paced run.
class PageClock final : public pc::WallClock {
 public:
  int64_t Now() override { return static_cast<int64_t>(web_now() * 1e6); }
  void SleepUntil(int64_t moment) override {
    web_sleep(static_cast<double>(moment) / 1e6);
  }
  void Wake() override { web_wake(); }
};

// The newest complete picture, as the display sampled it, and its colours
// once drawn.
struct Shown {
  picture::Picture picture;
  int64_t retrace = -1;
  bool fresh = false;
  uint8_t rgba[picture::Pixels * 4];
} shown;

struct PageObserver final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void PlanarMode(bool active) override { web_planar(active ? 1 : 0); }
  void Retrace(const pc::RetraceSample& sample) override {
    shown.picture.Take(sample);
    shown.retrace = static_cast<int64_t>(sample.retrace);
    shown.fresh = true;
  }
};

}  // namespace

}  // namespace web

extern "C" {

// Runs the intro for a person on the page's clock; returns its exit code.
EMSCRIPTEN_KEEPALIVE int WebPlay() {
  web::PageClock clock;
  web::PageObserver observer;
  pc::Options options;
  options.pacedBy = &clock;
  options.keyboard = true;
  web::shown.retrace = -1;
  web::shown.fresh = false;
  return pc::Run(options, observer, [] { RunIntro(); }).exitCode;
}

// At each animation frame: the keys the typematic repeat has due, and the
// newest picture into the canvas when there is one not drawn yet.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  using web::shown;
  web::PostDueRepeats();
  if (!shown.fresh) return;
  shown.fresh = false;
  uint8_t colours[picture::DacBytes];
  picture::DacColours(shown.picture.dac, colours);
  uint8_t* out = shown.rgba;
  for (int i = 0; i < picture::Pixels; ++i, out += 4) {
    std::memcpy(out, colours + 3 * shown.picture.pixels[i], 3);
    out[3] = 255;
  }
  web_draw(shown.rgba, static_cast<double>(shown.retrace));
}

}  // extern "C"
