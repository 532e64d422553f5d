// The test binary's main: every test runs in a process of its own, so that
// the intro's module state (its globals, as a DOS program keeps them) is
// always as the program was loaded, however the binary is started. ctest
// starts it once per test already; run by hand with several tests selected,
// it forks a child for each before any test has run, and sums them up.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Whether `name` matches one of the ':'-separated patterns.
bool MatchesAny(const std::string& patterns, const std::string& name) {
  size_t begin = 0;
  for (;;) {
    const size_t end = patterns.find(':', begin);
    const std::string pattern = patterns.substr(begin, end - begin);
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
      return true;
    if (end == std::string::npos) return false;
    begin = end + 1;
  }
}

// The full names of the tests that --gtest_filter selects, as GoogleTest
// reads it: positive patterns, then after '-' the negative ones.
std::vector<std::string> SelectedTests() {
  const std::string filter = GTEST_FLAG_GET(filter);
  const size_t dash = filter.find('-');
  std::string positive = filter.substr(0, dash);
  if (positive.empty()) positive = "*";
  const std::string negative =
      dash == std::string::npos ? "" : filter.substr(dash + 1);
  const bool disabled = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<std::string> names;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      const std::string name =
          std::string(test.test_suite_name()) + "." + test.name();
      const bool isDisabled = name.find("DISABLED_") != std::string::npos;
      if ((disabled || !isDisabled) && MatchesAny(positive, name) &&
          !MatchesAny(negative, name)) {
        names.push_back(name);
      }
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::vector<std::string> names = SelectedTests();
  if (GTEST_FLAG_GET(list_tests) || names.size() <= 1) return RUN_ALL_TESTS();

  std::fflush(stdout);
  std::vector<std::string> failed;
  for (const std::string& name : names) {
    const pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      GTEST_FLAG_SET(filter, name);
      _exit(RUN_ALL_TESTS());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed.push_back(name);
  }
  std::printf("\n%zu tests, each in a process of its own: %zu failed\n",
              names.size(), failed.size());
  for (const std::string& name : failed) std::printf("  %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}
