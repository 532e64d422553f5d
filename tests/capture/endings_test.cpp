// How runs of morv-intro-capture end, through the real process: by themselves
// when no option can end them, on a signal, and at a write that fails. Every
// file a run leaves is whole, or absent, and the exit code says which way it
// ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/formats/gif_file.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// The data lines of frames.tsv (of a run on the wall clock too), which must
// all be whole and numbered from 0; -1 when the file is not that.
long FrameRows(const std::string& path) {
  const FramesTable table = ReadFrames(path);
  return table.ok ? static_cast<long>(table.rows.size()) : -1;
}

// The frames of a GIF that giflib reads to its trailer; -1 when it cannot.
int WholeGifFrames(const std::string& path) {
  const PlayedGif gif = PlayGif(path);
  return gif.ok ? static_cast<int>(gif.frames.size()) : -1;
}

// The retrace-NNNNNN.png names of retraces `first` to `last`.
std::set<std::string> PngNames(int first, int last) {
  std::set<std::string> names;
  for (int r = first; r <= last; ++r) names.insert(PngName(r));
  return names;
}

// ------------------------------------------------ runs that end by themselves

// No key to come and no retrace limit: the run ends with exit code 3 at the
// first look for a key that cannot come, and names the option that would
// give one. That look is the scroller's, at the end of its first frame:
// 654,550 dot clocks after the start of retrace 151, within retrace 153, so
// after 153 samples (retraces 0 to 152). The question comes before the
// planar mode, where only a key typed ahead can answer it.
TEST(RunsThatEnd, WithoutAnOptionThatEndsThem) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string option;  // the one the line names
    long frames;         // -1: the planar mode is never reached
  };
  const std::vector<Case> cases = {
      {{}, "", "--key-at", 153},
      {{"--cpu", "286", "--type-ahead", "89"}, Question, "--key-at", 153},
      {{"--heap", "12160"}, "", "--key-at", 153},
      {{"--realtime", "--cpu", "8086", "--type-ahead", "121"},
       Question,
       "--key-at",
       153},
      {{"--y4m", "@/run.y4m", "--gif", "@/run.gif"}, "", "--key-at", 153},
      {{"--cpu", "286"}, Question, "--type-ahead", -1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> args = {"--out", "@/o"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const child::Ended done = RunIn(dir, args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(done.exitCode, 3) << what;
    EXPECT_EQ(done.out, c.out) << what;
    EXPECT_TRUE(OneLine(done.err)) << what;
    EXPECT_NE(done.err.find(c.option), std::string::npos) << done.err;
    EXPECT_EQ(FrameRows(dir / "o/frames.tsv"), std::max(c.frames, 0L)) << what;
    if (c.frames > 0) {
      EXPECT_NE(done.err.find(std::to_string(c.frames) + " retraces"),
                std::string::npos)
          << done.err;
    }
    if (fs::exists(dir / "run.y4m")) {
      EXPECT_EQ(ReadFile(dir / "run.y4m").size(),
                Y4mHeader.size() + 153 * Y4mFrameBytes);
      EXPECT_GT(WholeGifFrames(dir / "run.gif"), 0);
    }
  }
}

// With a recording that has an end, the run goes on until it is complete,
// past the scroller's first look for a key, and ends there: the GIF to
// --to whole, every PNG of the range written.
TEST(RunsThatEnd, OnceTheRecordingsWithAnEndAreComplete) {
  ScratchDir dir;
  const child::Ended gif =
      RunIn(dir, {"--out", "@/g", "--gif", "@/z.gif", "--to", "151"});
  EXPECT_EQ(gif.exitCode, 3);
  EXPECT_TRUE(OneLine(gif.err));
  EXPECT_NE(gif.err.find("--key-at"), std::string::npos) << gif.err;
  EXPECT_EQ(FrameRows(dir / "g/frames.tsv"), 152);
  EXPECT_GT(WholeGifFrames(dir / "z.gif"), 0);

  const child::Ended png =
      RunIn(dir, {"--out", "@/p", "--png", "200-210", "--gif", "@/p/all.gif"});
  EXPECT_EQ(png.exitCode, 3);
  EXPECT_TRUE(OneLine(png.err));
  EXPECT_EQ(FrameRows(dir / "p/frames.tsv"), 211);
  std::set<std::string> expected = PngNames(200, 210);
  expected.insert({"frames.tsv", "all.gif"});
  EXPECT_EQ(Names(dir / "p"), expected);
  EXPECT_TRUE(ReadPng(dir / "p/retrace-000210.png").ok);
}

// A key still to come, or one waiting in the buffer, ends the intro itself:
// the run goes on to the closing text, recordings complete or not.
TEST(RunsThatEnd, NotWhileAKeystrokeCanStillCome) {
  const std::vector<std::vector<std::string>> cases = {
      {"--out", "@/o", "--png", "5", "--key-at", "400"},
      {"--out", "@/o", "--png", "5", "--type-ahead", "32"},
      {"--gif", "@/a.gif", "--to", "10", "--key-at", "160"},
      {"--cpu", "286", "--type-ahead", "89", "--type-ahead", "13"},
  };
  for (const auto& args : cases) {
    ScratchDir dir;
    const child::Ended done = RunIn(dir, args);
    EXPECT_EQ(done.exitCode, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(done.err, "");
    EXPECT_TRUE(done.out.ends_with("   Fictionland\r\n\r\n")) << done.out;
  }
}

// ------------------------------------------------------------- on a signal

// Waits (at most 30 s) until `path` exists, then sends `signal` to `pid`.
std::function<void(pid_t)> SignalOnceThere(std::string path, int signal) {
  return [path, signal](pid_t pid) {
    Eventually([&] { return fs::exists(path); }, std::chrono::seconds(30),
               std::chrono::milliseconds(5));
    kill(pid, signal);
  };
}

// The signals whose default action ends a process (signal(7)), but the
// faults a program raises itself (SIGSEGV and the like), with their names.
struct NamedSignal {
  int number;
  std::string name;
};
std::vector<NamedSignal> EndingSignals() {
  return {{SIGHUP, "SIGHUP"},
          {SIGINT, "SIGINT"},
          {SIGQUIT, "SIGQUIT"},
          {SIGTRAP, "SIGTRAP"},
          {SIGABRT, "SIGABRT"},
          {SIGUSR1, "SIGUSR1"},
          {SIGUSR2, "SIGUSR2"},
          {SIGPIPE, "SIGPIPE"},
          {SIGALRM, "SIGALRM"},
          {SIGTERM, "SIGTERM"},
          {SIGSTKFLT, "SIGSTKFLT"},
          {SIGXCPU, "SIGXCPU"},
          {SIGXFSZ, "SIGXFSZ"},
          {SIGVTALRM, "SIGVTALRM"},
          {SIGPROF, "SIGPROF"},
          {SIGIO, "SIGIO"},
          {SIGPWR, "SIGPWR"},
          {SIGRTMIN, "SIGRTMIN+0"},
          {SIGRTMIN + 3, "SIGRTMIN+3"},
          {SIGRTMAX, "SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN)}};
}

// morv-intro-capture run in `dir` with `args` (@ for the folder) by a shell
// that first sets the limits of `ulimits` (a shell's ulimit commands).
child::Command UnderLimit(const ScratchDir& dir, const std::string& ulimits,
                          const std::vector<std::string>& args) {
  child::Command command;
  command.argv = {"/bin/sh", "-c", ulimits + " && exec \"$@\"", "sh",
                  CAPTURE_PATH};
  for (const std::string& arg : ExpandFolderMark(args, dir.path()))
    command.argv.push_back(arg);
  command.workDir = dir.path();
  return command;
}

// What a run stopped by a signal leaves in `dir`: frames.tsv to a whole
// line, a PNG for each of its retraces, the GIF with its trailer, the y4m
// stream to a whole frame (at `y4mFrame` bytes a frame, 0: not looked at);
// nothing else, no temporary file.
void ExpectCompleteUpToTheStop(const std::string& dir, size_t y4mFrame,
                               const std::string& what) {
  const long rows = FrameRows(dir + "/frames.tsv");
  ASSERT_GE(rows, 0) << what;
  std::set<std::string> expected = PngNames(0, static_cast<int>(rows) - 1);
  expected.insert({"frames.tsv", "run.gif", "run.y4m"});
  if (rows == 0) expected.erase("run.gif");  // a GIF of no frame is none
  EXPECT_EQ(Names(dir), expected) << what;
  if (rows > 0) {
    EXPECT_GT(WholeGifFrames(dir + "/run.gif"), 0) << what;
  }
  if (y4mFrame != 0) {
    EXPECT_EQ(ReadFile(dir + "/run.y4m").size(),
              Y4mHeader.size() + rows * y4mFrame)
        << what;
  }
}

// A signal in the middle of a run on the wall clock (its recordings would
// go on for 20 minutes), each signal whose default would end the process:
// one line that names it, exit code 128 + the signal, and every recording
// whole and of the same retraces.
TEST(Interrupted, EachSignalCompletesTheRecordings) {
  for (const NamedSignal& signal : EndingSignals()) {
    ScratchDir dir;
    child::Command command;
    command.whileRunning =
        SignalOnceThere(dir / "o/retrace-000008.png", signal.number);
    const child::Ended done =
        RunIn(dir,
              {"--realtime", "--out", "@/o", "--png", "0-99999", "--gif",
               "@/o/run.gif", "--y4m", "@/o/run.y4m", "--key-at", "99999"},
              command);
    EXPECT_EQ(done.exitCode, 128 + signal.number) << signal.name;
    EXPECT_EQ(done.out, "");
    EXPECT_TRUE(OneLine(done.err)) << signal.name;
    EXPECT_NE(done.err.find("stopped by " + signal.name + " after"),
              std::string::npos)
        << done.err;
    EXPECT_GE(FrameRows(dir / "o/frames.tsv"), 9) << signal.name;
    ExpectCompleteUpToTheStop(dir / "o", Y4mFrameBytes, signal.name);
  }
}

// The processor time limit (a shell's `ulimit -t`): the kernel's SIGXCPU
// after a second of work at --scale 16 stops the run as a sent one does,
// within a second, before the hard limit would kill it.
TEST(Interrupted, TheProcessorTimeLimit) {
  ScratchDir dir;
  const child::Ended done = RunCapture(UnderLimit(
      dir, "ulimit -t 5 && ulimit -S -t 1",
      {"--key-at", "900", "--aspect", "--scale", "16", "--out", "@/o", "--png",
       "0-900", "--gif", "@/o/run.gif", "--y4m", "@/o/run.y4m"}));
  EXPECT_EQ(done.exitCode, 128 + SIGXCPU) << done.err;
  EXPECT_TRUE(OneLine(done.err)) << done.err;
  EXPECT_NE(done.err.find("stopped by SIGXCPU"), std::string::npos) << done.err;
  ExpectCompleteUpToTheStop(dir / "o", 0, "SIGXCPU");
}

// Where a write raises the signal itself, SIGPIPE to a reader gone or
// SIGXFSZ past the file size limit, the write fails and says so (exit code
// 74, FailedWrites below); only one sent by another process ends the run
// as a signal.

// A picture being written when the signal comes, a large one that takes
// seconds (--scale 16 at 4:3 is 25,600 x 19,200), is given up at once and
// removed: the run ends within a second of the signal, at the retrace
// before, and no picture is written after the signal.
TEST(Interrupted, ALargePictureIsGivenUp) {
  ScratchDir dir;
  child::Command command = CaptureCommand(
      ExpandFolderMark({"--key-at", "900", "--out", "@/o", "--png", "0-5",
                        "--aspect", "--scale", "16"},
                       dir.path()));
  command.workDir = dir.path();
  child::Process run(command);
  ASSERT_GT(run.pid(), 0);
  // The first picture's temporary file is there: it is being written.
  ASSERT_TRUE(Eventually(
      [&] {
        if (!fs::exists(dir / "o")) return false;
        for (const std::string& name : Names(dir / "o"))
          if (name.starts_with(".retrace-000000.png.")) return true;
        return false;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(2)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto sent = std::chrono::steady_clock::now();
  run.Signal(SIGINT);
  ASSERT_TRUE(run.Wait(std::chrono::seconds(30)));
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_LT(took, std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
      << " ms";
  const child::Ended& done = run.ended();
  EXPECT_EQ(done.exitCode, 130);
  EXPECT_EQ(done.err,
            "morv-intro-capture: stopped by SIGINT after 0 retraces; what was "
            "recorded until then is complete\n");
  EXPECT_EQ(Names(dir / "o"), std::set<std::string>{"frames.tsv"});
  EXPECT_EQ(FrameRows(dir / "o/frames.tsv"), 0);
}

// Standard output cannot be renamed: a stream there ends after its last
// whole frame, and a GIF there with its trailer.
TEST(Interrupted, AStreamOnStandardOutputEndsWhole) {
  for (const char* option : {"--y4m", "--gif"}) {
    ScratchDir dir;
    child::Command command;
    command.stdoutPath = dir / "stream";
    command.whileRunning =
        SignalOnceThere(dir / "o/retrace-000008.png", SIGTERM);
    const child::Ended done = RunIn(dir,
                                    {"--realtime", "--out", "@/o", "--png",
                                     "0-8", option, "-", "--key-at", "99999"},
                                    command);
    EXPECT_EQ(done.exitCode, 128 + SIGTERM) << option;
    EXPECT_TRUE(OneLine(done.err)) << done.err;
    const long rows = FrameRows(dir / "o/frames.tsv");
    ASSERT_GE(rows, 9) << option;
    if (std::string(option) == "--y4m") {
      EXPECT_EQ(ReadFile(dir / "stream").size(),
                Y4mHeader.size() + rows * Y4mFrameBytes);
    } else {
      EXPECT_GT(WholeGifFrames(dir / "stream"), 0);
    }
  }
}

// Whether process `pid` sleeps: on the virtual clock a run only does so
// when it blocks, in an open or a write.
bool Sleeping(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name = line.rfind(')');
  return name != std::string::npos && line.size() > name + 2 &&
         line[name + 2] == 'S';
}

// A FIFO's read end that is open and never read, so that a writer to it
// blocks once the pipe is full; closed when this goes.
class StalledReader {
 public:
  explicit StalledReader(const std::string& fifo)
      : fd_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~StalledReader() {
    if (fd_ >= 0) close(fd_);
  }
  StalledReader(const StalledReader&) = delete;
  StalledReader& operator=(const StalledReader&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// One signal ends a run that blocks, wherever it blocks: opening a FIFO
// that no one reads, writing to standard output (a pipe) or to a FIFO
// whose reader stalls. It ends within the five seconds allowed here
// (half a second after the signal, by its own rule), with 128 + the
// signal and a line that names it; what could be finished is (frames.tsv,
// whole), and a run stopped before it began leaves nothing.
TEST(Interrupted, OneSignalEndsARunThatBlocks) {
  struct Case {
    std::string where;
    std::vector<std::string> args;
    bool stalledStdout;          // standard output a FIFO, not read
    bool stalledFifo;            // @/ff has a reader that reads nothing
    std::set<std::string> left;  // what o/ then holds
  };
  const std::vector<Case> cases = {
      {"opening a FIFO without a reader",
       {"--out", "@/o", "--key-at", "10", "--gif", "@/ff"},
       false,
       false,
       {}},
      {"writing to standard output",
       {"--out", "@/o", "--key-at", "900", "--y4m", "-"},
       true,
       false,
       {"frames.tsv"}},
      {"writing to a FIFO",
       {"--out", "@/o", "--key-at", "900", "--gif", "@/ff"},
       false,
       true,
       {"frames.tsv"}},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string what = c.where + ", signal " + std::to_string(signal);
      ScratchDir dir;
      ASSERT_EQ(mkfifo((dir / "ff").c_str(), 0600), 0);
      ASSERT_EQ(mkfifo((dir / "stdout").c_str(), 0600), 0);
      const StalledReader fifoReader(dir / (c.stalledFifo ? "ff" : "none"));
      const StalledReader stdoutReader(dir / "stdout");
      ASSERT_TRUE(stdoutReader.ok());
      child::Command command =
          CaptureCommand(ExpandFolderMark(c.args, dir.path()));
      command.workDir = dir.path();
      if (c.stalledStdout) command.stdoutPath = dir / "stdout";
      child::Process run(command);
      ASSERT_GT(run.pid(), 0);
      ASSERT_TRUE(Eventually([&] { return Sleeping(run.pid()); },
                             std::chrono::seconds(30)))
          << what;
      run.Signal(signal);
      ASSERT_TRUE(run.Wait(std::chrono::seconds(5))) << what << ": still runs";
      const child::Ended& done = run.ended();
      EXPECT_EQ(done.exitCode, 128 + signal) << what;
      EXPECT_TRUE(done.err.starts_with("morv-intro-capture: stopped by SIG"))
          << what << ": " << done.err;
      EXPECT_EQ(Names(dir / "o"), c.left) << what;
      if (c.left.count("frames.tsv") != 0) {
        EXPECT_GT(FrameRows(dir / "o/frames.tsv"), 0) << what;
      }
    }
  }
}

// A run blocked opening a FIFO that no one reads, in a folder of its own:
// the process, started.
std::unique_ptr<child::Process> StartBlocked(const ScratchDir& dir) {
  EXPECT_EQ(mkfifo((dir / "ff").c_str(), 0600), 0);
  child::Command command = CaptureCommand(ExpandFolderMark(
      {"--out", "@/o", "--key-at", "10", "--gif", "@/ff"}, dir.path()));
  command.workDir = dir.path();
  auto run = std::make_unique<child::Process>(command);
  EXPECT_TRUE(Eventually([&] { return Sleeping(run->pid()); },
                         std::chrono::seconds(30)));
  return run;
}

// The signals sent to process `pid` and not yet delivered to it (ShdPnd of
// /proc/PID/status), as a bit mask: bit N - 1 for signal N.
uint64_t Pending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("ShdPnd:"))
      return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// Half a second of grace for a blocked open or write, at its own figure:
// the run ends no sooner than that after the signal, and not much later
// (the fastest of three runs, so that a loaded machine's delays do not
// count).
TEST(Interrupted, TheGraceIsHalfASecond) {
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int attempt = 0; attempt < 3; ++attempt) {
    ScratchDir dir;
    const auto run = StartBlocked(dir);
    const auto sent = std::chrono::steady_clock::now();
    run->Signal(SIGTERM);
    ASSERT_TRUE(run->Wait(std::chrono::seconds(30)));
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(took, std::chrono::milliseconds(500));
    EXPECT_EQ(run->ended().exitCode, 128 + SIGTERM);
    fastest = std::min(fastest, took);
  }
  EXPECT_LT(fastest, std::chrono::milliseconds(650))
      << std::chrono::duration_cast<std::chrono::milliseconds>(fastest).count()
      << " ms";
}

// Two signals: the first one delivered decides the code, whichever it is,
// and the second ends the process at once. The second is sent once the
// kernel has delivered the first (it is no longer pending): signals pending
// together are delivered lowest number first, and nothing tells which of
// them was sent first.
TEST(Interrupted, TheFirstOfTwoSignalsDecides) {
  for (const auto& [first, second] :
       {std::pair{SIGTERM, SIGINT}, std::pair{SIGINT, SIGTERM},
        std::pair{SIGUSR2, SIGHUP}}) {
    const std::string what =
        std::to_string(first) + " then " + std::to_string(second);
    ScratchDir dir;
    const auto run = StartBlocked(dir);
    const uint64_t bit = uint64_t{1} << (first - 1);
    run->Signal(first);
    ASSERT_TRUE(Eventually([&] { return (Pending(run->pid()) & bit) == 0; },
                           std::chrono::seconds(10),
                           std::chrono::milliseconds(1)))
        << what;
    run->Signal(second);
    ASSERT_TRUE(run->Wait(std::chrono::seconds(30))) << what;
    EXPECT_EQ(run->ended().exitCode, 128 + first) << what;
    // The line names the second and who sent it: this process.
    const std::string line =
        "a second signal (SIG" + std::string(sigabbrev_np(second)) +
        ", sent by process " + std::to_string(getpid()) + ")";
    EXPECT_NE(run->ended().err.find(line), std::string::npos)
        << what << ": " << run->ended().err;
    for (const std::string& name : Names(dir / "o"))
      EXPECT_NE(name[0], '.') << what << ": " << name << " left";
  }
}

// A second signal cuts the finishing short: the process ends at once with
// 128 + the first signal, and no temporary file is left (frames.tsv, the
// GIF, the y4m stream, a picture that was being written); what is left is
// whole. SIGINT, then SIGTERM a millisecond later or at once, while large
// pictures are written at every retrace (two signals pending together
// come lowest first, so SIGINT is the first either way).
TEST(Interrupted, ASecondSignalLeavesNoTemporaryFile) {
  for (const int apart : {1, 0}) {
    ScratchDir dir;
    child::Command command;
    command.whileRunning = [&dir, apart](pid_t pid) {
      Eventually([&] { return fs::exists(dir / "s/retrace-000005.png"); },
                 std::chrono::seconds(30), std::chrono::milliseconds(2));
      kill(pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(apart));
      kill(pid, SIGTERM);
    };
    const child::Ended done =
        RunIn(dir,
              {"--key-at", "900", "--scale", "4", "--out", "@/s", "--png",
               "0-900", "--gif", "@/s/a.gif", "--y4m", "@/s/b.y4m"},
              command);
    EXPECT_EQ(done.exitCode, 128 + SIGINT) << apart << " ms: " << done.err;
    for (const std::string& name : Names(dir / "s")) {
      EXPECT_NE(name[0], '.') << apart << " ms: " << name << " left";
      if (name.starts_with("retrace-")) {
        EXPECT_TRUE(ReadPng(dir / ("s/" + name)).ok) << name;
      }
    }
    const std::set<std::string> names = Names(dir / "s");
    if (names.count("a.gif") != 0) {
      EXPECT_GT(WholeGifFrames(dir / "s/a.gif"), 0);
    }
  }
}

// --------------------------------------------------- memory running out

// Memory running out (a shell's `ulimit -v` of 10 to 30 MB, where the
// large pictures need more) ends the run with one line and exit code 71,
// and no temporary file is left. Not in the sanitizers' build, whose
// shadow memory alone is larger than any such limit.
#if !defined(__SANITIZE_ADDRESS__)
TEST(OutOfMemory, OneLineAndNothingLeft) {
  for (const int megabytes : {10, 20, 30}) {
    ScratchDir dir;
    const child::Ended done = RunCapture(UnderLimit(
        dir, "ulimit -v " + std::to_string(megabytes * 1024),
        {"--key-at", "900", "--out", "@/o", "--png", "0-3", "--gif", "@/a.gif",
         "--y4m", "@/b.y4m", "--aspect", "--scale", "16"}));
    const std::string what = std::to_string(megabytes) + " MB";
    EXPECT_EQ(done.exitCode, 71) << what << ": " << done.err;
    EXPECT_EQ(done.err,
              "morv-intro-capture: out of memory: what was not complete is "
              "removed\n")
        << what;
    for (const std::string& folder : {dir.path(), dir / "o"}) {
      if (!fs::exists(folder)) continue;
      for (const std::string& name : Names(folder))
        EXPECT_NE(name[0], '.') << what << ": " << name << " left";
    }
  }
}
#endif

// ------------------------------------------------------ writes that fail

// Past a file size limit (RLIMIT_FSIZE, as a full disk would stop it),
// each kind of file: one line that names it and the reason, exit code 74,
// and the file absent, no temporary one left; the other files of the run
// whole. libpng has no word of its own. A resource dump leaves none of its
// files.
TEST(FailedWrites, PastTheFileSizeLimit) {
  struct Case {
    std::vector<std::string> args;
    rlim_t limit;
    std::string failed;          // the file named, under the folder
    std::set<std::string> left;  // what the folder then holds
  };
  const std::vector<Case> cases = {
      {{"--out", "@/o", "--key-at", "3000"}, 20000, "o/frames.tsv", {}},
      // frames.tsv fails in the middle of the run (its first write comes
      // at a megabyte): the run ends there, not at --max-retraces.
      {{"--out", "@/o", "--max-retraces", "100000"}, 20000, "o/frames.tsv", {}},
      {{"--out", "@/o", "--png", "480", "--aspect", "--key-at", "500"},
       20000,
       "o/retrace-000480.png",
       {"frames.tsv"}},
      {{"--out", "@/o", "--png", "1-3", "--scale", "4", "--key-at", "500"},
       8000,
       "o/retrace-000001.png",
       {"frames.tsv"}},
      {{"--out", "@/o", "--gif", "@/o/run.gif", "--key-at", "300"},
       20000,
       "o/run.gif",
       {"frames.tsv"}},
      {{"--out", "@/o", "--y4m", "@/o/run.y4m", "--key-at", "300"},
       20000,
       "o/run.y4m",
       {"frames.tsv"}},
      {{"--dump-resources", "@/o"}, 1000, "o/LogoFont.fnt", {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    child::Command command;
    command.fileSizeLimit = c.limit;
    const child::Ended done = RunIn(dir, c.args, command);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(done.exitCode, 74) << what;
    EXPECT_TRUE(OneLine(done.err)) << what;
    EXPECT_NE(done.err.find("\"" + (dir / c.failed) + "\""), std::string::npos)
        << done.err;
    EXPECT_NE(done.err.find("File too large"), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("libpng"), std::string::npos) << done.err;
    EXPECT_EQ(Names(dir / "o"), c.left) << what;
    if (c.left.count("frames.tsv") != 0) {
      EXPECT_GT(FrameRows(dir / "o/frames.tsv"), 0) << what;
    }
  }
}

// frames.tsv into a FIFO whose reader leaves after a few bytes: the write
// that finds it gone ends the run there, with exit code 74 and one line
// (not the --max-retraces line of a run that went on).
TEST(FailedWrites, AReaderOfFramesTsvThatLeaves) {
  ScratchDir dir;
  fs::create_directories(dir / "o");
  ASSERT_EQ(mkfifo((dir / "o/frames.tsv").c_str(), 0600), 0);
  child::Command command = CaptureCommand(
      {"--out", dir / "o", "--max-retraces", "100000", "--key-at", "99999"});
  child::Process run(command);
  const int reader = open((dir / "o/frames.tsv").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  char header[16];
  EXPECT_EQ(read(reader, header, sizeof header),
            static_cast<ssize_t>(sizeof header));
  close(reader);
  ASSERT_TRUE(run.Wait(std::chrono::seconds(60)));
  const child::Ended& done = run.ended();
  EXPECT_EQ(done.exitCode, 74);
  EXPECT_TRUE(OneLine(done.err)) << done.err;
  EXPECT_NE(done.err.find("frames.tsv\" failed: Broken pipe"),
            std::string::npos)
      << done.err;
}

// A disk that is full: a small tmpfs, mounted in a mount namespace of the
// child's own, so that it goes when the child ends (what it held is copied
// out first). Out of room for data, the GIF is removed and frames.tsv is
// whole; out of inodes, the first file cannot be made: a failed write too
// (74), not a bad command line. Skipped where no namespace or mount can be
// had (it needs root).
TEST(FailedWrites, OnAFullDisk) {
  child::Command probe;
  probe.argv = {"unshare", "--mount", "true"};
  if (!child::Run(probe).Succeeded())
    GTEST_SKIP() << "no mount namespace here (it needs root)";
  struct Case {
    std::string mount;  // the tmpfs's options
    std::vector<std::string> args;
    std::string failed;          // the file named, on the disk
    std::set<std::string> left;  // what the disk's o/ then holds
  };
  const std::vector<Case> cases = {
      {"size=64k",
       {"--out", "@/o", "--gif", "@/o/run.gif", "--key-at", "3000"},
       "o/run.gif",
       {"frames.tsv"}},
      {"size=64k,nr_inodes=2",
       {"--out", "@/o", "--key-at", "300"},
       "o/frames.tsv",
       {}},
  };
  const std::string script =
      "mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 77\n"
      "disk=$2 copy=$3; shift 3\n"
      "\"$@\" >/dev/null; code=$?\n"
      "cp -a \"$disk/.\" \"$copy/\"; exit $code\n";
  for (const Case& c : cases) {
    ScratchDir dir;
    fs::create_directories(dir / "disk");
    fs::create_directories(dir / "copy");
    child::Command command;
    command.argv = {"unshare",    "--mount",   "sh",    "-c",
                    script,       "sh",        c.mount, dir / "disk",
                    dir / "copy", CAPTURE_PATH};
    for (const std::string& arg : ExpandFolderMark(c.args, dir / "disk"))
      command.argv.push_back(arg);
    command.limit = std::chrono::seconds(120);
    const child::Ended done = child::Run(command);
    EXPECT_FALSE(done.timedOut);
    if (done.exitCode == 77)
      GTEST_SKIP() << "no tmpfs mount (it needs root): " << done.err;
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(done.exitCode, 74) << what;
    EXPECT_TRUE(OneLine(done.err)) << what;
    EXPECT_NE(done.err.find("\"" + (dir / "disk/" + c.failed) + "\""),
              std::string::npos)
        << done.err;
    EXPECT_NE(done.err.find("No space left on device"), std::string::npos)
        << done.err;
    EXPECT_EQ(Names(dir / "copy/o"), c.left) << what;
    if (c.left.count("frames.tsv") != 0) {
      EXPECT_GT(FrameRows(dir / "copy/o/frames.tsv"), 0) << what;
    }
  }
}

// A device that is always full (/dev/full): the intro's own text, the
// tool's, and a recording written there straight (it cannot be renamed)
// all end with exit code 74 and one line.
TEST(FailedWrites, OnAFullDevice) {
  ScratchDir dir;
  child::Command full;
  full.stdoutPath = "/dev/full";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--key-at", "300"},
        std::vector<std::string>{"--help"},
        std::vector<std::string>{"--display", "mono"}}) {
    const child::Ended done = RunIn(dir, args, full);
    EXPECT_EQ(done.exitCode, 74) << args[0];
    EXPECT_TRUE(OneLine(done.err)) << done.err;
    EXPECT_NE(done.err.find("standard output"), std::string::npos) << done.err;
    EXPECT_NE(done.err.find("No space left on device"), std::string::npos)
        << done.err;
  }
  const child::Ended y4m =
      RunIn(dir, {"--y4m", "/dev/full", "--key-at", "300"});
  EXPECT_EQ(y4m.exitCode, 74);
  EXPECT_TRUE(OneLine(y4m.err));
  EXPECT_NE(y4m.err.find("\"/dev/full\" failed: No space left on device"),
            std::string::npos)
      << y4m.err;
}

// Standard output closed (a shell's `>&-`): the intro's text cannot be
// written, which ends the run with 74 and one line, and it lands in no file
// the run opened on the number that was free (frames.tsv).
TEST(FailedWrites, OnAClosedStandardOutput) {
  ScratchDir dir;
  child::Command closed;
  closed.argv = {"/bin/sh", "-c", "exec \"$0\" --key-at 0 --out \"$1\" >&-",
                 CAPTURE_PATH, dir / "o"};
  const child::Ended done = RunCapture(closed);
  EXPECT_EQ(done.exitCode, 74) << done.err;
  EXPECT_TRUE(OneLine(done.err)) << done.err;
  EXPECT_NE(done.err.find("standard output"), std::string::npos) << done.err;
  const std::string frames = ReadFile(dir / "o/frames.tsv");
  EXPECT_EQ(frames.find("\r\n"), std::string::npos)
      << "the intro's text is in frames.tsv";
}

}  // namespace
