// The emulated PC's clock and the events it drives (the retrace, the BIOS
// event wait, keystrokes), the ways in from other threads, Run, and the
// platform functions of platform.h that are not inline.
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
//   - the end of a BIOS event wait sets bit 7 of the caller's flag byte;
//   - a keystroke a person posted during a sleep enters the buffer.
// All events at or before an instant are processed before a port access or
// BIOS call at that instant: a retrace that begins at an instant is already
// under way, its start address already latched, and a write at that instant
// counts from the next retrace.
//
// The program's code between waits takes no time; only waits move the clock.
// A read of Input Status 1 at the same instant as the read before it (no
// wait in between) moves the clock on to the next change of the retrace bit,
// so a poll loop ends exactly where the bit changes.
//
// Paced runs. With a wall clock in the options, every wait that moves the
// clock to a moment also sleeps until that moment arrives on the wall clock,
// counted from the start of the run; the virtual clock, and so every
// picture, stays what it is without one. A moment whose time has already
// passed is reached at once, and of a delay longer than a frame the run
// keeps only one frame to catch up (see Pacer). A keystroke posted during a
// sleep wakes it and becomes an event at the moment that matches its
// posting, where a key read's wait ends; one posted while the program runs
// enters at once. A request to end wakes the sleep and ends the run.
#include "platform/pc/machine.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/vga.h"
#include "platform/platform.h"

namespace pc {

HotState hot;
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

// What other threads hand to the run under way.
struct Inbox {
  std::mutex mutex;
  struct PostedKey {
    uint16_t key;
    int64_t wall;  // the wall clock when it was posted; 0 when not paced
  };
  std::deque<PostedKey> keys;
  bool haltRequested = false;
  int haltCode = 0;
  std::string haltReason;
  // The wall clock of the paced run under way, to stamp keystrokes with and
  // to wake; null when no run is paced.
  WallClock* wall = nullptr;
};
Inbox inbox;

void SetPending(uint8_t pending) {
  __atomic_store_n(&hot.inboxPending, pending, __ATOMIC_RELEASE);
}

// Tells the run that the inbox holds something new, waking a paced run's
// sleep; the caller holds the inbox's lock.
void NotifyRun() {
  SetPending(1);
  if (inbox.wall != nullptr) inbox.wall->Wake();
}

}  // namespace

Machine::Machine(const Options& options, Observer& observer)
    : options_(options),
      observer_(observer),
      heap_(options.heapBytes),
      wall_(options.pacedBy),
      pacer_(wall_ != nullptr ? wall_->Now() : 0) {
  {
    // Anything sent before the run began is dropped.
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.keys.clear();
    inbox.haltRequested = false;
    inbox.wall = wall_;
    hot.now = 0;
    SetPending(0);
  }
  VgaReset();
  videoMode_ = options.display == Display::Mono ? 0x07 : 0x03;
  for (uint8_t code : options.typeAhead) PushKey(code);
  // Keystrokes at the same retrace keep the order they were given in.
  schedule_ = options.keys;
  std::stable_sort(schedule_.begin(), schedule_.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) {
                     return a.retrace < b.retrace;
                   });
  hot.dueAt = NextEventTime();
  current = this;
}

Machine::~Machine() {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  inbox.wall = nullptr;
  current = nullptr;
}

// ---------------------------------------------------------------- the clock

void SyncSlow() {
  current->CatchUp();
}

// Brings the machine up to the clock's present: outside requests first,
// then every event due by now.
void Machine::CatchUp() {
  if (__atomic_load_n(&hot.inboxPending, __ATOMIC_ACQUIRE) != 0) {
    TakeInbox(false);
  }
  if (hot.now >= hot.dueAt) ProcessEventsUpTo(hot.now);
}

uint64_t Machine::NextRetraceEdge() const {
  return inRetrace_ ? RetraceEnd(nextRetrace_ - 1) : RetraceStart(nextRetrace_);
}

uint64_t Machine::NextEventTime() const {
  const uint64_t timer = timerActive_ ? timerEnd_ : Never;
  const uint64_t arrival = arrivals_.empty() ? Never : arrivals_.front().moment;
  return std::min({NextRetraceEdge(), timer, arrival});
}

// Processes every event at or before t; leaves hot.dueAt at the next one. A
// Halt thrown by an event leaves hot.dueAt earlier than that, which only
// costs the next Sync a look.
void Machine::ProcessEventsUpTo(uint64_t t) {
  for (;; ++events_) {
    const uint64_t edge = NextRetraceEdge();
    const uint64_t timer = timerActive_ ? timerEnd_ : Never;
    hot.dueAt = NextEventTime();
    if (hot.dueAt > t) return;
    if (edge == hot.dueAt) {
      if (inRetrace_) {
        EndRetrace();
      } else {
        BeginRetrace();
      }
    } else if (timer == hot.dueAt) {
      timerActive_ = false;
      *timerFlag_ = static_cast<uint8_t>(*timerFlag_ | 0x80);
    } else {
      PushKey(arrivals_.front().key);
      arrivals_.pop_front();
    }
  }
}

// Waits until `target`, processing every event on the way. A key read's
// wait (`untilKey`) ends as well once a keystroke is in the buffer.
void Machine::AdvanceTo(uint64_t target, bool untilKey) {
  ++epoch_;
  for (;;) {
    Sync();
    if (hot.now >= target || (untilKey && !keys_.empty())) return;
    uint64_t moment = std::min(NextEventTime(), target);
    if (wall_ != nullptr) moment = Pace(moment);
    hot.now = moment;
  }
}

// Sleeps until `moment` arrives on the wall clock and returns it, or returns
// the earlier moment of a keystroke posted meanwhile. A request to end
// posted meanwhile ends the run.
uint64_t Machine::Pace(uint64_t moment) {
  const int64_t deadline = pacer_.Deadline(moment);
  for (;;) {
    const int64_t now = wall_->Now();
    if (now >= deadline) {
      pacer_.Reached(now - deadline);
      return moment;
    }
    if (__atomic_load_n(&hot.inboxPending, __ATOMIC_ACQUIRE) != 0) {
      TakeInbox(true);
      if (!arrivals_.empty() && arrivals_.front().moment < moment) {
        return arrivals_.front().moment;
      }
    }
    wall_->SleepUntil(deadline);
  }
}

// Takes what other threads have sent. Keystrokes enter the buffer now, or,
// taken during a sleep, become events at the moments of their posting (none
// before the present). A request to end ends the run, after them.
void Machine::TakeInbox(bool sleeping) {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  SetPending(0);
  for (const Inbox::PostedKey& posted : inbox.keys) {
    if (sleeping) {
      const uint64_t moment = std::max(pacer_.MomentAt(posted.wall), hot.now);
      arrivals_.push_back({moment, posted.key});
    } else {
      PushKey(posted.key);
    }
  }
  inbox.keys.clear();
  hot.dueAt = std::min(hot.dueAt, NextEventTime());
  if (inbox.haltRequested) {
    inbox.haltRequested = false;
    throw Halt{inbox.haltCode, inbox.haltReason};
  }
}

void Machine::BeginRetrace() {
  const uint64_t n = nextRetrace_++;
  inRetrace_ = true;
  latchedStart_ = VgaStartAddress();
  if (!planar_ || n < planarFirst_) return;
  const uint64_t relative = n - planarFirst_;
  if (wall_ != nullptr) startMicros_ = (wall_->Now() - modeSetWall_) / 1000;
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
    AdvanceTo(NextRetraceEdge());
    bit ^= RetraceBit;
  }
  statusValid_ = true;
  statusEpoch_ = epoch_;
  statusValue_ = bit;
  return bit;
}

void Machine::Idle() {
  const uint64_t before = events_;
  Sync();
  if (events_ == before) AdvanceTo(NextEventTime());
}

void Machine::PushKey(uint16_t key) {
  // A keystroke that arrives while the buffer is full is lost, as on a PC.
  if (keys_.size() < KeyboardBufferSize) keys_.push_back(key);
}

void Machine::Shutdown() {
  if (planar_) {
    planar_ = false;
    observer_.PlanarMode(false);
  }
}

// ------------------------------------------------- ways in, and the run

void MachineFault(const std::string& what) {
  throw Halt{FaultExitCode, "fault: " + what};
}

void PostKeystroke(uint8_t code, uint8_t scan) {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  const int64_t wall = inbox.wall != nullptr ? inbox.wall->Now() : 0;
  inbox.keys.push_back({static_cast<uint16_t>(scan << 8 | code), wall});
  NotifyRun();
}

void RequestHalt(int exitCode, const std::string& reason) {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  inbox.haltRequested = true;
  inbox.haltCode = exitCode;
  inbox.haltReason = reason;
  NotifyRun();
}

bool KeystrokeCanCome() {
  return current != nullptr && current->KeystrokeCanCome();
}

Outcome Run(const Options& options, Observer& observer,
            const std::function<void()>& program) {
  Machine machine(options, observer);
  Outcome outcome{0, ""};
  try {
    program();
  } catch (const Halt& halt) {
    outcome = {halt.code, halt.reason};
    outcome.keystrokeNeverComes = halt.keystrokeNeverComes;
  }
  machine.Shutdown();
  outcome.keysWaiting = machine.keysWaiting();
  return outcome;
}

uint8_t ReadInputStatus() {
  return M().ReadInputStatus();
}

}  // namespace pc

// ------------------------------------------------- the platform interface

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
