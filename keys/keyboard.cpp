// The keyboard's rules in order: a press of another key ends a modifier's
// being alone, the key's meaning on a US keyboard, then the repeat.
#include "keys/keyboard.h"

namespace keys {

void Keyboard::Send(const Key& key) const {
  if (key.action == KeyAction::Keystroke) post_(key.code, key.scan);
}

void Keyboard::OtherKey(std::string_view place) {
  if (IsModifierPosition(place)) return;
  Key first{KeyAction::None, 0, 0};
  if (lone_.Other(first)) Send(first);
}

KeyAction Keyboard::Press(std::string_view place, Modifiers mods,
                          uint32_t now) {
  mods_ = mods;
  OtherKey(place);
  const Key key = KeyFromPosition(place, mods, own_);
  // Pause has no repeat, and as the key pressed last it ends the one of
  // the key held before.
  if (key.action == KeyAction::Pause) typematic_.Release();
  if (key.action != KeyAction::Keystroke) return key.action;
  if (IsModifierPosition(place)) {
    lone_.Press(place, key);
    return key.action;
  }
  Send(key);
  repeating_ = place;
  typematic_.Press(now);
  return key.action;
}

void Keyboard::Release(std::string_view place, Modifiers mods, uint32_t now) {
  mods_ = mods;
  if (typematic_.held && place == repeating_) typematic_.Release();
  lone_.Release(place, now);
}

KeyAction Keyboard::Tap(std::string_view place, Modifiers mods) {
  OtherKey(place);
  const Key key = KeyFromPosition(place, mods, own_);
  Send(key);
  return key.action;
}

void Keyboard::FocusLost() {
  typematic_.Release();
  lone_.FocusLost();
}

void Keyboard::PostDue(uint32_t now, bool focused) {
  Key key{KeyAction::None, 0, 0};
  if (lone_.TakeDue(now, key) && focused) Send(key);
  for (uint32_t due = typematic_.TakeDue(now); due > 0; --due) {
    Send(KeyFromPosition(repeating_, mods_, own_));
  }
}

int32_t Keyboard::MillisToNext(uint32_t now) const {
  const int32_t repeat = typematic_.MillisToNext(now);
  const int32_t lone = lone_.MillisToNext(now);
  if (repeat < 0) return lone;
  if (lone < 0) return repeat;
  return lone < repeat ? lone : repeat;
}

}  // namespace keys
