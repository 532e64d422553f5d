// intro in a browser: the emulated PC on the paced clock, on the page's
// main thread. Its waits sleep through Asyncify (web_sleep in library.js),
// so the page stays responsive while the intro waits for a retrace or a
// timer; the page script (page.js) draws the newest complete picture at
// each animation frame and passes keys in (keys.cpp). The node runner of
// the virtual run is capture/node's, a program of its own.
#include <emscripten.h>

#include <cstdint>

#include "frontends/web/host.h"
#include "frontends/web/keys.h"
#include "intro/intro.h"
#include "pc_picture/scanout.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "process/moment.h"

namespace frontends::web {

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
  uint8_t palette[picture::DacBytes];  // the frame's colours as RGB, for a PNG
} shown;

// The first keystrokes left unread when the last run ended, and how many
// were left.
uint16_t keysLeft[4];
uint32_t keysLeftCount = 0;

// Where the page writes a moment (#t=MOMENT) before it calls WebMoment.
char momentText[64];

// The newest frame into the canvas, when there is one not drawn yet: the
// rows whose colours changed since the last drawing, in the frame's colours.
void Draw() {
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

struct PageObserver final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void PlanarMode(bool active) override { web_planar(active ? 1 : 0); }
  void Retrace(const pc::RetraceSample& sample) override {
    shown.undrawn.Add(
        shown.gatherer.Gather(pc_picture::ScanoutOf(sample)).changes);
    shown.fresh = true;
    // A run's first picture at once: the one of the moment it starts at,
    // whatever comes before the next animation frame.
    if (shown.retrace < 0) Draw();
  }
};

}  // namespace

}  // namespace frontends::web

namespace web = frontends::web;

extern "C" {

// Where the page writes a moment's text, as the page's address gives it
// after #t=, before it calls WebMoment.
EMSCRIPTEN_KEEPALIVE char* WebMomentText() {
  return web::momentText;
}

// The retrace that the moment in WebMomentText names (a retrace, or a time
// in seconds for the first retrace due at or after it, as
// morv-intro-capture's --key-at takes it), or -1 when it names none.
EMSCRIPTEN_KEEPALIVE double WebMoment() {
  uint64_t retrace = 0;
  web::momentText[sizeof web::momentText - 1] = 0;
  return command_line::ReadMoment(web::momentText, retrace) ==
                 command_line::MomentFault::None
             ? static_cast<double>(retrace)
             : -1;
}

// Runs the intro for a person on the page's clock, from retrace `startAt`
// on (0: the start); returns its exit code.
EMSCRIPTEN_KEEPALIVE int WebPlay(double startAt) {
  web::PageClock clock;
  web::PageObserver observer;
  pc::Options options;
  options.pacedBy = &clock;
  options.keyboard = true;
  options.startAt = static_cast<uint64_t>(startAt);
  web::shown.gatherer.Restart();
  web::shown.retrace = -1;
  web::shown.fresh = false;
  web::shown.undrawn = picture::Everything;
  const pc::Outcome outcome = pc::Run(options, observer, [] { RunIntro(); });
  web::keysLeftCount = static_cast<uint32_t>(outcome.keysWaiting);
  for (int i = 0; i < 4; ++i) web::keysLeft[i] = outcome.firstKeysLeft[i];
  return outcome.exitCode;
}

// How many keystrokes the last run left unread in the keyboard buffer, and
// with WebKeyLeft the first four of them (character code low, scan code
// high), oldest first.
EMSCRIPTEN_KEEPALIVE uint32_t WebKeysLeft() {
  return web::keysLeftCount;
}
EMSCRIPTEN_KEEPALIVE uint32_t WebKeyLeft(uint32_t i) {
  return i < 4 ? web::keysLeft[i] : 0;
}

// At each animation frame: the keystrokes the page's clock has brought (the
// typematic repeat, a lone modifier), and the newest frame into the canvas.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  web::PostDueKeys();
  web::Draw();
}

// The picture the canvas shows, for a PNG of it: its 64,000 colour indexes
// (row by row), and with WebShownPalette its 256 colours, three bytes each.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebShownPixels() {
  return web::shown.gatherer.Buffer(0).pixels;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* WebShownPalette() {
  const picture::Frame& frame = web::shown.gatherer.Buffer(0);
  for (int i = 0; i < picture::DacEntries; ++i) {
    const picture::Rgb colour = frame.ColourRgb(static_cast<uint8_t>(i));
    web::shown.palette[3 * i] = colour.red;
    web::shown.palette[3 * i + 1] = colour.green;
    web::shown.palette[3 * i + 2] = colour.blue;
  }
  return web::shown.palette;
}

}  // extern "C"
