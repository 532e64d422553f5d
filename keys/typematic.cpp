// A held key's repeats: how many are due, and when the next one comes.
#include "keys/typematic.h"

namespace keys {

uint32_t TypematicRepeat::TakeDue(uint32_t now) {
  uint32_t due = 0;
  while (held && static_cast<int32_t>(now - nextAt) >= 0) {
    ++due;
    nextAt += PeriodMs;
  }
  return due;
}

int32_t TypematicRepeat::MillisToNext(uint32_t now) const {
  if (!held) return -1;
  const int32_t wait = static_cast<int32_t>(nextAt - now);
  return wait > 0 ? wait : 0;
}

}  // namespace keys
