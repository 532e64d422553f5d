// The paced clock's arithmetic, and the native wall clock.
#include "platform/pc/clock.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>

#include "platform/pc/machine.h"

namespace pc {

namespace {

// In whole steps first, so that neither product can overflow.
uint64_t DotsToNanosUp(uint64_t dots) {
  return dots / DotsPerStep * NanosPerStep +
         (dots % DotsPerStep * NanosPerStep + DotsPerStep - 1) / DotsPerStep;
}
uint64_t NanosToDotsDown(uint64_t nanos) {
  return nanos / NanosPerStep * DotsPerStep +
         nanos % NanosPerStep * DotsPerStep / NanosPerStep;
}

const int64_t FrameNanos = static_cast<int64_t>(DotsToNanosUp(FrameDots));

}  // namespace

int64_t Pacer::Deadline(uint64_t moment) const {
  return origin_ + static_cast<int64_t>(DotsToNanosUp(moment));
}

uint64_t Pacer::MomentAt(int64_t wall) const {
  return wall <= origin_
             ? 0
             : NanosToDotsDown(static_cast<uint64_t>(wall - origin_));
}

void Pacer::Restart(int64_t wall, uint64_t moment) {
  origin_ = wall - static_cast<int64_t>(DotsToNanosUp(moment));
}

void Pacer::Reached(int64_t late) {
  if (late > FrameNanos) origin_ += late - FrameNanos;
}

// ------------------------------------------------------- ThreadWallClock

int64_t ThreadWallClock::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ThreadWallClock::SleepUntil(int64_t moment) {
#ifdef __linux__
  // A wait for a retrace or an interval's end should end as close to its
  // moment as the kernel can: by default a sleep of a thread may run 50 us
  // long.
  thread_local bool slackSet = false;
  if (!slackSet) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    slackSet = true;
  }
#endif
  const std::chrono::steady_clock::time_point deadline(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(moment)));
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_until(lock, deadline, [this] { return woken_; });
  woken_ = false;
}

void ThreadWallClock::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

}  // namespace pc
