// morv-intro-capture's policy for runs that no option can end, on the emulated
// PC: what it makes of the machine's looks for a keystroke.
#include "capture/stop_policy.h"

#include <gtest/gtest.h>

#include <functional>

#include "pacing/keyboard.h"
#include "platform/pc/machine.h"
#include "vga/pages.h"

namespace {

// Hands the machine's looks for a keystroke to a policy.
struct ToPolicy final : pc::Observer {
  explicit ToPolicy(capture::StopPolicy& to) : policy(to) {}
  void Output(const char*, size_t) override {}
  void NoKeystrokeWaiting(pc::KeyLook look, bool canCome) override {
    policy.NoKeystrokeWaiting(look, canCome);
  }
  capture::StopPolicy& policy;
};

// Runs `program` with `options` under `policy`; true when it got to its end
// (it returns true there).
bool RunsToItsEnd(const pc::Options& options, capture::StopPolicy& policy,
                  const std::function<bool()>& program, pc::Outcome& outcome) {
  ToPolicy observer(policy);
  bool end = false;
  outcome = pc::Run(options, observer, [&] { end = program(); });
  return end;
}

// Asked to (no retrace limit, no recording with an end), the tool ends a
// run at a check for a key that finds none when none can come; a key still
// scheduled, even before the planar mode it arrives in, lets the check
// answer "none" and the program go on.
TEST(Pacing, AHopelessKeyCheckStopsTheRunOnlyWhenAsked) {
  const auto check = [] { return KeyAvailable() == 0; };
  pc::Outcome outcome;
  for (const auto& [limit, recordings] :
       {std::pair{true, false}, std::pair{false, true}}) {
    capture::StopPolicy notAsked(limit, recordings);
    EXPECT_TRUE(RunsToItsEnd({}, notAsked, check, outcome));
    EXPECT_EQ(notAsked.Stopped(), capture::ToolStop::None);
  }
  {
    capture::StopPolicy asked(false, false);
    EXPECT_FALSE(RunsToItsEnd({}, asked, check, outcome));
    EXPECT_EQ(outcome.exitCode, pc::StoppedExitCode);
    EXPECT_EQ(asked.Stopped(), capture::ToolStop::KeystrokeNeverComes);
  }
  pc::Options options;
  options.keys = {{3, 'k'}};
  {
    capture::StopPolicy asked(false, false);
    bool planar = false;
    EXPECT_FALSE(RunsToItsEnd(
        options, asked,
        [&] {
          EXPECT_EQ(KeyAvailable(), 0);
          EnterPlanarMode();
          EXPECT_EQ(GetKey(), 'k');
          planar = true;
          return KeyAvailable() == 0;
        },
        outcome));
    EXPECT_TRUE(planar);
    EXPECT_EQ(outcome.exitCode, pc::StoppedExitCode);
    EXPECT_EQ(asked.Stopped(), capture::ToolStop::KeystrokeNeverComes);
  }
  options.keys.clear();
  options.typeAhead = {'t'};
  capture::StopPolicy asked(false, false);
  EXPECT_TRUE(RunsToItsEnd(
      options, asked, [] { return KeyAvailable() == 1; }, outcome));
  EXPECT_EQ(asked.Stopped(), capture::ToolStop::None);
}

}  // namespace
