// The repeat of a held key, as a PC keyboard's typematic makes it; the
// keyboard (keyboard.h) drives it with the front end's clock.
#pragma once

#include <cstdint>

namespace keys {

// A PC keyboard's typematic repeat of the key held last: the first repeat
// 500 ms after the press, then one every 92 ms (10.9 a second). Times are in
// milliseconds of a clock that may wrap.
struct TypematicRepeat {
  static constexpr uint32_t DelayMs = 500;
  static constexpr uint32_t PeriodMs = 92;
  bool held = false;    // a key is held, and repeats
  uint32_t nextAt = 0;  // when its next repeat is due

  void Press(uint32_t now) {
    held = true;
    nextAt = now + DelayMs;
  }
  void Release() { held = false; }
  // How many repeats are due by `now`; the next one moves past it.
  uint32_t TakeDue(uint32_t now);
  // Milliseconds until the next repeat (0 when one is due), or -1 when no
  // key is held.
  int32_t MillisToNext(uint32_t now) const;
};

}  // namespace keys
