// intro in a browser: the emulated PC on the paced clock, on the page's
// main thread. Its waits sleep through Asyncify (web_sleep in library.js),
// so the page stays responsive while the intro waits for a retrace or a
// timer; the page script (page.js) draws the newest complete picture at
// each animation frame and passes keys in (keys.cpp). The same build makes
// the intro on the virtual clock alone (capture.cpp) a program of its own,
// for node, which checks it against morv-intro-capture.
#include <emscripten.h>

#include <cstdint>

#include "frontends/web/host.h"
#include "frontends/web/keys.h"
#include "intro/intro.h"
#include "pc_picture/scanout.h"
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

// The newest complete frame, gathered in place at each retrace with its
// colours as a canvas takes them (the bytes red, green, blue, alpha), what
// changed in it since it was last drawn, and the canvas's pixels: one
// colour a pixel.
struct Shown {
  picture::Gatherer gatherer{1, picture::ColourOrder::Rgba};
  int64_t retrace = -1;  // the retrace drawn last
  bool fresh = false;    // a frame not yet drawn
  picture::Changes undrawn = picture::Everything;
  uint32_t rgba[picture::Pixels];
} shown;

struct PageObserver final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void PlanarMode(bool active) override { web_planar(active ? 1 : 0); }
  void Retrace(const pc::RetraceSample& sample) override {
    shown.undrawn.Add(
        shown.gatherer.Gather(pc_picture::ScanoutOf(sample)).changes);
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
  web::shown.gatherer.Restart();
  web::shown.retrace = -1;
  web::shown.fresh = false;
  web::shown.undrawn = picture::Everything;
  return pc::Run(options, observer, [] { RunIntro(); }).exitCode;
}

// At each animation frame: the keystrokes the page's clock has brought (the
// typematic repeat, a lone modifier), and the newest frame into the canvas
// when there is one not drawn yet: the rows whose colours changed since the
// last drawing, in the frame's colours.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  using web::shown;
  web::PostDueKeys();
  if (!shown.fresh) return;
  shown.fresh = false;
  const picture::Frame& frame = shown.gatherer.Buffer(0);
  const picture::RowSpan rows = shown.undrawn.Redrawn();
  const uint32_t* colours = frame.Colours();
  for (int i = picture::Width * rows.first; i < picture::Width * rows.end;
       ++i) {
    shown.rgba[i] = colours[frame.pixels[i]];
  }
  shown.undrawn = {};
  shown.retrace = static_cast<int64_t>(frame.retrace);
  web_draw(shown.rgba, static_cast<double>(shown.retrace));
}

}  // extern "C"
