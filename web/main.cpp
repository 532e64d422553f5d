// intro in a browser: the emulated PC on the page's main thread. Its waits
// sleep through Asyncify, so the page stays responsive while the intro
// waits for a retrace or a timer; the page script (page.js) draws the
// newest picture at each animation frame and feeds keys in. The same build
// also runs on the virtual clock, for checking it against intro-capture
// under node.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "window/keymap.h"

// The page's side, in library.js.
extern "C" {
// Sleeps up to `ms` milliseconds of the page's clock, or until WebWake.
void web_sleep(double ms);
// Ends a web_sleep early (from a key); it returns after this call has.
void web_wake();
// The page's clock in milliseconds: it stands still while the tab is
// hidden, so a hidden tab neither works nor catches up afterwards.
double web_now();
void web_output(const char* bytes, size_t count);
void web_planar(int active);
// Puts 320 x 200 RGBA pixels into the canvas; `retrace` is their number.
void web_draw(const uint8_t* rgba, double retrace);
// The virtual run's samples: the gathered picture and the DAC.
void web_sample(double retrace, int start, const uint8_t* pixels,
                const uint8_t* dac);
}

namespace web {

namespace {

constexpr int Pixels = 320 * 200;

// PROTOTYPE: the paced clock, until the emulated PC has its own: virtual
// time that moves only in waits, each wait also sleeping until its moment
// arrives on the page's clock.
class PageClock final : public pc::Clock {
 public:
  uint64_t Now() override { return now_; }
  void WaitUntil(uint64_t moment) override {
    const double due = origin_ + static_cast<double>(moment) * 1000.0 /
                                     static_cast<double>(pc::DotClockHz);
    woken_ = false;
    const double wait = due - web_now();
    if (wait > 0) web_sleep(wait);
    if (woken_) {
      // A key: time moves on to the page's present, never past the moment.
      const double at = (web_now() - origin_) *
                        static_cast<double>(pc::DotClockHz) / 1000.0;
      const uint64_t dots = at > 0 ? static_cast<uint64_t>(at) : 0;
      if (dots > now_) now_ = dots < moment ? dots : moment;
      return;
    }
    if (moment > now_) now_ = moment;
    // A host that has fallen behind runs late rather than racing.
    const double late = web_now() - due;
    if (late > 1000.0 / 70.0) origin_ += late;
  }
  void Wake() override {
    woken_ = true;
    web_wake();
  }
  bool IsVirtual() const override { return false; }

 private:
  double origin_ = web_now();
  uint64_t now_ = 0;
  bool woken_ = false;
};

// The newest complete picture, as the display sampled it.
struct Shown {
  uint8_t pixels[Pixels];
  uint8_t dac[768];
  int64_t retrace = -1;
  bool fresh = false;
  uint8_t rgba[Pixels * 4];
} shown;

struct PageObserver final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void PlanarMode(bool active) override { web_planar(active ? 1 : 0); }
  void Retrace(const pc::RetraceSample& sample) override {
    pc::GatherPicture(sample.vram, sample.start, shown.pixels);
    std::memcpy(shown.dac, sample.dac, sizeof shown.dac);
    shown.retrace = static_cast<int64_t>(sample.retrace);
    shown.fresh = true;
  }
};

struct SampleObserver final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void Retrace(const pc::RetraceSample& sample) override {
    pc::GatherPicture(sample.vram, sample.start, shown.pixels);
    web_sample(static_cast<double>(sample.retrace), sample.start,
               shown.pixels, sample.dac);
  }
};

// A keyboard as the desktop window has it: the typematic repeat of the key
// held last, and a modifier that counts only when let go alone.
struct Keyboard {
  window::TypematicRepeat typematic;
  std::string repeating;
  window::Modifiers mods;  // as the last key event left them
  std::string loneModifier;
  window::Key loneKey{};
} keyboard;

uint32_t Millis() {
  return static_cast<uint32_t>(static_cast<uint64_t>(web_now()));
}

std::string reason;
char keyName[32];

}  // namespace

}  // namespace web

extern "C" {

// Runs the intro for a person on the paced clock; returns its exit code.
EMSCRIPTEN_KEEPALIVE int WebPlay() {
  web::PageClock clock;
  web::PageObserver observer;
  pc::Options options;
  options.clock = &clock;
  web::shown.retrace = -1;
  web::shown.fresh = false;
  const pc::Outcome outcome =
      pc::Run(options, observer, [] { RunIntro(); });
  return outcome.exitCode;
}

// Runs the intro on the virtual clock with intro-capture's options; each
// retrace goes to web_sample. Returns the exit code; WebReason tells why
// the machine stopped it, when it did.
EMSCRIPTEN_KEEPALIVE int WebCapture(int cpu, int display, uint32_t heap,
                                    double maxRetraces,
                                    const uint8_t* typeAhead, int typed,
                                    const double* keys, int keyCount) {
  pc::Options options;
  options.processorClass = static_cast<uint8_t>(cpu);
  options.display = static_cast<pc::Display>(display);
  options.heapBytes = heap;
  if (maxRetraces >= 0) options.maxRetraces = static_cast<uint64_t>(maxRetraces);
  options.typeAhead.assign(typeAhead, typeAhead + typed);
  for (int i = 0; i < keyCount; ++i) {
    options.keys.push_back({static_cast<uint64_t>(keys[2 * i]),
                            static_cast<uint8_t>(keys[2 * i + 1])});
  }
  web::SampleObserver observer;
  const pc::Outcome outcome =
      pc::Run(options, observer, [] { RunIntro(); });
  web::reason = outcome.reason;
  return outcome.exitCode;
}

EMSCRIPTEN_KEEPALIVE const char* WebReason() {
  return web::reason.c_str();
}

// The newest picture into the canvas, when there is one not drawn yet.
EMSCRIPTEN_KEEPALIVE void WebFrame() {
  using web::shown;
  for (uint32_t due = web::keyboard.typematic.TakeDue(web::Millis()); due > 0;
       --due) {
    const window::Key key = window::KeyFromPosition(web::keyboard.repeating,
                                                    web::keyboard.mods);
    if (key.action == window::KeyAction::Keystroke)
      pc::PostKeystroke(key.code, key.scan);
  }
  if (!shown.fresh) return;
  shown.fresh = false;
  uint8_t colours[768];
  for (int i = 0; i < 768; ++i)
    colours[i] = static_cast<uint8_t>(((shown.dac[i] & 63) * 255 + 31) / 63);
  uint8_t* out = shown.rgba;
  for (int i = 0; i < web::Pixels; ++i, out += 4) {
    const uint8_t* c = colours + 3 * shown.pixels[i];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = 255;
  }
  web_draw(shown.rgba, static_cast<double>(shown.retrace));
}

// Where the page writes the name of a key's place, as KeyboardEvent.code
// names it, before calling WebKey.
EMSCRIPTEN_KEEPALIVE char* WebKeyName() {
  return web::keyName;
}

// The key named in WebKeyName went down (`down`) or up; `mods` has bit 0 Shift, 1 Ctrl, 2 Alt,
// 3 Caps Lock, 4 Num Lock. Returns 1 when the page should leave the key to
// the browser.
EMSCRIPTEN_KEEPALIVE int WebKey(int mods, int down) {
  using web::keyboard;
  const std::string position = web::keyName;
  const window::Modifiers m{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0,
                            (mods & 8) != 0, (mods & 16) != 0};
  keyboard.mods = m;
  if (!down) {
    if (keyboard.repeating == position) keyboard.typematic.Release();
    if (!keyboard.loneModifier.empty() && keyboard.loneModifier == position) {
      pc::PostKeystroke(keyboard.loneKey.code, keyboard.loneKey.scan);
      keyboard.loneModifier.clear();
    }
    return 0;
  }
  if (keyboard.loneModifier != position) keyboard.loneModifier.clear();
  const window::Key key = window::KeyFromPosition(position, m);
  if (key.action != window::KeyAction::Keystroke) return 1;
  if (window::IsModifierPosition(position)) {
    keyboard.loneModifier = position;
    keyboard.loneKey = key;
    return 0;
  }
  pc::PostKeystroke(key.code, key.scan);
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
  const window::Key key = window::KeyFromPosition("Space", {});
  pc::PostKeystroke(key.code, key.scan);
}

}  // extern "C"
