// The emulated PC's time: dot clocks of 25.175 MHz, 1007 of them every
// 40,000 nanoseconds, and the arithmetic that paces them to a wall clock.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint64_t DotsPerStep = 1007;
constexpr uint64_t NanosPerStep = 40000;

// Microseconds to dot clocks, rounded up.
constexpr uint64_t MicrosToDots(uint64_t micros) {
  constexpr uint64_t MicrosPerStep = NanosPerStep / 1000;
  return (micros * DotsPerStep + MicrosPerStep - 1) / MicrosPerStep;
}

// Where a paced run stands against its wall clock: the wall-clock moment at
// which each virtual moment is due, counted from the start of the run, and
// how far the run has fallen behind.
class Pacer {
 public:
  explicit Pacer(int64_t origin) : origin_(origin) {}

  // The wall-clock moment, in nanoseconds, at which virtual `moment` is due;
  // rounded up, so that a wait never ends before its moment.
  int64_t Deadline(uint64_t moment) const;
  // The virtual moment due at wall-clock `wall`, rounded down; 0 before the
  // start.
  uint64_t MomentAt(int64_t wall) const;
  // A moment was reached `late` nanoseconds after its deadline. Of a delay
  // longer than a frame the run keeps one frame to catch up and falls behind
  // by the rest: it runs late rather than racing, and never catches up by
  // more than one frame at a time.
  void Reached(int64_t late);
  // From now on virtual `moment` is due at wall-clock `wall` (a run that
  // has reached its starting moment unpaced), and the moments after it
  // follow from there.
  void Restart(int64_t wall, uint64_t moment);
  // The run was held for `nanos` (the Pause key): every moment from the
  // present on is due that much later.
  void Hold(int64_t nanos) {
    if (nanos > 0) origin_ += nanos;
  }

 private:
  int64_t origin_;  // the start of the run, plus what it has fallen behind
};

}  // namespace pc
