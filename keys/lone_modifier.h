// A modifier key (Shift, Ctrl, Alt) pressed and let go with no other key
// between is a keystroke of its own, as on a PC; Alt of Alt+Enter is not.
// The keystroke goes to the intro only once the front end has kept the
// focus a moment after the release: a window manager's Alt+Tab takes the
// Tab and then the focus, and the Alt's release can reach the window just
// before the focus goes. Times are in milliseconds of a clock that may wrap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "keys/keymap.h"

namespace keys {

class LoneModifier {
 public:
  // Long enough for a window manager to move the focus after the release.
  static constexpr uint32_t GraceMs = 150;

  // The modifier at `place` was pressed; `key` is its keystroke.
  void Press(std::string_view place, Key key) {
    held_ = place;
    key_ = key;
  }
  // Another key was pressed: the modifier held is no longer alone. Returns
  // whether a lone modifier let go before it is still to come, in `key`: it
  // goes first.
  bool Other(Key& key);
  // The key at `place` was let go at `now`.
  void Release(std::string_view place, uint32_t now);
  // The focus went: what is held or let go is no keystroke.
  void FocusLost() {
    held_.clear();
    pending_ = false;
  }
  // The keystroke due by `now`, if any.
  bool TakeDue(uint32_t now, Key& key);
  // Milliseconds until a keystroke is due (0: now), -1 when none is to come.
  int32_t MillisToNext(uint32_t now) const;

 private:
  std::string held_;  // the place of the modifier pressed alone, or empty
  Key key_{KeyAction::None, 0, 0};
  bool pending_ = false;  // let go, the keystroke still to come
  uint32_t releasedAt_ = 0;
};

}  // namespace keys
