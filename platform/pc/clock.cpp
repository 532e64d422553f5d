// The wall clock: dot clocks of 25.175 MHz counted from power-on.
#include "platform/pc/clock.h"

namespace pc {

namespace {
// 25.175 MHz is 1007 dot clocks every 40,000 nanoseconds.
constexpr uint64_t DotsPerStep = 1007;
constexpr uint64_t NanosPerStep = 40000;
}  // namespace

uint64_t WallClock::Now() {
  const auto elapsed = std::chrono::steady_clock::now() - origin_;
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return static_cast<uint64_t>(nanos) * DotsPerStep / NanosPerStep;
}

std::chrono::steady_clock::time_point WallClock::WallTime(
    uint64_t moment) const {
  // Rounded up, so that a wait never ends before its moment.
  const uint64_t nanos =
      (moment * NanosPerStep + DotsPerStep - 1) / DotsPerStep;
  return origin_ + std::chrono::nanoseconds(nanos);
}

void WallClock::WaitUntil(uint64_t moment) {
  const auto deadline = WallTime(moment);
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_until(lock, deadline, [this] { return woken_; });
  woken_ = false;
}

void WallClock::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

}  // namespace pc
