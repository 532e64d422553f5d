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
// All events at or before an instant are processed by the wait that reaches
// it, and one that becomes due at once without a wait (an interval of 0, a
// keystroke taken from the inbox) by the next port read, BIOS call or wait
// at that instant; a port write changes nothing an event does, so it looks
// at none. A retrace that begins at an instant is already under way, its
// start address already latched, and a write at that instant counts from
// the next retrace.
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
//
// A run that starts at a moment (Options::startAt) runs on the virtual
// clock alone up to the start of that retrace, takes no sample and drops
// what a person posts meanwhile; there its pace begins, the moment due on
// the wall clock at once, and it goes on as a paced run.
//
// The Pause key reaches the machine as a keystroke does, and holds it in the
// BIOS's keyboard interrupt: no event comes and the virtual clock stands
// still until a key that is not a shift or lock key is pressed, which ends
// the hold and is discarded. A paced run adds the time held to its pace.
#include "platform/pc/machine.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/pc/clock.h"
#include "platform/pc/heap.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/vga.h"
#include "platform/platform.h"

namespace pc {

uint8_t pending = 0;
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
  // Keystrokes and presses of Pause, in the order they were made.
  std::deque<PostedKey> keys;
  // Woken at every post, for a hold on the virtual clock alone.
  std::condition_variable posted;
  bool haltRequested = false;
  int haltCode = 0;
  std::string haltReason;
  // The wall clock of the paced run under way, to stamp keystrokes with and
  // to wake; null when no run is paced.
  WallClock* wall = nullptr;
};
Inbox inbox;

// The bits of `pending`: the inbox holds something (set by the thread
// that sends it, cleared by the run as it takes it, both under the inbox's
// lock), and an event is due at the present instant (the run's own).
constexpr uint8_t InboxBit = 1;
constexpr uint8_t DueBit = 2;

void Raise(uint8_t bit) {
  __atomic_fetch_or(&pending, bit, __ATOMIC_RELEASE);
}
void Lower(uint8_t bit) {
  __atomic_fetch_and(&pending, static_cast<uint8_t>(~bit), __ATOMIC_RELAXED);
}

// Tells the run that the inbox holds something new, waking a paced run's
// sleep; the caller holds the inbox's lock.
void NotifyRun() {
  Raise(InboxBit);
  if (inbox.wall != nullptr) inbox.wall->Wake();
  inbox.posted.notify_all();
}

// The keys whose press does not end a hold: Shift, Ctrl, Alt, Caps Lock,
// Num Lock and Scroll Lock, by scan code.
bool IsShiftOrLock(uint16_t key) {
  switch (key >> 8) {
    case 0x2A:
    case 0x36:
    case 0x1D:
    case 0x38:
    case 0x3A:
    case 0x45:
    case 0x46:
      return true;
    default:
      return false;
  }
}

// Takes from the front of `keys`, made after a press of Pause, up to the
// first key that ends the hold; whether one did. What it takes is
// discarded, as the BIOS does while it holds.
bool EndsHold(std::deque<PostedKey>& keys) {
  while (!keys.empty()) {
    const PostedKey key = keys.front();
    keys.pop_front();
    if (!key.pause && !IsShiftOrLock(key.key)) return true;
  }
  return false;
}

// Puts `keys` back at the front of the inbox, in order, ahead of anything
// posted since; the inbox's lock is held. A key at a time: a deque's range
// insert is kilobytes of code in the browser build, where the page's
// folder must stay under 64 KB.
void ReturnToInbox(std::deque<PostedKey>& keys) {
  for (; !keys.empty(); keys.pop_back()) inbox.keys.push_front(keys.back());
}

// How long a hold sleeps at a time; a post wakes it.
constexpr int64_t HoldSleepNanos = 1000000000;

}  // namespace

Machine::Machine(const Options& options, Observer& observer)
    : options_(options),
      observer_(observer),
      heap_(options.heapBytes),
      wall_(options.pacedBy),
      pacer_(wall_ != nullptr ? wall_->Now() : 0),
      seeking_(options.startAt > 0) {
  {
    // Anything sent before the run began is dropped.
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.keys.clear();
    inbox.haltRequested = false;
    inbox.wall = wall_;
    __atomic_store_n(&pending, 0, __ATOMIC_RELAXED);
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
  dueAt_ = NextEventTime();
  current = this;
}

Machine::~Machine() {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  inbox.wall = nullptr;
  current = nullptr;
}

// ---------------------------------------------------------------- the clock

void CatchUp() {
  current->CatchUp();
}

// Brings the machine up to the clock's present: outside requests first,
// then every event due by now.
void Machine::CatchUp() {
  if ((__atomic_load_n(&pending, __ATOMIC_ACQUIRE) & InboxBit) != 0) {
    TakeInbox(false);
  }
  if (now_ >= dueAt_) ProcessDueEvents();
}

// The next event is due at `t`; one due already is seen by the next port
// read, BIOS call or wait.
void Machine::SetDueAt(uint64_t t) {
  dueAt_ = t;
  if (dueAt_ <= now_) Raise(DueBit);
}

uint64_t Machine::NextRetraceEdge() const {
  return inRetrace_ ? RetraceEnd(nextRetrace_ - 1) : RetraceStart(nextRetrace_);
}

uint64_t Machine::NextEventTime() const {
  const uint64_t timer = timerActive_ ? timerEnd_ : Never;
  const uint64_t arrival = arrivals_.empty() ? Never : arrivals_.front().moment;
  return std::min({NextRetraceEdge(), timer, arrival});
}

// Processes every event at or before the present; leaves dueAt_ at the next
// one. Should an event end the run (a Halt), the ones after it at the same
// instant are still due, and the next port read or BIOS call sees them.
void Machine::ProcessDueEvents() {
  Raise(DueBit);
  for (;; ++events_) {
    const uint64_t edge = NextRetraceEdge();
    const uint64_t timer = timerActive_ ? timerEnd_ : Never;
    dueAt_ = NextEventTime();
    if (dueAt_ > now_) break;
    if (edge == dueAt_) {
      if (inRetrace_) {
        EndRetrace();
      } else {
        BeginRetrace();
      }
    } else if (timer == dueAt_) {
      timerActive_ = false;
      *timerFlag_ = static_cast<uint8_t>(*timerFlag_ | 0x80);
    } else {
      const PostedKey arrival = arrivals_.front();
      arrivals_.pop_front();
      if (arrival.pause) {
        Hold(arrival.wall, arrivals_);
      } else {
        PushKey(arrival.key);
      }
    }
  }
  Lower(DueBit);
}

// Waits until `target`, processing every event on the way. A key read's
// wait (`untilKey`) ends as well once a keystroke is in the buffer.
void Machine::AdvanceTo(uint64_t target, bool untilKey) {
  ++epoch_;
  for (;;) {
    CatchUp();
    if (now_ >= target || (untilKey && !keys_.empty())) return;
    uint64_t moment = std::min(NextEventTime(), target);
    if (wall_ != nullptr && !seeking_) moment = Pace(moment);
    now_ = moment;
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
    if ((__atomic_load_n(&pending, __ATOMIC_ACQUIRE) & InboxBit) != 0) {
      TakeInbox(true);
      if (!arrivals_.empty() && arrivals_.front().moment < moment) {
        return arrivals_.front().moment;
      }
    }
    wall_->SleepUntil(deadline);
  }
}

// Takes what other threads have sent. Keystrokes enter the buffer now (a
// press of Pause holds the machine now), or, taken during a sleep, become
// events at the moments of their posting (none before the present). A
// request to end ends the run, after them, and holds nothing.
void Machine::TakeInbox(bool sleeping) {
  std::deque<PostedKey> posted;
  Halt halt{0, ""};
  bool halting = false;
  {
    std::lock_guard<std::mutex> lock(inbox.mutex);
    Lower(InboxBit);
    posted.swap(inbox.keys);
    if (inbox.haltRequested) {
      inbox.haltRequested = false;
      halting = true;
      halt = Halt{inbox.haltCode, inbox.haltReason};
    }
  }
  while (!posted.empty()) {
    PostedKey key = posted.front();
    posted.pop_front();
    if (seeking_) {
      continue;  // a virtual run to the starting moment has no person
    } else if (sleeping) {
      key.moment = std::max(pacer_.MomentAt(key.wall), now_);
      arrivals_.push_back(key);
    } else if (!key.pause) {
      PushKey(key.key);
    } else if (!halting) {
      Hold(key.wall, posted);
    }
  }
  SetDueAt(std::min(dueAt_, NextEventTime()));
  if (halting) throw halt;
}

// Holds the machine for the Pause key, pressed at `pressed` on the wall
// clock (0 when not paced): the keys in `after`, made after it, are looked
// at first, then every one posted until one ends the hold; the ones made
// after that are left for the run to take. A request to end ends the run
// from the hold. The virtual clock stands still, and a paced run's pace goes
// on from where it stood: the time held is added to it.
void Machine::Hold(int64_t pressed, std::deque<PostedKey>& after) {
  bool ended = EndsHold(after);
  while (!ended) {
    std::deque<PostedKey> posted;
    {
      std::unique_lock<std::mutex> lock(inbox.mutex);
      Lower(InboxBit);
      if (inbox.haltRequested) {
        inbox.haltRequested = false;
        throw Halt{inbox.haltCode, inbox.haltReason};
      }
      posted.swap(inbox.keys);
      if (posted.empty() && wall_ == nullptr) {
        inbox.posted.wait(lock);
        continue;
      }
    }
    if (posted.empty()) {
      wall_->SleepUntil(wall_->Now() + HoldSleepNanos);
      continue;
    }
    ended = EndsHold(posted);
    if (!posted.empty()) {
      // Made after the key that ended the hold: back to the inbox, in
      // order, ahead of anything posted since.
      std::lock_guard<std::mutex> lock(inbox.mutex);
      ReturnToInbox(posted);
      Raise(InboxBit);
    }
  }
  if (wall_ != nullptr) pacer_.Hold(wall_->Now() - pressed);
}

void Machine::BeginRetrace() {
  const uint64_t n = nextRetrace_++;
  inRetrace_ = true;
  latchedStart_ = VgaStartAddress();
  if (!planar_ || n < planarFirst_) return;
  const uint64_t relative = n - planarFirst_;
  if (seeking_ && relative >= options_.startAt) {
    // The starting moment: from here on the run keeps step with the wall
    // clock, as if it had been paced from the start.
    seeking_ = false;
    if (wall_ != nullptr) {
      pacer_.Restart(wall_->Now(), now_);
      modeSetWall_ = pacer_.Deadline(modeSetAt_);
    }
  }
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
  // Before the starting moment nothing is shown, and what is written
  // meanwhile counts for the first sample that is.
  if (!seeking_) {
    PutDownWrites();
    RetraceSample sample{n - planarFirst_, latchedStart_, vram,       dac,
                         startMicros_,     !AnyWritten(), !dacWritten};
    sample.writtenGranules = written.everything ? nullptr : written.granules;
    sample.writtenFirst = written.firstWord;
    sample.writtenEnd = written.endWord;
    dacWritten = false;
    observer_.Retrace(sample);
    ClearWritten();
  }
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
  inbox.keys.push_back(
      {static_cast<uint16_t>(scan << 8 | code), wall, false, 0});
  NotifyRun();
}

void PressPause() {
  std::lock_guard<std::mutex> lock(inbox.mutex);
  const int64_t wall = inbox.wall != nullptr ? inbox.wall->Now() : 0;
  inbox.keys.push_back({0, wall, true, 0});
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
  for (size_t i = 0; i < machine.keysLeft().size() && i < 4; ++i)
    outcome.firstKeysLeft[i] = machine.keysLeft()[i];
  return outcome;
}

uint8_t ReadInputStatus() {
  PutDownWrites();
  return M().ReadInputStatus();
}

}  // namespace pc

// ------------------------------------------------- the platform interface

void PlatformIdle() {
  pc::PutDownWrites();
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
