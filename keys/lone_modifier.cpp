// When a modifier let go alone becomes its keystroke.
#include "keys/lone_modifier.h"

namespace keys {

bool LoneModifier::Other(Key& key) {
  // Cleared even when nothing is pending, so the held modifier's later Release finds no match and
  // yields no keystroke.
  held_.clear();
  if (!pending_) return false;
  pending_ = false;
  key = key_;
  return true;
}

void LoneModifier::Release(std::string_view place, uint32_t now) {
  if (held_.empty() || place != held_) return;
  held_.clear();
  pending_ = true;
  releasedAt_ = now;
}

bool LoneModifier::TakeDue(uint32_t now, Key& key) {
  // The signed difference survives a clock wrap: released at 0xFFFFFFF0, now 0x86 gives 150, just
  // due.
  if (!pending_ ||
      static_cast<int32_t>(now - releasedAt_) < static_cast<int32_t>(GraceMs)) {
    return false;
  }
  pending_ = false;
  key = key_;
  return true;
}

int32_t LoneModifier::MillisToNext(uint32_t now) const {
  if (!pending_) return -1;
  // Released at 1000, now 1100: 50 left.
  const int32_t wait = static_cast<int32_t>(releasedAt_ + GraceMs - now);
  return wait > 0 ? wait : 0;
}

}  // namespace keys
