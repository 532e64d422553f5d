// What the emulated PC's own files share: the machine that the platform
// functions act on, and the way a run is ended from inside a platform call.
// Its clock and events are in machine.cpp, its BIOS services in bios.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace pc {

// Thrown through the program's frames to end a run: PlatformExit, the
// machine's own stops, a fault. Caught by Run and TestMachine::Call.
struct Halt {
  int code;
  std::string reason;
};

// Exit code for a fault of the program that the machine detects (a block
// given back that was not taken).
constexpr int FaultExitCode = 70;

// Ends the run with FaultExitCode and a reason.
[[noreturn]] void MachineFault(const std::string& what);

constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();

class Machine {
 public:
  Machine(const Options& options, Observer& observer);

  Clock& clock() { return *clock_; }
  Heap& heap() { return heap_; }
  Observer& observer() { return observer_; }
  const Options& options() const { return options_; }
  uint16_t latchedStart() const { return latchedStart_; }
  size_t keysWaiting() const { return keys_.size(); }

  // ------------------------------------------- the clock (machine.cpp)

  // Brings the machine up to the clock's present: outside requests first,
  // then every event due by now.
  void Sync();
  // The clock's time.
  uint64_t Now();
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // The program polls for the outside world: move on to the next event.
  void Idle();
  // A keystroke enters the keyboard buffer now.
  void PushKey(uint16_t key);
  // Ends planar-mode reporting when a run stops inside it.
  void Shutdown();

  // ------------------------------------------------ the BIOS (bios.cpp)

  void Interrupt(uint8_t vector, BiosRegs& regs);

 private:
  uint64_t NextRetraceEdge() const;
  uint64_t NextEventTime() const;
  void ProcessEventsUpTo(uint64_t t);
  void AdvanceTo(uint64_t target);
  void BeginRetrace();
  void EndRetrace();
  uint8_t ReadInputStatus();
  void TakeInbox();

  void VideoService(BiosRegs& regs);
  void SetMode(uint8_t mode);
  void SystemService(BiosRegs& regs);
  void KeyboardService(BiosRegs& regs);
  bool KeyCanArrive() const;

  Options options_;
  Observer& observer_;
  std::unique_ptr<Clock> clock_;
  VirtualClock* virtualClock_ = nullptr;  // clock_ when it is the virtual one
  // The time of the next retrace edge or timer end: nothing is due before.
  uint64_t dueAt_ = 0;
  Heap heap_;
  uint8_t videoMode_ = 0x03;

  // The retrace: the absolute number of the next retrace whose start is
  // still to come, and whether the one before it is under way.
  uint64_t nextRetrace_ = 0;
  bool inRetrace_ = false;
  uint16_t latchedStart_ = 0;

  // The planar mode: retraces are counted from the first one that starts
  // after the mode set.
  bool planar_ = false;
  uint64_t planarFirst_ = 0;
  uint64_t modeSetTime_ = 0;
  std::chrono::steady_clock::time_point modeSetWall_;
  int64_t startMicros_ = 0;
  uint64_t samples_ = 0;

  // The BIOS event wait.
  bool timerActive_ = false;
  uint64_t timerEnd_ = 0;
  volatile uint8_t* timerFlag_ = nullptr;

  // The keyboard buffer and the keystrokes still to arrive.
  std::deque<uint16_t> keys_;
  std::vector<ScheduledKey> schedule_;
  size_t nextKey_ = 0;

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
// Makes `machine` the current one, guarded against PostKeystroke's Wake.
void SetCurrent(Machine* machine);
// Drops whatever other threads have sent.
void ClearInbox();

}  // namespace pc
