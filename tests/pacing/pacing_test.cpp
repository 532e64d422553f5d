// The intro's pacing on the emulated PC's BIOS: the event wait behind
// StartTimer and WaitTimer (int 15h function 83h), and the keyboard buffer
// behind KeyAvailable and GetKey (int 16h), with what the machine reports
// of each look for a keystroke.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "pacing/keyboard.h"
#include "pacing/timer.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/machines/test_machine.h"
#include "vga/pages.h"

namespace {

constexpr uint64_t FirstRetrace = 357600;
constexpr uint64_t Frame = 359200;

// ----------------------------------------------------------------- pacing

TEST(Pacing, WaitTimerBeforeAnyStartTimerReturnsAtOnce) {
  pc::TestMachine machine;
  TimerFlag = 0xFF;
  WaitTimer();
  EXPECT_EQ(machine.Now(), 0u);
}

TEST(Pacing, AnIntervalEndsExactlyWhenItHasElapsed) {
  pc::TestMachine machine;
  // 25.175 dot clocks a microsecond: 26,000 us are 654,550 dot clocks,
  // 10,000 us are 251,750.
  const struct {
    uint32_t micros;
    uint64_t dots;
  } cases[] = {{26000, 654550},
               {10000, 251750},
               {1, 26},
               {0, 0},
               // CX:DX across the 16-bit halves: 70,000 us is CX 1, DX 4,464.
               {70000, 1762250},
               {1000000, 25175000}};
  for (const auto& c : cases) {
    const uint64_t start = machine.Now();
    StartTimer(c.micros);
    EXPECT_EQ(TimerFlag, 0);
    WaitTimer();
    EXPECT_EQ(TimerFlag, 0x80);
    EXPECT_EQ(machine.Now() - start, c.dots) << c.micros << " us";
  }
}

// Int 15h function 83h with CX:DX microseconds and ES:BX the flag byte.
uint8_t StartEventWait(uint32_t micros, volatile uint8_t* flag) {
  BiosRegs regs = {};
  regs.ax = 0x8300;
  regs.cx = static_cast<uint16_t>(micros >> 16);
  regs.dx = static_cast<uint16_t>(micros);
  regs.esbx = flag;
  BiosInterrupt(0x15, regs);
  return regs.carry;
}

// Polls a flag as WaitTimer does, but gives up after a few events.
void AwaitFlag(volatile uint8_t& flag) {
  for (int polls = 0; flag == 0 && polls < 10; ++polls) PlatformIdle();
}

TEST(Pacing, TheBiosRefusesASecondEventWaitWhileOneRuns) {
  pc::TestMachine machine;
  volatile uint8_t first = 0;
  volatile uint8_t second = 0;
  ASSERT_EQ(StartEventWait(1000, &first), 0);
  EXPECT_EQ(StartEventWait(10, &second), 1);  // refused, with carry set
  // The running interval keeps its own end; the refused one never ends.
  AwaitFlag(first);
  EXPECT_EQ(first, 0x80);
  EXPECT_EQ(machine.Now(), 25175u);  // 1,000 us
  EXPECT_EQ(second, 0);
  // Once it has ended, or been cancelled (AL = 01h), a new one is taken.
  EXPECT_EQ(StartEventWait(10, &second), 0);
  BiosRegs cancel = {};
  cancel.ax = 0x8301;
  BiosInterrupt(0x15, cancel);
  EXPECT_EQ(cancel.carry, 0);
  first = 0;
  EXPECT_EQ(StartEventWait(10, &first), 0);
  AwaitFlag(first);
  EXPECT_EQ(first, 0x80);
  EXPECT_EQ(second, 0);  // the cancelled interval set nothing
}

TEST(Pacing, KeyAvailableLooksWithoutTakingAndGetKeyTakesTheOldest) {
  pc::Options options;
  options.typeAhead = {'a', 0, 255};
  pc::TestMachine machine(options);
  EXPECT_EQ(KeyAvailable(), 1);
  EXPECT_EQ(KeyAvailable(), 1);
  EXPECT_EQ(machine.KeysWaiting(), 3u);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), 0);  // a keystroke without a character code
  EXPECT_EQ(GetKey(), 255);
  EXPECT_EQ(KeyAvailable(), 0);
  EXPECT_EQ(machine.Now(), 0u);  // nothing waited
}

TEST(Pacing, TheKeyboardBufferHoldsFifteenKeystrokes) {
  pc::Options options;
  for (int k = 0; k < 20; ++k) options.typeAhead.push_back(uint8_t('A' + k));
  pc::TestMachine machine(options);
  EXPECT_EQ(machine.KeysWaiting(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(GetKey(), 'A' + k);
  machine.PushKey('x');
  EXPECT_EQ(GetKey(), 'x');
}

TEST(Pacing, AKeyReadThatNothingCanAnswerStopsTheRun) {
  pc::TestMachine machine;
  EXPECT_EQ(machine.Call([] { GetKey(); }), pc::StoppedExitCode);
}

// Every look for a keystroke that finds none is reported, with whether one
// can still come to it. A check answers "none" and the program goes on; a
// key scheduled for the planar mode can still come to a check before it,
// not to a read, which nothing can then answer.
TEST(Pacing, ALookThatFindsNoKeystrokeSaysWhetherOneCanCome) {
  using pc::KeyLook;
  struct Case {
    const char* what;
    std::vector<pc::ScheduledKey> keys;
    std::vector<uint8_t> typeAhead;
    std::function<void()> program;
    int exitCode;  // of the call: -1 when the program returned
    std::vector<std::pair<KeyLook, bool>> looks;
  };
  const std::vector<Case> cases = {
      {"nothing to come",
       {},
       {},
       [] { EXPECT_EQ(KeyAvailable(), 0); },
       -1,
       {{KeyLook::Check, false}}},
      {"a read with nothing to come",
       {},
       {},
       [] { GetKey(); },
       pc::StoppedExitCode,
       {{KeyLook::Read, false}}},
      {"a key for the planar mode, before it",
       {{3, 'k'}},
       {},
       [] {
         EXPECT_EQ(KeyAvailable(), 0);
         GetKey();
       },
       pc::StoppedExitCode,
       {{KeyLook::Check, true}, {KeyLook::Read, false}}},
      {"a key for the planar mode, in it",
       {{3, 'k'}},
       {},
       [] {
         EnterPlanarMode();
         EXPECT_EQ(GetKey(), 'k');
         EXPECT_EQ(KeyAvailable(), 0);
       },
       -1,
       {{KeyLook::Read, true}, {KeyLook::Check, false}}},
      {"a key typed ahead",
       {},
       {'t'},
       [] {
         EXPECT_EQ(KeyAvailable(), 1);
         EXPECT_EQ(GetKey(), 't');
       },
       -1,
       {}},
  };
  for (const Case& c : cases) {
    pc::Options options;
    options.keys = c.keys;
    options.typeAhead = c.typeAhead;
    pc::TestMachine machine(options);
    EXPECT_EQ(machine.Call(c.program), c.exitCode) << c.what;
    std::vector<std::pair<KeyLook, bool>> looks;
    for (const pc::KeyLookSeen& seen : machine.KeyLooks())
      looks.emplace_back(seen.look, seen.canCome);
    EXPECT_EQ(looks, c.looks) << c.what;
  }
}

// What an observer makes of a look: a request to end ends the run before
// the look returns to the program; a read that nothing can answer ends it
// anyway, and the outcome says so.
TEST(Pacing, AnObserverCanEndTheRunAtALookForAKeystroke) {
  struct EndsAtLook final : pc::Observer {
    void Output(const char*, size_t) override {}
    void NoKeystrokeWaiting(pc::KeyLook look, bool) override {
      if (look == pc::KeyLook::Check) pc::RequestHalt(9, "ended at a check");
    }
  } observer;
  bool returned = false;
  pc::Outcome outcome = pc::Run({}, observer, [&] {
    KeyAvailable();
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(outcome.exitCode, 9);
  EXPECT_EQ(outcome.reason, "ended at a check");
  EXPECT_FALSE(outcome.keystrokeNeverComes);

  outcome = pc::Run({}, observer, [] { GetKey(); });
  EXPECT_EQ(outcome.exitCode, pc::StoppedExitCode);
  EXPECT_TRUE(outcome.keystrokeNeverComes);
}

TEST(Pacing, AScheduledKeyArrivesAtTheStartOfItsRetrace) {
  pc::Options options;
  options.keys = {{2, 'k'}};
  pc::TestMachine machine(options);
  EnterPlanarMode();
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_EQ(machine.Now(), FirstRetrace + 2 * Frame);
}

}  // namespace
