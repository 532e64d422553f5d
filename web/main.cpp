// intro in a browser: the emulated PC on the paced clock, on the page's
// main thread. Its waits sleep through Asyncify (web_sleep in library.js),
// so the page stays responsive while the intro waits for a retrace or a
// timer; the page script (page.js) draws the newest complete picture at
// each animation frame and passes keys in. The same build also runs the
// intro on the virtual clock alone, which is how node checks it against
// intro-capture.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "intro/intro.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "player/keymap.h"
#include "player/typematic.h"

// The page's side, in library.js.
extern "C" {
// The page's clock in milliseconds. It stands still while the tab is
// hidden, so that a hidden tab neither works nor has anything to catch up.
double web_now();
// Returns once the page's clock has reached `moment` (milliseconds), or
// after web_wake; suspends the C++ stack meanwhile.
void web_sleep(double moment);
// Ends the sleep under way, or else the next one.
void web_wake();
void web_output(const char* bytes, size_t count);
void web_planar(int active);
// Puts 320 x 200 RGBA pixels into the canvas; `retrace` is their number.
void web_draw(const uint8_t* rgba, double retrace);
// One retrace of a virtual run: the shown picture's colour indexes and the
// DAC.
void web_sample(double retrace, int start, const uint8_t* pixels,
                const uint8_t* dac);
}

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

struct SampleObserver final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void Retrace(const pc::RetraceSample& sample) override {
    pc::GatherPicture(sample.vram, sample.start, shown.picture.pixels);
    web_sample(static_cast<double>(sample.retrace), sample.start,
               shown.picture.pixels, sample.dac);
  }
};

// The keyboard as the desktop window has it: the typematic repeat of the
// key held last, and a modifier that counts as a key only when it is let go
// with no other key pressed meanwhile (Alt of Alt+Enter must not reach the
// intro).
struct Keyboard {
  player::TypematicRepeat typematic;
  std::string repeating;   // the place of the key held last
  player::Modifiers mods;  // as the last key event left them
  std::string loneModifier;
  player::Key loneKey{};
} keyboard;

char keyName[32];
std::string stopReason;

uint32_t Millis() {
  return static_cast<uint32_t>(static_cast<uint64_t>(web_now()));
}

void Post(const player::Key& key) {
  if (key.action == player::KeyAction::Keystroke) {
    pc::PostKeystroke(key.code, key.scan);
  }
}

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

// Runs the intro on the virtual clock with intro-capture's options (display
// 0 colour, 1 mono, 2 none; maxRetraces -1 for none; keys as pairs of
// retrace and code). Each retrace goes to web_sample. Returns the exit
// code; WebStopReason says why the machine stopped the run, if it did.
EMSCRIPTEN_KEEPALIVE int WebCapture(int cpu, int display, uint32_t heap,
                                    double maxRetraces,
                                    const uint8_t* typeAhead, int typed,
                                    const double* keys, int keyCount) {
  pc::Options options;
  options.processorClass = static_cast<uint8_t>(cpu);
  options.display = static_cast<pc::Display>(display);
  options.heapBytes = heap;
  if (maxRetraces >= 0) {
    options.maxRetraces = static_cast<uint64_t>(maxRetraces);
  }
  options.typeAhead.assign(typeAhead, typeAhead + typed);
  for (int i = 0; i < keyCount; ++i) {
    options.keys.push_back({static_cast<uint64_t>(keys[2 * i]),
                            static_cast<uint8_t>(keys[2 * i + 1])});
  }
  web::SampleObserver observer;
  const pc::Outcome outcome = pc::Run(options, observer, [] { RunIntro(); });
  web::stopReason = outcome.reason;
  return outcome.exitCode;
}

EMSCRIPTEN_KEEPALIVE const char* WebStopReason() {
  return web::stopReason.c_str();
}

// At each animation frame: the keys the typematic repeat has due, and the
// newest picture into the canvas when there is one not drawn yet.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  using web::keyboard;
  using web::shown;
  for (uint32_t due = keyboard.typematic.TakeDue(web::Millis()); due > 0;
       --due) {
    web::Post(player::KeyFromPosition(keyboard.repeating, keyboard.mods));
  }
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

// Where the page writes the name of a key's place, as KeyboardEvent.code
// names it, before it calls WebKey.
EMSCRIPTEN_KEEPALIVE char* WebKeyName() {
  return web::keyName;
}

// The key named in WebKeyName went down (`down`) or up; `mods` has bit 0
// Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num Lock. Returns 1 for a key the
// front end does not pass on (fullscreen, screenshot), which the page then
// leaves to the browser.
EMSCRIPTEN_KEEPALIVE int WebKey(int mods, int down) {
  using web::keyboard;
  const std::string position = web::keyName;
  keyboard.mods = {(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0,
                   (mods & 8) != 0, (mods & 16) != 0};
  if (!down) {
    if (keyboard.repeating == position) keyboard.typematic.Release();
    if (!keyboard.loneModifier.empty() && keyboard.loneModifier == position) {
      web::Post(keyboard.loneKey);
      keyboard.loneModifier.clear();
    }
    return 0;
  }
  if (keyboard.loneModifier != position) keyboard.loneModifier.clear();
  const player::Key key = player::KeyFromPosition(position, keyboard.mods);
  if (key.action != player::KeyAction::Keystroke) return 1;
  if (player::IsModifierPosition(position)) {
    keyboard.loneModifier = position;
    keyboard.loneKey = key;
    return 0;
  }
  web::Post(key);
  keyboard.repeating = position;
  keyboard.typematic.Press(0, web::Millis());
  return 0;
}

// The page lost the keyboard (another window took it): no key is held any
// more, and no modifier counts as pressed alone.
EMSCRIPTEN_KEEPALIVE void WebKeysLost() {
  web::keyboard.typematic.Release();
  web::keyboard.loneModifier.clear();
}

// A click or a tap on the picture: the space bar.
EMSCRIPTEN_KEEPALIVE void WebTap() {
  web::Post(player::KeyFromPosition("Space", {}));
}

}  // extern "C"
