// Child processes for the tests: every program a test starts
// (morv-intro-capture, intro, fontpack, DOSBox, Xvfb, xdotool, tmux, ffmpeg, a
// shell) is started here. Arguments are a vector, never a command line for a
// shell to split; the child gets the parent's environment with the changes
// asked for, its own process group (or session), every signal at its default,
// and only the descriptors it is given. A child still running when its Process
// goes, or past its time limit, is killed with its whole group and reaped.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace child {

// Changes to the parent's environment: a value sets the variable, none
// removes it.
using Environment =
    std::vector<std::pair<std::string, std::optional<std::string>>>;

// What a child is started with.
struct Command {
  // argv[0] is the program: a path, or a name looked up on PATH.
  std::vector<std::string> argv;
  Environment environment;
  // Standard input: these bytes, then its end (/dev/null when empty).
  std::string input;
  // Where standard output and error go: a file (created or truncated; a
  // device such as a terminal is opened as it is), or, when empty, into
  // memory (Ended::out and Ended::err).
  std::string stdoutPath;
  std::string stderrPath;
  // Instead, a pseudo terminal of the stream's own, read into memory as a
  // pipe is (its line discipline makes each LF a CR LF).
  bool stdoutOnTerminal = false;
  bool stderrOnTerminal = false;
  // When set, the folder the child starts in.
  std::string workDir;
  // Run() kills the child's group after this long.
  std::chrono::milliseconds limit = std::chrono::minutes(5);
  // When set, the child's largest file size (RLIMIT_FSIZE), in bytes.
  rlim_t fileSizeLimit = 0;
  // A session of its own, without a controlling terminal, instead of only
  // a process group of its own.
  bool newSession = false;
  // A descriptor of the parent's that stays open in the child, under the
  // same number (Xvfb's -displayfd).
  int keepFd = -1;
  // For Run(): called on a thread of its own with the child's process id
  // while the child runs (to signal it, or to read what it writes to a
  // terminal); it must return by itself. The child is not reaped before it
  // returns, so the id stays the child's.
  std::function<void(pid_t)> whileRunning;
};

// How a child ended, and what it wrote into memory.
struct Ended {
  std::string out;
  std::string err;
  int exitCode = -1;      // -1 unless it exited (127: exec failed)
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // Run() killed it at the time limit
  // Exited with code 0 in time.
  bool Succeeded() const { return !timedOut && exitCode == 0; }
  // As a shell reports it: the exit code, or 128 + the signal.
  int Status() const { return signal != 0 ? 128 + signal : exitCode; }
};

// A child started in the background.
class Process {
 public:
  explicit Process(const Command& command);
  // Kills the child's group and reaps it, if it is still running.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // -1 when it could not be started.
  pid_t pid() const { return pid_; }
  // Waits up to `limit` for the child to end, meanwhile feeding its input
  // and taking its outputs into memory; whether it ended (and was reaped).
  // Outputs into memory are only read while something waits: a child that
  // writes more than a pipe holds (64 KB) meanwhile waits in its write.
  bool Wait(std::chrono::milliseconds limit);
  // Sends `signal` to the child alone while it is still this one's: until
  // it has been reaped (through its pidfd where there is one, so never to
  // another process), and not at all after that, when its number may be
  // another process's. Whether it was sent.
  bool Signal(int signal);
  // Kills the child's whole group at once (it is still to be waited for).
  void Kill();
  // Asks the child to end (SIGTERM to it alone) and waits up to `grace`;
  // kills its group if it has not ended by then. Reaped either way; whether
  // it ended by itself.
  bool Stop(std::chrono::milliseconds grace);
  // How it ended; complete once Wait has returned true.
  const Ended& ended() const { return ended_; }

 private:
  friend Ended Run(const Command& command);
  // Waits until the child has ended or the deadline is past, leaving it
  // unreaped; whether it has ended.
  bool AwaitExit(std::chrono::steady_clock::time_point deadline);
  void Reap();
  void Pump(int timeoutMs);
  void CloseInput();

  pid_t pid_ = -1;
  int pidFd_ = -1;  // readable once the child has ended, where there is one
  bool exited_ = false;
  bool reaped_ = false;
  int inFd_ = -1, outFd_ = -1, errFd_ = -1;
  std::string input_;
  size_t fed_ = 0;
  Ended ended_;
};

// Runs the child to its end, or kills its group at the command's limit.
Ended Run(const Command& command);

// The path of the program `name` on PATH, or "" when there is none; a name
// with a slash in it is returned as it is when it can be run.
std::string FindProgram(const std::string& name);

}  // namespace child
