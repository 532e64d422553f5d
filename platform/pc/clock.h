// The two clocks that move the emulated PC's time: the virtual one, which
// jumps to whatever moment a wait asks for, and the wall clock, which sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pc {

// Microseconds to dot clocks, rounded up (25.175 dot clocks a microsecond is
// 1007 every 40).
constexpr uint64_t MicrosToDots(uint64_t micros) {
  return (micros * 1007 + 39) / 40;
}

class Clock {
 public:
  virtual ~Clock() = default;
  // The current time in dot clocks since power-on.
  virtual uint64_t Now() = 0;
  // Waits until `moment`. The wall clock may return earlier, when Wake is
  // called from another thread; the virtual clock is at `moment` afterwards.
  virtual void WaitUntil(uint64_t moment) = 0;
  // Ends a WaitUntil early; safe from any thread.
  virtual void Wake() {}
  // True when time passes only in waits.
  virtual bool IsVirtual() const = 0;
};

// Deterministic time: the program's code between waits takes none.
class VirtualClock final : public Clock {
 public:
  uint64_t Now() override { return now_; }
  void WaitUntil(uint64_t moment) override {
    if (moment > now_) now_ = moment;
  }
  bool IsVirtual() const override { return true; }

 private:
  uint64_t now_ = 0;
};

// The same model on the wall clock: waits block on a condition variable, so
// the process does not spin while the program waits.
class WallClock final : public Clock {
 public:
  WallClock() : origin_(std::chrono::steady_clock::now()) {}
  uint64_t Now() override;
  void WaitUntil(uint64_t moment) override;
  void Wake() override;
  bool IsVirtual() const override { return false; }
  // The steady-clock instant of a moment in dot clocks.
  std::chrono::steady_clock::time_point WallTime(uint64_t moment) const;

 private:
  std::chrono::steady_clock::time_point origin_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

}  // namespace pc
