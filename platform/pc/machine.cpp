// The emulated PC: its clock and the events it drives (the retrace, the
// BIOS event wait, scheduled keystrokes), the BIOS services, the keyboard
// buffer and the heap, and the platform functions of platform.h over them.
//
// Timing model. Time is counted in dot clocks of 25.175 MHz. Frame n starts
// at n * 359,200; its vertical retrace covers the last 1,600 dot clocks (two
// lines), from 357,600 + n * 359,200 up to (n + 1) * 359,200. Events are
// processed in time order whenever the clock reaches them, in whichever call
// that happens:
//   - a retrace start latches the CRTC start address and delivers the
//     keystrokes scheduled for it;
//   - a retrace end hands the display its sample (the picture at the latched
//     address and the DAC, as they stand then);
//   - the end of a BIOS event wait sets bit 7 of the caller's flag byte.
// All events at or before an instant are processed before a port access or
// BIOS call at that instant: a retrace that begins at an instant is already
// under way, its start address already latched, and a write at that instant
// counts from the next retrace.
//
// On the virtual clock the program's code between waits takes no time; only
// waits move the clock. A read of Input Status 1 at the same instant as the
// read before it (no wait in between) moves the clock on to the next change
// of the retrace bit, so a poll loop ends exactly where the bit changes. On
// the wall clock the same read sleeps until that change instead of spinning.
#include "platform/pc/machine.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/vga.h"
#include "platform/platform.h"

namespace pc {

Machine* current = nullptr;

namespace {

constexpr size_t KeyboardBufferSize = 15;
constexpr uint8_t RetraceBit = 0x08;

uint64_t RetraceStart(uint64_t n) {
  return FrameDots * n + FrameDots - RetraceDots;
}
uint64_t RetraceEnd(uint64_t n) {
  return FrameDots * (n + 1);
}

// Dot clocks to microseconds, rounded down (25.175 dot clocks a
// microsecond is 1007 every 40).
int64_t DotsToMicros(uint64_t dots) {
  return static_cast<int64_t>(dots * 40 / 1007);
}

// What other threads hand to a run on the wall clock.
struct Inbox {
  std::mutex mutex;
  std::deque<uint16_t> keys;
  bool haltRequested = false;
  int haltCode = 0;
  std::string haltReason;
  std::atomic<bool> pending{false};
};
Inbox inbox;

std::mutex currentMutex;  // guards `current` against PostKeystroke's Wake

}  // namespace

Machine::Machine(const Options& options, Observer& observer)
    : options_(options), observer_(observer), heap_(options.heapBytes) {
  if (options.realtime) {
    clock_ = std::make_unique<WallClock>();
  } else {
    auto clock = std::make_unique<VirtualClock>();
    virtualClock_ = clock.get();
    clock_ = std::move(clock);
  }
  dueAt_ = NextEventTime();
  VgaReset();
  videoMode_ = options.display == Display::Mono ? 0x07 : 0x03;
  for (uint8_t code : options.typeAhead) PushKey(code);
  // Keystrokes at the same retrace keep the order they were given in.
  schedule_ = options.keys;
  std::stable_sort(schedule_.begin(), schedule_.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) {
                     return a.retrace < b.retrace;
                   });
}

// Brings the machine up to the clock's present: outside requests first,
// then every event due by now. Every port access and BIOS call comes
// here, so the usual case, nothing due yet, is one compare against the
// next event's time, kept in dueAt_.
void Machine::Sync() {
  if (inbox.pending.load(std::memory_order_acquire)) TakeInbox();
  const uint64_t now = Now();
  if (now >= dueAt_) ProcessEventsUpTo(now);
}

// The clock's time; the virtual clock's without a virtual call.
uint64_t Machine::Now() {
  return virtualClock_ != nullptr ? virtualClock_->Now() : clock_->Now();
}

uint8_t Machine::In(uint16_t port) {
  Sync();
  if (port == 0x3DA) return ReadInputStatus();
  return VgaPortIn(port);
}

void Machine::Out(uint16_t port, uint8_t value) {
  Sync();
  VgaPortOut(port, value);
}

// The program polls for the outside world: move on to the next event.
void Machine::Idle() {
  const uint64_t before = events_;
  Sync();
  if (events_ == before) AdvanceTo(NextEventTime());
}

void Machine::PushKey(uint16_t key) {
  // A keystroke that arrives while the buffer is full is lost, as on a PC.
  if (keys_.size() < KeyboardBufferSize) keys_.push_back(key);
}

// Ends planar-mode reporting when a run stops inside it.
void Machine::Shutdown() {
  if (planar_) {
    planar_ = false;
    observer_.PlanarMode(false);
  }
}

uint64_t Machine::NextRetraceEdge() const {
  return inRetrace_ ? RetraceEnd(nextRetrace_ - 1) : RetraceStart(nextRetrace_);
}

uint64_t Machine::NextEventTime() const {
  return std::min(NextRetraceEdge(), timerActive_ ? timerEnd_ : Never);
}

// Processes every event at or before t; leaves dueAt_ at the next one. A
// Halt thrown by an event leaves dueAt_ earlier than that, which only
// costs the next Sync a look. Kept out of line so that Sync stays small
// enough to inline into every port access.
[[gnu::noinline]] void Machine::ProcessEventsUpTo(uint64_t t) {
  for (;; ++events_) {
    const uint64_t edge = NextRetraceEdge();
    const uint64_t timer = timerActive_ ? timerEnd_ : Never;
    dueAt_ = std::min(edge, timer);
    if (edge <= timer) {
      if (edge > t) return;
      if (inRetrace_) {
        EndRetrace();
      } else {
        BeginRetrace();
      }
    } else {
      if (timer > t) return;
      timerActive_ = false;
      *timerFlag_ = static_cast<uint8_t>(*timerFlag_ | 0x80);
    }
  }
}

// Waits until `target`, processing every event on the way.
void Machine::AdvanceTo(uint64_t target) {
  ++epoch_;
  for (;;) {
    Sync();
    const uint64_t now = Now();
    if (now >= target) return;
    clock_->WaitUntil(std::min(NextEventTime(), target));
  }
}

void Machine::BeginRetrace() {
  const uint64_t n = nextRetrace_++;
  inRetrace_ = true;
  latchedStart_ = VgaStartAddress();
  if (!planar_ || n < planarFirst_) return;
  const uint64_t relative = n - planarFirst_;
  if (clock_->IsVirtual()) {
    startMicros_ = DotsToMicros(RetraceStart(n) - modeSetTime_);
  } else {
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - modeSetWall_)
                       .count();
  }
  while (nextKey_ < schedule_.size() &&
         schedule_[nextKey_].retrace <= relative) {
    PushKey(schedule_[nextKey_++].code);
  }
}

void Machine::EndRetrace() {
  const uint64_t n = nextRetrace_ - 1;
  inRetrace_ = false;
  if (!planar_ || n < planarFirst_) return;
  const RetraceSample sample{n - planarFirst_, latchedStart_, vga.vram, vga.dac,
                             startMicros_};
  observer_.Retrace(sample);
  ++samples_;
  if (options_.maxRetraces && samples_ >= *options_.maxRetraces) {
    throw Halt{StoppedExitCode,
               "stopped after " + std::to_string(samples_) + " retraces"};
  }
}

uint8_t Machine::ReadInputStatus() {
  const bool pollContinues = statusValid_ && statusEpoch_ == epoch_;
  uint8_t bit = inRetrace_ ? RetraceBit : 0;
  if (pollContinues && bit == statusValue_) {
    // The read answers with the bit as it stands just after the change it
    // waited for. On the virtual clock that is where the clock now is; on
    // the wall clock the sleep may end after the 1,600 dot clocks of a
    // retrace are over, and the poll must still see the retrace begin.
    const uint8_t changed = bit ^ RetraceBit;
    AdvanceTo(NextRetraceEdge());
    bit = changed;
  }
  statusValid_ = true;
  statusEpoch_ = epoch_;
  statusValue_ = bit;
  return bit;
}

[[gnu::noinline]] void Machine::TakeInbox() {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  inbox.pending.store(false, std::memory_order_relaxed);
  for (uint16_t key : inbox.keys) PushKey(key);
  inbox.keys.clear();
  if (inbox.haltRequested) {
    inbox.haltRequested = false;
    throw Halt{inbox.haltCode, inbox.haltReason};
  }
}

void SetCurrent(Machine* machine) {
  std::lock_guard<std::mutex> lock(currentMutex);
  current = machine;
}

void ClearInbox() {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  inbox.keys.clear();
  inbox.haltRequested = false;
  inbox.pending.store(false);
}

void MachineFault(const std::string& what) {
  throw Halt{FaultExitCode, "fault: " + what};
}

void PostKeystroke(uint8_t code, uint8_t scan) {
  {
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.keys.push_back(static_cast<uint16_t>(scan << 8 | code));
    inbox.pending.store(true, std::memory_order_release);
  }
  std::lock_guard<std::mutex> lock(currentMutex);
  if (current) current->clock().Wake();
}

void RequestHalt(int exitCode, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.haltRequested = true;
    inbox.haltCode = exitCode;
    inbox.haltReason = reason;
    inbox.pending.store(true, std::memory_order_release);
  }
  std::lock_guard<std::mutex> lock(currentMutex);
  if (current) current->clock().Wake();
}

Outcome Run(const Options& options, Observer& observer,
            const std::function<void()>& program) {
#ifdef __linux__
  // On the wall clock the waits for a retrace or a timer's end should end
  // as close to their moment as the kernel can: its default lets a sleep of
  // this thread run 50 us long.
  if (options.realtime) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  ClearInbox();
  auto machine = std::make_unique<Machine>(options, observer);
  SetCurrent(machine.get());
  Outcome outcome{0, ""};
  try {
    program();
  } catch (const Halt& halt) {
    outcome = {halt.code, halt.reason};
  }
  machine->Shutdown();
  outcome.keysWaiting = machine->keysWaiting();
  SetCurrent(nullptr);
  return outcome;
}

}  // namespace pc

// ------------------------------------------------- the platform interface

uint8_t PortIn(uint16_t port) {
  return pc::M().In(port);
}
void PortOut(uint16_t port, uint8_t value) {
  pc::M().Out(port, value);
}
void PlatformIdle() {
  pc::M().Idle();
}
uint8_t ProcessorClass() {
  return pc::M().options().processorClass;
}

void PlatformWrite(const char* bytes, uint16_t count) {
  pc::M().observer().Output(bytes, count);
}

void PlatformExit(uint8_t code) {
  throw pc::Halt{code, ""};
}

uint8_t* HeapAlloc(uint16_t size) {
  return pc::M().heap().Alloc(size);
}
void HeapFree(uint8_t* block, uint16_t size) {
  pc::M().heap().Free(block, size);
}
