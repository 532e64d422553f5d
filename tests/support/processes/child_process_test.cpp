// The harness's own promise about signals: a child is signalled only while
// it is still the Process's, so that a signal sent after it has ended and
// been reaped never reaches the process that was given its number since.
#include "tests/support/processes/child_process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using std::chrono::milliseconds;

child::Command Sleeper() {
  child::Command command;
  command.argv = {"sleep", "30"};
  return command;
}

TEST(ChildProcess, ASignalReachesAChildThatRuns) {
  child::Process run(Sleeper());
  ASSERT_GT(run.pid(), 0);
  EXPECT_TRUE(run.Signal(SIGUSR1));
  ASSERT_TRUE(run.Wait(std::chrono::seconds(10)));
  EXPECT_EQ(run.ended().signal, SIGUSR1);
}

// In a pid namespace of its own, where the next number handed out can be
// chosen (ns_last_pid), a child is reaped and its number given at once to
// another process; every way of signalling the first then leaves the
// second alone. The namespace's first process runs the case and exits with
// whether its expectations held.
TEST(ChildProcess, NoSignalAfterTheEndReachesTheNextOwnerOfItsNumber) {
  if (geteuid() != 0)
    GTEST_SKIP() << "a pid namespace of the test's own (it needs root)";
  const pid_t outer = fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    if (unshare(CLONE_NEWPID) != 0) _exit(77);
    const pid_t inner = fork();
    if (inner == 0) {
      child::Command quick;
      quick.argv = {"true"};
      child::Process first(quick);
      EXPECT_TRUE(first.Wait(std::chrono::seconds(10)));
      std::ofstream("/proc/sys/kernel/ns_last_pid")
          << std::to_string(first.pid() - 1) << std::flush;
      child::Process second(Sleeper());
      // The second has the first's number: what follows would reach it.
      EXPECT_EQ(second.pid(), first.pid());
      EXPECT_FALSE(first.Signal(SIGTERM));
      EXPECT_TRUE(first.Stop(milliseconds(100)));
      first.Kill();
      EXPECT_FALSE(second.Wait(milliseconds(200))) << "the second was ended";
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (inner < 0 || waitpid(inner, &status, 0) != inner) _exit(78);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 79);
  }
  int status = 0;
  ASSERT_EQ(waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no pid namespace here (it needs root)";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
