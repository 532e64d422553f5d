// run-stats: runs a command several times and reports each run's wall time
// and peak resident memory, then the fastest, the median and the largest
// peak. Standard output of the command is thrown away; its standard error
// is kept. Used by whole-run.sh, so that timing needs nothing but the build.
//
//   run-stats RUNS COMMAND [ARGS...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double millis;
  long peakKb;
  int exitCode;
};

// One run of the command; exitCode -1 when it did not exit normally.
bool RunOnce(char** command, Sample& sample) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, command[0], &actions, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  sample.millis =
      std::chrono::duration<double, std::milli>(end - start).count();
  sample.peakKb = usage.ru_maxrss;
  sample.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: run-stats RUNS COMMAND [ARGS...]\n");
    return 64;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<Sample> samples;
  for (int i = 0; i < runs; ++i) {
    Sample sample{};
    if (!RunOnce(argv + 2, sample)) {
      std::fprintf(stderr, "run-stats: cannot start %s\n", argv[2]);
      return 1;
    }
    std::printf("run %d: %.2f ms, peak %ld KB, exit %d\n", i + 1, sample.millis,
                sample.peakKb, sample.exitCode);
    samples.push_back(sample);
  }
  std::vector<double> times;
  long peak = 0;
  for (const Sample& s : samples) {
    times.push_back(s.millis);
    peak = std::max(peak, s.peakKb);
  }
  std::sort(times.begin(), times.end());
  std::printf("fastest %.2f ms, median %.2f ms, peak %ld KB\n", times.front(),
              times[times.size() / 2], peak);
  for (const Sample& s : samples) {
    if (s.exitCode != samples.front().exitCode) return 1;
  }
  return 0;
}
