// The keyboard of every front end that takes keys (the window, the terminal,
// the page): keys by their place on a US keyboard (keymap.h) become the
// keystrokes a PC's keyboard and BIOS would give the intro, with the
// typematic repeat of the key held last (typematic.h) and a modifier
// pressed and let go alone as a keystroke of its own once the focus has
// stayed (lone_modifier.h). A front end maps its own events onto places and
// passes them in, with its clock in milliseconds (one that may wrap); the
// keystrokes come out through the function it gives. Every press comes in
// through Press or Tap, so a rule that holds presses back has one place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "keys/keymap.h"
#include "keys/lone_modifier.h"
#include "keys/typematic.h"

namespace keys {

class Keyboard {
 public:
  // Where the keystrokes go: the intro's keyboard buffer, for the front
  // ends (pc::PostKeystroke).
  using Post = std::function<void(uint8_t code, uint8_t scan)>;

  // `own` says which keys the front end takes for itself (FrontEndKeys).
  explicit Keyboard(Post post, FrontEndKeys own = {})
      : post_(std::move(post)), own_(own) {}

  // The key at `place` went down at `now`, the shift state being `mods`.
  // The host's own repeats are not passed in: the typematic makes them.
  // Returns what the key asks of the front end: Keystroke when the keyboard
  // took care of it (posted it, or holds a modifier back until it is let
  // go), None when it is nothing, else the front end's own action.
  KeyAction Press(std::string_view place, Modifiers mods, uint32_t now);
  // The key at `place` was let go at `now`, the focus still here.
  void Release(std::string_view place, Modifiers mods, uint32_t now);
  // A key pressed and let go at once, as a terminal reports keys and a tap
  // on the picture gives the space bar: no repeat, and no modifier alone to
  // wait for. Returns what the key asks of the front end, as Press does.
  KeyAction Tap(std::string_view place, Modifiers mods);
  // The focus went: no key is held any more, and no modifier counts as
  // pressed alone.
  void FocusLost();

  // Posts the keystrokes that time has brought by `now`: the held key's
  // repeats, and a lone modifier's keystroke once its grace has passed,
  // when the front end still has the focus (`focused`; one that hears of
  // the focus going only later says so here).
  void PostDue(uint32_t now, bool focused = true);
  // Milliseconds until PostDue has one to post (0: now), -1 when none is to
  // come.
  int32_t MillisToNext(uint32_t now) const;

 private:
  void Send(const Key& key) const;
  // A press of a key other than a modifier: a lone modifier let go before
  // it goes first, and one still held is no longer alone.
  void OtherKey(std::string_view place);

  Post post_;
  FrontEndKeys own_;
  Modifiers mods_;  // as the last key event left them, for the repeats
  LoneModifier lone_;
  TypematicRepeat typematic_;
  std::string repeating_;  // the place of the key that repeats
};

}  // namespace keys
