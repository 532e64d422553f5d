// intro in a browser: the emulated PC on the paced clock, on the page's
// main thread. Its waits sleep through Asyncify (web_sleep in library.js),
// so the page stays responsive while the intro waits for a retrace or a
// timer; the page script (page.js) draws the newest complete picture at
// each animation frame and passes keys in (keys.cpp). The same build makes
// the intro on the virtual clock alone (capture.cpp) a program of its own,
// for node, which checks it against intro-capture.
#include <emscripten.h>

#include <cstdint>

#include "frontends/web/host.h"
#include "frontends/web/keys.h"
#include "intro/intro.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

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
// once drawn: one RGBA word a pixel, red in the lowest byte (wasm is
// little-endian), as the canvas takes them.
struct Shown {
  picture::Picture picture;
  int64_t retrace = -1;
  bool fresh = false;
  uint32_t rgba[picture::Pixels];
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

// At each animation frame: the keystrokes the page's clock has brought (the
// typematic repeat, a lone modifier), and the newest picture into the canvas
// when there is one not drawn yet.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  using web::shown;
  web::PostDueKeys();
  if (!shown.fresh) return;
  shown.fresh = false;
  // The DAC's 256 colours as opaque RGBA words, then one word a pixel.
  uint32_t colours[picture::DacEntries];
  const uint8_t* dac = shown.picture.dac;
  for (int i = 0; i < picture::DacEntries; ++i, dac += 3) {
    colours[i] = picture::WidenComponent(dac[0]) |
                 static_cast<uint32_t>(picture::WidenComponent(dac[1])) << 8 |
                 static_cast<uint32_t>(picture::WidenComponent(dac[2])) << 16 |
                 0xFF000000u;
  }
  for (int i = 0; i < picture::Pixels; ++i) {
    shown.rgba[i] = colours[shown.picture.pixels[i]];
  }
  web_draw(shown.rgba, static_cast<double>(shown.retrace));
}

}  // extern "C"
