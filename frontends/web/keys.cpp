#include "frontends/web/keys.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "frontends/web/host.h"
#include "keys/keymap.h"
#include "keys/typematic.h"
#include "platform/pc/machine.h"

namespace web {

namespace {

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

uint32_t Millis() {
  return static_cast<uint32_t>(static_cast<uint64_t>(web_now()));
}

void Post(const player::Key& key) {
  if (key.action == player::KeyAction::Keystroke) {
    pc::PostKeystroke(key.code, key.scan);
  }
}

}  // namespace

void PostDueRepeats() {
  // No key held, no repeat: the page's clock is not asked.
  if (!keyboard.typematic.held) return;
  for (uint32_t due = keyboard.typematic.TakeDue(Millis()); due > 0; --due) {
    Post(player::KeyFromPosition(keyboard.repeating, keyboard.mods));
  }
}

}  // namespace web

extern "C" {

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
