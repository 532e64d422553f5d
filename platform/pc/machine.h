// The emulated PC behind platform.h, as the front ends and tests drive it:
// its options, the display's per-retrace samples, and running a program on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/stop_codes.h"

namespace pc {

// Time is counted in dot clocks of 25.175 MHz from the program's start.
constexpr uint64_t DotClockHz = 25175000;
// A frame of the 320 x 200 modes: 449 lines of 800 dot clocks.
constexpr uint64_t FrameDots = 359200;
// The vertical retrace: the last two lines of a frame.
constexpr uint64_t RetraceDots = 1600;

// What the display-combination call answers.
enum class Display { Color, Mono, None };

// A keystroke scheduled for the start of a retrace (counted from the first
// retrace after the mode set).
struct ScheduledKey {
  uint64_t retrace;
  uint8_t code;
};

// The wall clock that a paced run keeps step with, as the front end provides
// it: how to read it, how to sleep until one of its moments, how to be woken
// early. The machine never assumes threads: a front end that cannot block
// (a browser's main thread) sleeps in whatever way lets its page go on.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Nanoseconds on a clock that never goes back, from any origin. Called on
  // the program's thread, and by PostKeystroke on the thread that posts.
  virtual int64_t Now() = 0;
  // Returns once Now() has reached `moment`, or earlier when Wake has been
  // called since the last return (a Wake before the call makes it return at
  // once). Called only on the program's thread.
  virtual void SleepUntil(int64_t moment) = 0;
  // Ends the sleep under way, or else the next one. Safe from any thread,
  // the one that takes signals included.
  virtual void Wake() = 0;
};

// The native wall clock: std::chrono::steady_clock, and a condition variable
// to sleep on.
class ThreadWallClock final : public WallClock {
 public:
  int64_t Now() override;
  void SleepUntil(int64_t moment) override;
  void Wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

struct Options {
  uint8_t processorClass = 2;
  Display display = Display::Color;
  uint32_t heapBytes = 196608;
  std::vector<uint8_t> typeAhead;
  std::vector<ScheduledKey> keys;
  // End the run after this many retraces in the planar mode.
  std::optional<uint64_t> maxRetraces;
  // Pace the virtual clock to this wall clock: every wait also sleeps until
  // its moment arrives there. Null: the virtual clock alone. Not owned; it
  // must outlive the run.
  WallClock* pacedBy = nullptr;
  // A person types on a paced run (PostKeystroke): a key read that no
  // scheduled keystroke can answer waits for them instead of ending the run.
  bool keyboard = false;
  // Start at this retrace of the planar mode (counted as the samples are;
  // see moment.h): up to its start the virtual clock runs alone, unpaced,
  // no sample is taken, and keystrokes and presses of Pause posted meanwhile
  // are dropped, so the machine stands there as a virtual run without them
  // does; from it on the run is paced (with a wall clock) and sampled.
  // 0: from the start of the run.
  uint64_t startAt = 0;
};

// What the display samples when a retrace ends: the picture at the start
// address latched when that retrace began, and the DAC, both as they stand.
struct RetraceSample {
  uint64_t retrace;      // 0 for the first retrace after the mode set
  uint16_t start;        // latched start address
  const uint32_t* vram;  // 65,536 words, plane p in bits 8p to 8p + 7
  const uint8_t* dac;    // 768 bytes of 6-bit components
  // On a paced run, the microseconds measured on the wall clock from the
  // mode set to the moment this retrace began; 0 on the virtual clock alone.
  int64_t startMicros;
  // Whether video memory, and the DAC, are as they were at the previous
  // sample: nothing written to them since. A mode set counts as a write of
  // both, so the first sample of the planar mode has both false.
  bool sameVram = false;
  bool sameDac = false;
  // Where video memory may have been written since the previous sample: a
  // bit for each granule of WrittenGranuleWords words (granule g in bit
  // g mod 64 of word g / 64), or null for anywhere.
  const uint64_t* writtenGranules = nullptr;
  // The words of writtenGranules that can have a bit set: first to end.
  uint16_t writtenFirst = 0;
  uint16_t writtenEnd = 0;
};

// How the program looks for a keystroke (int 16h).
enum class KeyLook {
  Check,  // function 01h or 11h: whether one is waiting; the program goes on
  Read,   // function 00h or 10h: takes one, waiting until one is there
};

// Receives what the machine produces. Every callback runs on the thread that
// runs the program.
struct Observer {
  virtual ~Observer() = default;
  // Standard output bytes, unchanged.
  virtual void Output(const char* bytes, size_t count) = 0;
  // The planar mode begins (mode 13h set) or ends (another mode set).
  virtual void PlanarMode(bool /*active*/) {}
  // One retrace of the planar mode has ended.
  virtual void Retrace(const RetraceSample& /*sample*/) {}
  // The program looks for a keystroke and finds none waiting. `canCome`
  // says whether one can still come to it: for a read, one that can arrive
  // while it waits (a scheduled keystroke in the planar mode, a person
  // typing on a paced run); for a check, one that can arrive at any time
  // from now on. A read that none can answer could only wait for ever: the
  // machine ends the run right after this call (Outcome::keystrokeNeverComes).
  // A request to end made here (RequestHalt) ends the run before the look
  // returns to the program.
  virtual void NoKeystrokeWaiting(KeyLook /*look*/, bool /*canCome*/) {}
};

// How a run ended.
struct Outcome {
  int exitCode;  // the program's, or the one the run was stopped with
  // Why the machine stopped it, or the reason given to RequestHalt; empty
  // otherwise.
  std::string reason;
  // Keystrokes left unread in the keyboard buffer when the run ended, and
  // the first of them (character code low, scan code high), oldest first,
  // as the command interpreter after the program would read them.
  size_t keysWaiting = 0;
  uint16_t firstKeysLeft[4] = {};
  // Whether the machine ended the run because the program reads a
  // keystroke that can never come.
  bool keystrokeNeverComes = false;
};

// Runs `program` on a freshly powered-on PC until it exits. Only one machine
// runs at a time in a process: the platform functions act on it.
Outcome Run(const Options& options, Observer& observer,
            const std::function<void()>& program);

// Ways in from another thread (or from an observer's callback); both are
// safe to call at any time, also when no run is active.
// A keystroke (character code, scan code) arrives now. On a paced run it
// enters the keyboard buffer at the virtual moment that matches this moment
// of the wall clock, ending a key read that waits; while the program runs
// between waits (it is behind the wall clock then), at once.
void PostKeystroke(uint8_t code, uint8_t scan);
// The Pause key was pressed now: the machine holds, as a PC's BIOS does,
// until the next keystroke posted whose key is not a shift or lock key
// (Shift, Ctrl, Alt, Caps Lock, Num Lock, Scroll Lock), which ends the hold
// and is discarded, as are the shift and lock keys' keystrokes meanwhile.
// While held, no retrace comes and the virtual clock stands still. On a
// paced run the hold begins where a keystroke posted now would enter, and
// the pace goes on afterwards from where it stood.
void PressPause();
// Ends the run at its next platform call, or at once when it waits, with
// this exit code.
void RequestHalt(int exitCode, const std::string& reason);

// Whether the program of the run under way can still get a keystroke: one
// waits in the keyboard buffer, one is scheduled and still to arrive (also
// before the planar mode it arrives in: the program may go on to it), or a
// person types on a paced run. On the program's thread (an observer's
// callback); false when no run is active.
bool KeystrokeCanCome();

}  // namespace pc
