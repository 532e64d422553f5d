// Every test starts with the intro's module state as the program was loaded,
// also when the binary runs several tests: each of the pair below first
// expects the values at load and then changes them, so that whichever runs
// second would see the other's values if they shared a process. The third
// runs the pair in one run of this binary, as a person selecting both would.
#include <gtest/gtest.h>

#include <string>

#include "intro/intro.h"
#include "tests/support/processes/child_process.h"
#include "vga/pages.h"

namespace {

void ExpectModuleStateAsLoadedThenChangeIt() {
  EXPECT_EQ(Phase, 0);
  EXPECT_EQ(PageToggle, 0);
  EXPECT_EQ(DrawPage, PageA);
  Phase = 77;
  PageToggle = 1;
  DrawPage = PageB;
}

}  // namespace

TEST(FreshProcess, AChangedModuleState) {
  ExpectModuleStateAsLoadedThenChangeIt();
}

TEST(FreshProcess, IsNotSeenByTheNextTest) {
  ExpectModuleStateAsLoadedThenChangeIt();
}

// The pair, selected together in a run of this binary: its main gives each
// a process of its own, and both pass. The filter names the two alone, not
// this test, and the child gets none of GoogleTest's settings from the
// environment that could select or repeat others, so it cannot run itself.
TEST(FreshProcess, BothOfThePairPassInOneRun) {
  child::Command command;
  command.argv = {"/proc/self/exe",
                  "--gtest_filter=FreshProcess.AChangedModuleState:"
                  "FreshProcess.IsNotSeenByTheNextTest"};
  for (const char* name :
       {"GTEST_FILTER", "GTEST_ALSO_RUN_DISABLED_TESTS", "GTEST_REPEAT",
        "GTEST_SHUFFLE", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
        "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT", "GTEST_FAIL_FAST"}) {
    command.environment.push_back({name, std::nullopt});
  }
  command.limit = std::chrono::seconds(60);
  const child::Ended run = child::Run(command);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // Each ran and passed (a filter that selects none passes too), in a
  // process of its own.
  for (const char* name : {"AChangedModuleState", "IsNotSeenByTheNextTest"}) {
    EXPECT_NE(run.out.find(std::string("[       OK ] FreshProcess.") + name),
              std::string::npos)
        << name << "\n"
        << run.out;
  }
  EXPECT_NE(run.out.find(" each in a process of its own: 0 failed"),
            std::string::npos)
      << run.out;
}
