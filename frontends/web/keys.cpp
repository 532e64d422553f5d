#include "frontends/web/keys.h"

#include <emscripten.h>

#include <cstdint>

#include "frontends/web/host.h"
#include "keys/keyboard.h"
#include "platform/pc/machine.h"

namespace frontends::web {

namespace {

// The page's keys, into the intro's keyboard buffer.
keys::Keyboard keyboard{pc::PostKeystroke};

// Where the page writes the name of a key's place before it calls WebKey.
char keyName[32];

// The page's clock in milliseconds, as the keyboard counts them.
uint32_t Millis() {
  return static_cast<uint32_t>(static_cast<uint64_t>(web_now()));
}

}  // namespace

void PostDueKeys() {
  keyboard.PostDue(Millis());
}

}  // namespace frontends::web

namespace web = frontends::web;

extern "C" {

// Where the page writes the name of a key's place, as KeyboardEvent.code
// names it, before it calls WebKey.
EMSCRIPTEN_KEEPALIVE char* WebKeyName() {
  return web::keyName;
}

// The key named in WebKeyName went down (`down`) or up; `mods` has bit 0
// Shift, 1 Ctrl, 2 Alt, 3 Caps Lock, 4 Num Lock. Returns 1 for a key the
// front end does not pass on (fullscreen, screenshot, Ctrl+C, Ctrl+Z),
// which the page then leaves to the browser.
EMSCRIPTEN_KEEPALIVE int WebKey(int mods, int down) {
  const keys::Modifiers state{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0,
                              (mods & 8) != 0, (mods & 16) != 0};
  if (!down) {
    web::keyboard.Release(web::keyName, state, web::Millis());
    return 0;
  }
  const keys::KeyAction action =
      web::keyboard.Press(web::keyName, state, web::Millis());
  if (action == keys::KeyAction::Pause) {
    pc::PressPause();
    return 0;
  }
  return action == keys::KeyAction::Keystroke || action == keys::KeyAction::None
             ? 0
             : 1;
}

// The page lost the keyboard (another window took it): no key is held any
// more, and no modifier counts as pressed alone.
EMSCRIPTEN_KEEPALIVE void WebKeysLost() {
  web::keyboard.FocusLost();
}

// A click or a tap on the picture: the space bar.
EMSCRIPTEN_KEEPALIVE void WebTap() {
  web::keyboard.Tap("Space", {});
}

}  // extern "C"
