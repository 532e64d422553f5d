#include "tests/support/processes/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace child {
namespace {

// The parent's environment with `changes` made.
std::vector<std::string> ChildEnvironment(const Environment& changes) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
  for (const auto& [name, value] : changes) {
    const std::string prefix = name + "=";
    std::erase_if(entries, [&prefix](const std::string& entry) {
      return entry.starts_with(prefix);
    });
    if (value) entries.push_back(prefix + *value);
  }
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A file for one of the child's streams, opened by the parent so that a
// path that cannot be opened is the parent's to report.
int OpenForChild(const std::string& path, int flags) {
  return open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0644);
}

// A new pseudo terminal: its master for the parent (-1 when none can be
// had), and its other end, for the child, in `slave`.
int OpenTerminal(int& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  if (grantpt(master) == 0 && unlockpt(master) == 0) {
    slave = OpenForChild(ptsname(master), O_RDWR);
    if (slave >= 0) return master;
  }
  close(master);
  return -1;
}

// In the child, between fork and exec: only async-signal-safe calls, since
// the parent may have other threads.
[[noreturn]] void BecomeChild(const Command& command, const char* program,
                              char* const* argv, char* const* envp, int in,
                              int out, int err) {
  if (command.newSession) {
    setsid();
  } else {
    setpgid(0, 0);
  }
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  // Every other descriptor closes at exec, but the one to keep.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != command.keepFd) close(fd);
    }
  }
  if (command.keepFd >= 0) fcntl(command.keepFd, F_SETFD, 0);
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!command.workDir.empty() && chdir(command.workDir.c_str()) != 0) {
    _exit(127);
  }
  if (command.fileSizeLimit != 0) {
    const rlimit limit{command.fileSizeLimit, command.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  execve(program, argv, envp);
  _exit(127);
}

// Appends what can be read from `fd` now; closes it at its end (for a
// terminal's master, EIO: no process holds the terminal any more).
void ReadAvailable(int& fd, std::string& sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    close(fd);
    fd = -1;
    return;
  }
}

}  // namespace

Process::Process(const Command& command) : input_(command.input) {
  std::string program = FindProgram(command.argv.at(0));
  if (program.empty()) program = command.argv[0];
  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = ChildEnvironment(command.environment);
  const std::vector<char*> argv = Pointers(args);
  const std::vector<char*> envp = Pointers(env);

  // The child's ends of its three streams, and the parent's ends of the
  // pipes among them.
  int childFds[3] = {-1, -1, -1};
  int* parentFds[3] = {&inFd_, &outFd_, &errFd_};
  const std::string* paths[3] = {nullptr, &command.stdoutPath,
                                 &command.stderrPath};
  const bool onTerminal[3] = {false, command.stdoutOnTerminal,
                              command.stderrOnTerminal};
  bool ready = true;
  for (int stream = 0; stream < 3 && ready; ++stream) {
    const bool toPipe = stream == 0 ? !input_.empty() : paths[stream]->empty();
    if (onTerminal[stream]) {
      const int master = OpenTerminal(childFds[stream]);
      ready = master >= 0;
      if (!ready) {
        ended_.err = std::string("no pseudo terminal: ") + std::strerror(errno);
        break;
      }
      fcntl(master, F_SETFL, O_NONBLOCK);
      *parentFds[stream] = master;
    } else if (toPipe) {
      int fds[2];
      ready = pipe2(fds, O_CLOEXEC) == 0;
      if (!ready) {
        ended_.err = std::string("no pipe: ") + std::strerror(errno);
        break;
      }
      const int parentEnd = stream == 0 ? fds[1] : fds[0];
      childFds[stream] = stream == 0 ? fds[0] : fds[1];
      fcntl(parentEnd, F_SETFL, O_NONBLOCK);
      *parentFds[stream] = parentEnd;
    } else {
      const std::string path = stream == 0 ? "/dev/null" : *paths[stream];
      childFds[stream] = OpenForChild(
          path, stream == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
      ready = childFds[stream] >= 0;
      if (!ready) {
        ended_.err = "cannot open \"" + path +
                     "\" for the child: " + std::strerror(errno);
      }
    }
    // Above the three standard ones, where a parent without them would
    // have put it, so that the child's dup2 cannot overwrite it.
    if (childFds[stream] >= 0 && childFds[stream] < 3) {
      const int moved = fcntl(childFds[stream], F_DUPFD_CLOEXEC, 3);
      close(childFds[stream]);
      childFds[stream] = moved;
      ready = moved >= 0;
    }
  }
  if (ready) {
    pid_ = fork();
    if (pid_ == 0) {
      BecomeChild(command, program.c_str(), argv.data(), envp.data(),
                  childFds[0], childFds[1], childFds[2]);
    }
    if (pid_ < 0) {
      ended_.err = std::string("fork failed: ") + std::strerror(errno);
    } else if (!command.newSession) {
      // As the child does, so that its group exists before Kill can need it.
      setpgid(pid_, pid_);
    }
  }
  for (int fd : childFds) {
    if (fd >= 0) close(fd);
  }
  if (pid_ < 0) {
    for (int* fd : parentFds) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    reaped_ = true;
    return;
  }
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

Process::~Process() {
  if (!reaped_) {
    Kill();
    AwaitExit(std::chrono::steady_clock::time_point::max());
    Reap();
  }
}

bool Process::Wait(std::chrono::milliseconds limit) {
  if (reaped_) return pid_ > 0;
  if (!AwaitExit(std::chrono::steady_clock::now() + limit)) return false;
  Reap();
  return true;
}

bool Process::Signal(int signal) {
  if (reaped_) return false;
  if (pidFd_ >= 0)
    return syscall(SYS_pidfd_send_signal, pidFd_, signal, nullptr, 0) == 0;
  return kill(pid_, signal) == 0;
}

// Until the child is reaped its number, and so its group's, cannot be given
// to another process: the kills reach only the child and its group.
void Process::Kill() {
  if (reaped_) return;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
}

bool Process::Stop(std::chrono::milliseconds grace) {
  if (reaped_) return true;
  Signal(SIGTERM);
  if (Wait(grace)) return true;
  Kill();
  AwaitExit(std::chrono::steady_clock::time_point::max());
  Reap();
  return false;
}

void Process::CloseInput() {
  if (inFd_ >= 0) close(inFd_);
  inFd_ = -1;
}

void Process::Pump(int timeoutMs) {
  pollfd fds[4];
  nfds_t n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (inFd_ >= 0) fds[n++] = {inFd_, POLLOUT, 0};
  if (pidFd_ >= 0) fds[n++] = {pidFd_, POLLIN, 0};
  if (poll(fds, n, timeoutMs) <= 0) return;
  if (outFd_ >= 0) ReadAvailable(outFd_, ended_.out);
  if (errFd_ >= 0) ReadAvailable(errFd_, ended_.err);
  if (inFd_ >= 0) {
    // A child that closed its input gives EPIPE, and SIGPIPE, which is
    // taken here instead of ending the test.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t w = write(inFd_, input_.data() + fed_, input_.size() - fed_);
    if (w > 0) fed_ += static_cast<size_t>(w);
    if (w < 0 && errno == EPIPE) {
      const timespec now{};
      sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if ((w < 0 && errno != EAGAIN && errno != EINTR) || fed_ == input_.size())
      CloseInput();
  }
}

bool Process::AwaitExit(std::chrono::steady_clock::time_point deadline) {
  while (!exited_) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info,
               WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      exited_ = true;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Without a descriptor that tells of the end, look again every 2 ms.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
            .count() +
        1;
    const long most = pidFd_ >= 0 ? 1000 : 2;
    Pump(static_cast<int>(left < most ? left : most));
  }
  // All the child wrote is in its pipes now; a process it left behind that
  // still holds them is not waited for.
  if (outFd_ >= 0) ReadAvailable(outFd_, ended_.out);
  if (errFd_ >= 0) ReadAvailable(errFd_, ended_.err);
  CloseInput();
  return true;
}

void Process::Reap() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) ended_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended_.signal = WTERMSIG(status);
  for (int* fd : {&outFd_, &errFd_, &pidFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  reaped_ = true;
}

Ended Run(const Command& command) {
  Process process(command);
  if (process.pid() < 0) return process.ended();
  std::thread watcher;
  if (command.whileRunning) {
    watcher = std::thread(command.whileRunning, process.pid());
  }
  if (!process.AwaitExit(std::chrono::steady_clock::now() + command.limit)) {
    process.Kill();
    process.ended_.timedOut = true;
    process.AwaitExit(std::chrono::steady_clock::time_point::max());
  }
  if (watcher.joinable()) watcher.join();
  process.Reap();
  return process.ended();
}

std::string FindProgram(const std::string& name) {
  const auto runnable = [](const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? name : "";
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t begin = 0;
  for (;;) {
    const size_t end = dirs.find(':', begin);
    const std::string dir = dirs.substr(begin, end - begin);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (runnable(candidate)) return candidate;
    if (end == std::string::npos) return "";
    begin = end + 1;
  }
}

}  // namespace child
