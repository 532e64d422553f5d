// The paced clock: the virtual clock's moments, each waited for on a wall
// clock. A wall clock that the test moves shows what a run sleeps for, what
// a host that falls behind does to it, and where keystrokes and requests to
// end come in; the native wall clock is checked for its sleeps and wakes.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "intro/intro.h"
#include "pacing/keyboard.h"
#include "pc_picture/scanout.h"
#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/support/formats/frames_file.h"
#include "tests/support/machines/test_machine.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"
#include "vga/pages.h"

namespace {

constexpr uint64_t FirstRetrace = 357600;
constexpr int64_t Millisecond = 1000000;
// The wall-clock time of a moment in dot clocks of 25.175 MHz.
double Nanos(uint64_t dots) {
  return static_cast<double>(dots) * 1e9 / 25175000.0;
}

// A wall clock that jumps: a sleep moves it to the sleep's moment at once,
// unless something is planned before that moment; then the clock stops at
// the planned instant, the plan is carried out (a keystroke posted, a request
// to end) and the sleep ends, woken by it.
class SteppedWallClock final : public pc::WallClock {
 public:
  int64_t Now() override { return now; }
  void SleepUntil(int64_t moment) override {
    sleeps.push_back(moment);
    if (woken) {
      woken = false;
      return;
    }
    if (!plans.empty() && plans.front().at < moment) {
      now = std::max(now, plans.front().at);
      const std::function<void()> act = plans.front().act;
      plans.pop_front();
      act();
      EXPECT_TRUE(woken) << "the plan did not wake the sleep";
      woken = false;
      return;
    }
    now = std::max(now, moment);
  }
  void Wake() override { woken = true; }

  // At `after` nanoseconds from the start: `act`.
  void Plan(int64_t after, std::function<void()> act) {
    plans.push_back({start + after, std::move(act)});
  }

  const int64_t start = 5000 * Millisecond;  // any origin will do
  int64_t now = start;
  std::vector<int64_t> sleeps;
  bool woken = false;
  struct Planned {
    int64_t at;
    std::function<void()> act;
  };
  std::deque<Planned> plans;
};

pc::Options PacedBy(pc::WallClock& wall, bool keyboard = false) {
  pc::Options options;
  options.pacedBy = &wall;
  options.keyboard = keyboard;
  return options;
}

TEST(PacedClock, EachWaitSleepsUntilItsMomentAndTheVirtualClockIsUnchanged) {
  SteppedWallClock wall;
  pc::TestMachine machine(PacedBy(wall));
  EnterPlanarMode();
  WaitRetrace();
  WaitRetrace();
  // The same moment as on the virtual clock alone: two retraces.
  EXPECT_EQ(machine.Now(), FirstRetrace + 359200);
  // The retrace bit's changes: start 0, end 0, start 1; each sleep until
  // its moment counted from the start of the run, never before it.
  const uint64_t moments[] = {FirstRetrace, 359200, FirstRetrace + 359200};
  ASSERT_EQ(wall.sleeps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const double due = Nanos(moments[i]);
    const double slept = static_cast<double>(wall.sleeps[i] - wall.start);
    EXPECT_GE(slept, due) << i;
    EXPECT_LT(slept, due + 1) << i;
  }
}

// The program takes wall-clock time between two waits (a host that falls
// behind): a delay within a frame is caught up, a longer one is not raced
// through but run late, one frame caught up at most.
TEST(PacedClock, AHostThatFallsBehindRunsLateButNeverRaces) {
  const struct {
    int64_t stall;
    int64_t next;   // microseconds from retrace 0 to retrace 1
    int64_t after;  // and from retrace 1 to retrace 2
  } cases[] = {
      {10 * Millisecond, 14268, 14268},    // caught up: on time again
      {100 * Millisecond, 100000, 14205},  // late; then a frame apart
  };
  for (const auto& c : cases) {
    SteppedWallClock wall;
    pc::TestMachine machine(PacedBy(wall));
    EnterPlanarMode();
    WaitRetrace();
    wall.now += c.stall;
    WaitRetrace();
    WaitRetrace();
    WaitRetrace();  // so that retrace 2 has ended and been sampled
    const auto& samples = machine.Samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].startMicros, 14204);  // 357,600 dot clocks
    EXPECT_NEAR(samples[1].startMicros - samples[0].startMicros, c.next, 1)
        << c.stall;
    EXPECT_NEAR(samples[2].startMicros - samples[1].startMicros, c.after, 1)
        << c.stall;
  }
}

TEST(PacedClock, AKeystrokeEntersAtTheMomentItWasPosted) {
  SteppedWallClock wall;
  pc::TestMachine machine(PacedBy(wall, true));
  // During a key read's sleep: the read ends at the posting, 5 ms in,
  // which is 125,875 dot clocks.
  wall.Plan(5 * Millisecond, [] { pc::PostKeystroke('y', 0x15); });
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(machine.Now(), 125875u);
  // During a retrace wait: the keystroke is taken, the wait goes on.
  wall.Plan(10 * Millisecond, [] { pc::PostKeystroke('a', 0x1E); });
  EnterPlanarMode();
  WaitRetrace();
  EXPECT_EQ(machine.Now(), FirstRetrace);
  EXPECT_EQ(machine.KeysWaiting(), 1u);
  // While the program runs between waits, it is behind the wall clock: the
  // keystroke enters at once, and the clock stays where it is.
  wall.now += 3 * Millisecond;
  pc::PostKeystroke('b', 0x30);
  EXPECT_EQ(KeyAvailable(), 1);
  EXPECT_EQ(machine.KeysWaiting(), 2u);
  EXPECT_EQ(machine.Now(), FirstRetrace);
}

TEST(PacedClock, ARequestToEndWakesTheSleep) {
  SteppedWallClock wall;
  pc::TestMachine machine(PacedBy(wall, true));
  wall.Plan(2 * Millisecond, [] { pc::RequestHalt(77, "ended"); });
  EXPECT_EQ(machine.Call([] { GetKey(); }), 77);
  EXPECT_EQ(wall.now, wall.start + 2 * Millisecond);
}

// Without a person at the keyboard a paced run stops at a key read that
// nothing can answer, as the virtual clock does; with one it waits.
TEST(PacedClock, AKeyReadWaitsForAPersonOnlyWhenThereIsOne) {
  SteppedWallClock wall;
  {
    pc::TestMachine machine(PacedBy(wall));
    EXPECT_EQ(machine.Call([] { GetKey(); }), pc::StoppedExitCode);
  }
  pc::TestMachine machine(PacedBy(wall, true));
  wall.Plan(wall.now - wall.start + 500 * Millisecond,
            [] { pc::PostKeystroke('n', 0x31); });
  EXPECT_EQ(GetKey(), 'n');
  EXPECT_GT(wall.sleeps.size(), 30u);  // a sleep for every retrace edge
}

// ------------------------------------------------------- the Pause key

// Pause in the sleep before retrace 1, 5 ms in: the machine holds there until
// a key that is not a shift or lock key, whose keystroke, like theirs, is
// discarded. No retrace comes meanwhile, and afterwards the pace goes on
// from where it stood: retrace 1 comes as long after the end of the hold as
// it was still due when Pause was pressed.
TEST(PauseKey, HoldsUntilAKeyThatIsNotAShiftOrLockKey) {
  SteppedWallClock wall;
  pc::TestMachine machine(PacedBy(wall, true));
  EnterPlanarMode();
  WaitRetrace();  // retrace 0 has begun, at 14.204 ms
  const int64_t pressed = 20 * Millisecond;
  const int64_t ended = pressed + 1500 * Millisecond;
  wall.Plan(pressed, [] { pc::PressPause(); });
  // Each of the shift and lock keys alone, and Pause again: none ends it.
  const uint8_t shiftsAndLocks[] = {0x2A, 0x36, 0x1D, 0x38, 0x3A, 0x45, 0x46};
  int64_t at = pressed;
  for (const uint8_t scan : shiftsAndLocks) {
    at += 100 * Millisecond;
    wall.Plan(at, [scan] { pc::PostKeystroke(0, scan); });
  }
  wall.Plan(at + 50 * Millisecond, [] { pc::PressPause(); });
  wall.Plan(ended, [] { pc::PostKeystroke('a', 0x1E); });
  std::vector<int64_t> begun;  // the wall clock at each sample
  machine.OnRetrace(
      [&](const pc::RetraceSample&) { begun.push_back(wall.now); });
  WaitRetrace();
  WaitRetrace();
  WaitRetrace();
  // The virtual clock as without the hold, and nothing reached the buffer.
  EXPECT_EQ(machine.Now(), FirstRetrace + 3 * 359200);
  EXPECT_EQ(machine.KeysWaiting(), 0u);
  EXPECT_TRUE(wall.plans.empty());
  // Retraces 0, 1 and 2 ended (3 has begun): 0 before the press, none while
  // held.
  ASSERT_EQ(begun.size(), 3u);
  EXPECT_LT(begun[0] - wall.start, pressed);
  EXPECT_GT(begun[1] - wall.start, ended);
  const auto& samples = machine.Samples();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0].startMicros, 14204);
  // Retrace 1 began 28.472 ms from the start, 8.472 ms after the press:
  // after the hold, just as long.
  EXPECT_NEAR(samples[1].startMicros, (ended / 1000) + 8472, 1);
  EXPECT_NEAR(samples[2].startMicros - samples[1].startMicros, 14268, 1);
}

// A request to end reaches the machine while it holds; so does a key read
// that waits, whose wait the key that ends the hold does not answer.
TEST(PauseKey, ARequestToEndEndsTheHoldAndTheKeyEndingItIsNoKeystroke) {
  {
    SteppedWallClock wall;
    pc::TestMachine machine(PacedBy(wall, true));
    wall.Plan(2 * Millisecond, [] { pc::PressPause(); });
    wall.Plan(3000 * Millisecond, [] { pc::RequestHalt(130, "interrupted"); });
    EXPECT_EQ(machine.Call([] { GetKey(); }), 130);
    EXPECT_EQ(machine.Now(), 50350u);  // 2 ms: where it was held
  }
  SteppedWallClock wall;
  pc::TestMachine machine(PacedBy(wall, true));
  wall.Plan(2 * Millisecond, [] { pc::PressPause(); });
  wall.Plan(900 * Millisecond, [] { pc::PostKeystroke('q', 0x10); });
  wall.Plan(950 * Millisecond, [] { pc::PostKeystroke('w', 0x11); });
  EXPECT_EQ(GetKey(), 'w');
  // 'w' came 50 ms after the hold ended, 2 ms into the run's own time.
  EXPECT_EQ(machine.Now(), 52 * 25175u);
}

// While the program runs between waits (behind the wall clock), Pause
// holds it at once; a keystroke made after the key that ended the hold
// enters as ever.
TEST(PauseKey, HoldsAtOnceWhileTheProgramRuns) {
  SteppedWallClock wall;
  pc::TestMachine machine(PacedBy(wall, true));
  EnterPlanarMode();
  WaitRetrace();
  wall.now += 2 * Millisecond;
  pc::PressPause();
  pc::PostKeystroke(0, 0x2A);
  pc::PostKeystroke('x', 0x2D);
  pc::PostKeystroke('y', 0x15);
  EXPECT_EQ(KeyAvailable(), 1);
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(machine.KeysWaiting(), 0u);
  EXPECT_EQ(machine.Now(), FirstRetrace);
}

// frames.tsv's line of a sample, its picture gathered into `frame`.
FrameRow RowOf(const pc::RetraceSample& sample, picture::Frame& frame) {
  picture::Gather(pc_picture::ScanoutOf(sample), nullptr, picture::AllRows,
                  frame);
  FrameRow row;
  row.retrace = sample.retrace;
  row.start = sample.start;
  row.pixels = CrcHex(frame.pixels, picture::Pixels);
  row.dac = CrcHex(sample.dac, picture::DacBytes);
  return row;
}

// morv-intro-capture's frames.tsv of the first `retraces` of a run without
// keys.
FramesTable CapturedRun(uint64_t retraces) {
  ScratchDir dir;
  const child::Ended run = Capture(
      {"--max-retraces", std::to_string(retraces), "--out", dir / "run"});
  EXPECT_EQ(run.exitCode, pc::StoppedExitCode) << run.err;
  FramesTable frames = ReadFrames(dir / "run/frames.tsv");
  EXPECT_TRUE(frames.ok);
  return frames;
}

// The intro itself, held during the scroller for 1.5 s with Shift alone
// pressed meanwhile, and let go with a letter: it goes on, and every
// retrace shows what the virtual run without a hold shows.
TEST(PauseKey, TheIntroHeldShowsTheFramesOfARunWithoutIt) {
  constexpr uint64_t Retraces = 400;
  const FramesTable expected = CapturedRun(Retraces);
  ASSERT_EQ(expected.rows.size(), Retraces);

  SteppedWallClock wall;
  pc::Options options = PacedBy(wall, true);
  options.maxRetraces = Retraces;
  pc::TestMachine machine(options);
  std::vector<FrameRow> rows;
  std::vector<int64_t> begun;
  int64_t pressed = 0;
  const auto frame = std::make_unique<picture::Frame>();
  machine.OnRetrace([&](const pc::RetraceSample& sample) {
    rows.push_back(RowOf(sample, *frame));
    begun.push_back(wall.now - wall.start);
    if (sample.retrace == 250) {
      pressed = wall.now - wall.start + 3 * Millisecond;
      wall.Plan(pressed, [] { pc::PressPause(); });
      wall.Plan(pressed + 700 * Millisecond,
                [] { pc::PostKeystroke(0, 0x2A); });  // Shift alone
      wall.Plan(pressed + 1500 * Millisecond,
                [] { pc::PostKeystroke('k', 0x25); });
    }
  });
  EXPECT_EQ(machine.Call(RunIntro), pc::StoppedExitCode);
  EXPECT_TRUE(wall.plans.empty());
  ASSERT_EQ(rows.size(), Retraces);
  for (size_t i = 0; i < Retraces; ++i) {
    ASSERT_EQ(rows[i], expected.rows[i]) << "retrace " << i;
  }
  // No retrace while held; one frame apart on either side of it.
  ASSERT_GT(pressed, 0);
  for (size_t i = 0; i < Retraces; ++i) {
    EXPECT_FALSE(begun[i] > pressed && begun[i] < pressed + 1500 * Millisecond)
        << "retrace " << i << " at " << begun[i];
  }
  EXPECT_NEAR(static_cast<double>(begun[251] - begun[250]),
              1500.0 * Millisecond + Nanos(359200), 2000.0);
  EXPECT_NEAR(static_cast<double>(begun[252] - begun[251]), Nanos(359200),
              2000.0);
}

// ------------------------------------------------- a starting moment

// The microseconds from the mode set to the start of `retrace` in a run of
// the intro paced from its start.
int64_t PacedStartMicros(uint64_t retrace) {
  SteppedWallClock wall;
  pc::Options options = PacedBy(wall);
  options.maxRetraces = retrace + 1;
  pc::TestMachine machine(options);
  int64_t micros = -1;
  machine.OnRetrace([&](const pc::RetraceSample& sample) {
    if (sample.retrace == retrace) micros = sample.startMicros;
  });
  machine.Call(RunIntro);
  return micros;
}

// A run started at retrace 1402 (20 s in) runs there on the virtual clock
// alone, without a sleep, and drops a keystroke posted meanwhile (it would
// end the scroller): its first sample is retrace 1402, and from there every
// retrace is the virtual run's, paced: the first one due at once, the
// others a frame apart, and their times from the mode set those of a run
// paced from the start.
TEST(PacedClock, AStartingMomentIsReachedUnpacedThenPaced) {
  constexpr uint64_t Start = 1402;
  constexpr uint64_t Retraces = Start + 60;
  const FramesTable expected = CapturedRun(Retraces);
  ASSERT_EQ(expected.rows.size(), Retraces);

  SteppedWallClock wall;
  pc::Options options = PacedBy(wall, true);
  options.maxRetraces = Retraces;
  options.startAt = Start;
  const int64_t pacedFromTheStart = PacedStartMicros(Start);
  pc::TestMachine machine(options);
  std::vector<pc::RetraceSample> samples;
  std::vector<FrameRow> rows;
  std::vector<int64_t> begun;
  const auto frame = std::make_unique<picture::Frame>();
  machine.OnRetrace([&](const pc::RetraceSample& sample) {
    samples.push_back(sample);
    rows.push_back(RowOf(sample, *frame));
    begun.push_back(wall.now - wall.start);
  });
  pc::PostKeystroke(' ', 0x39);
  EXPECT_EQ(machine.Call(RunIntro), pc::StoppedExitCode);
  ASSERT_EQ(rows.size(), Retraces - Start);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i], expected.rows[Start + i]) << "retrace " << Start + i;
  }
  EXPECT_FALSE(samples[0].sameVram);
  EXPECT_FALSE(samples[0].sameDac);
  // Up to retrace 1402 no sleep; its end comes two scan lines after its
  // start, which is due at once.
  ASSERT_FALSE(wall.sleeps.empty());
  EXPECT_NEAR(static_cast<double>(wall.sleeps[0] - wall.start), Nanos(1600), 1);
  EXPECT_NEAR(static_cast<double>(begun[0]), Nanos(1600), 1);
  for (size_t i = 1; i < begun.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(begun[i] - begun[i - 1]), Nanos(359200), 1)
        << "retrace " << Start + i;
  }
  EXPECT_NEAR(static_cast<double>(samples[0].startMicros),
              static_cast<double>(pacedFromTheStart), 1);
}

// ------------------------------------------------ morv-intro-capture
// --realtime

// Paced to the wall clock, a run shows exactly the pictures of the virtual
// run with the same options, and ends the same way: the processor question,
// the zoom, the scroller until the key, the fade; and a key read that
// nothing answers.
TEST(PacedClock, RealtimeRunsRecordTheVirtualRunsFrames) {
  const std::vector<std::string> runs[] = {
      {"--cpu", "286", "--type-ahead", "89", "--key-at", "160"},
      {"--cpu", "286"},
  };
  for (const auto& options : runs) {
    ScratchDir dir;
    std::vector<std::string> virtualRun = options, pacedRun = options;
    virtualRun.insert(virtualRun.end(), {"--out", dir / "virtual"});
    pacedRun.insert(pacedRun.end(), {"--realtime", "--out", dir / "paced"});
    const child::Ended expected = Capture(virtualRun);
    const child::Ended paced = Capture(pacedRun);
    EXPECT_EQ(paced.exitCode, expected.exitCode) << paced.err;
    EXPECT_EQ(paced.out, expected.out);
    EXPECT_EQ(paced.err, expected.err);
    const FramesTable frames = ReadFrames(dir / "virtual/frames.tsv");
    const FramesTable pacedFrames = ReadFrames(dir / "paced/frames.tsv");
    ASSERT_TRUE(frames.ok && !frames.realtime);
    ASSERT_TRUE(pacedFrames.ok && pacedFrames.realtime);
    ASSERT_EQ(pacedFrames.rows.size(), frames.rows.size());
    // The same four columns; the wall clock's fifth holds the microseconds
    // from the mode set, rising.
    int64_t last = 0;
    for (size_t i = 0; i < frames.rows.size(); ++i) {
      FrameRow paced = pacedFrames.rows[i];
      EXPECT_GT(paced.us, last) << "retrace " << i;
      last = paced.us;
      paced.us = -1;
      ASSERT_EQ(paced, frames.rows[i]) << "retrace " << i;
    }
  }
}

// ------------------------------------------------- the native wall clock

TEST(ThreadWallClock, SleepsUntilTheMomentAndWakesFromAnotherThread) {
  pc::ThreadWallClock wall;
  const int64_t soon = wall.Now() + 2 * Millisecond;
  wall.SleepUntil(soon);
  EXPECT_GE(wall.Now(), soon);

  // An hour's sleep, ended from another thread.
  auto sleeper = std::async(std::launch::async, [&wall] {
    wall.SleepUntil(wall.Now() + 3600000 * Millisecond);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  wall.Wake();
  EXPECT_EQ(sleeper.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);

  // A wake before the sleep ends the next one at once.
  wall.Wake();
  auto next = std::async(std::launch::async, [&wall] {
    wall.SleepUntil(wall.Now() + 3600000 * Millisecond);
  });
  EXPECT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// A paced run on the native clock, with a keystroke and then a request to
// end posted from another thread while it sleeps.
TEST(ThreadWallClock, KeystrokesAndRequestsFromAnotherThreadReachTheRun) {
  pc::ThreadWallClock wall;
  pc::TestMachine machine(PacedBy(wall, true));
  std::thread person([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pc::PostKeystroke('y', 0x15);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pc::RequestHalt(130, "interrupted");
  });
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(machine.Call([] { GetKey(); }), 130);
  person.join();
}

}  // namespace
