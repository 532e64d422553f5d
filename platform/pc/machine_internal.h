// What the emulated PC's own files share: the machine that the platform
// functions act on, and the way a run is ended from inside a platform call.
// Its clock and events are in machine.cpp, its BIOS services in bios.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace pc {

// Thrown through the program's frames to end a run: PlatformExit, the
// machine's own stops, a fault. Caught where the program was started (Run).
struct Halt {
  int code;
  std::string reason;
  bool keystrokeNeverComes = false;  // a key wait that nothing can end
};

// Ends the run with FaultExitCode and a reason.
[[noreturn]] void MachineFault(const std::string& what);

constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();

// A keystroke (character code low, scan code high) or a press of Pause, as
// another thread posted it: the wall clock at its posting (0 when not
// paced), and, once taken during a sleep, the virtual moment it arrives at.
struct PostedKey {
  uint16_t key;
  int64_t wall;
  bool pause;
  uint64_t moment;
};

class Machine {
 public:
  // Powers the machine on and makes it the current one.
  Machine(const Options& options, Observer& observer);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Heap& heap() { return heap_; }
  Observer& observer() { return observer_; }
  const Options& options() const { return options_; }
  uint16_t latchedStart() const { return latchedStart_; }
  // The virtual clock, in dot clocks since power-on.
  uint64_t now() const { return now_; }
  size_t keysWaiting() const { return keys_.size(); }
  const std::deque<uint16_t>& keysLeft() const { return keys_; }
  // Whether a keystroke waits or can still arrive (see KeystrokeCanCome).
  bool KeystrokeCanCome() const;

  // ------------------------------------------- the clock (machine.cpp)

  // What pc::CatchUp does: takes what the inbox holds, then processes every
  // event due by now.
  void CatchUp();
  // Input Status 1.
  uint8_t ReadInputStatus();
  // The program polls for the outside world: move on to the next event.
  void Idle();
  // A keystroke enters the keyboard buffer now.
  void PushKey(uint16_t key);
  // Ends planar-mode reporting when a run stops inside it.
  void Shutdown();

  // ------------------------------------------------ the BIOS (bios.cpp)

  void Interrupt(uint8_t vector, BiosRegs& regs);

 private:
  void SetDueAt(uint64_t t);
  uint64_t NextRetraceEdge() const;
  uint64_t NextEventTime() const;
  void ProcessDueEvents();
  void AdvanceTo(uint64_t target, bool untilKey = false);
  uint64_t Pace(uint64_t moment);
  void TakeInbox(bool sleeping);
  void Hold(int64_t pressed, std::deque<PostedKey>& after);
  void BeginRetrace();
  void EndRetrace();

  void VideoService(BiosRegs& regs);
  void SetMode(uint8_t mode);
  void SystemService(BiosRegs& regs);
  void KeyboardService(BiosRegs& regs);
  bool KeyCanArrive() const;
  [[noreturn]] void EndForKeystroke() const;

  Options options_;
  Observer& observer_;
  Heap heap_;
  uint8_t videoMode_ = 0x03;

  // The wall clock a paced run keeps step with (null on the virtual clock
  // alone), and where the run stands against it.
  WallClock* wall_;
  Pacer pacer_;
  // Up to the start of the retrace the options start at: the virtual clock
  // alone, no samples, no keystrokes from a person (Options::startAt).
  bool seeking_;

  // The virtual clock, in dot clocks since power-on: it moves only in
  // waits. Nothing is due before dueAt_.
  uint64_t now_ = 0;
  uint64_t dueAt_ = 0;

  // The retrace: the absolute number of the next retrace whose start is
  // still to come, and whether the one before it is under way.
  uint64_t nextRetrace_ = 0;
  bool inRetrace_ = false;
  uint16_t latchedStart_ = 0;

  // The planar mode: retraces are counted from the first one that starts
  // after the mode set.
  bool planar_ = false;
  uint64_t planarFirst_ = 0;
  int64_t modeSetWall_ = 0;  // the wall clock at the mode set, when paced
  uint64_t modeSetAt_ = 0;   // and the virtual clock's
  int64_t startMicros_ = 0;
  uint64_t samples_ = 0;

  // The BIOS event wait.
  bool timerActive_ = false;
  uint64_t timerEnd_ = 0;
  volatile uint8_t* timerFlag_ = nullptr;

  // The keyboard buffer, the scheduled keystrokes still to arrive, and the
  // keystrokes (and presses of Pause) a person posted during a sleep, each
  // due at the virtual moment that matches its posting.
  std::deque<uint16_t> keys_;
  std::vector<ScheduledKey> schedule_;
  size_t nextKey_ = 0;
  std::deque<PostedKey> arrivals_;

  // Events processed so far.
  uint64_t events_ = 0;

  // Input Status 1 polling: a wait counter, and the last read.
  uint64_t epoch_ = 0;
  bool statusValid_ = false;
  uint64_t statusEpoch_ = 0;
  uint8_t statusValue_ = 0;
};

// The machine the platform functions act on; null when none runs.
extern Machine* current;
inline Machine& M() {
  return *current;
}

}  // namespace pc
