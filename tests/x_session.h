// What the end-to-end tests under X need around the program they test: a
// folder of their own, child processes that are killed and reaped when they
// go, commands run to their end, and an X server on a display number it
// picks itself.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xsession {

// Environment changes for a child: a value of nullptr removes the variable.
using Env = std::vector<std::pair<std::string, const char*>>;

// A directory of its own for a test, removed afterwards.
struct TempDir {
  std::string path;
  explicit TempDir(const char* prefix = "intro-test") {
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    path = mkdtemp(name.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline bool HaveTool(const char* name) {
  const std::string command =
      std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A child process; killed and reaped if still running when it goes.
class Child {
 public:
  // Runs `argv` with `env` applied to the environment, standard output and
  // error into files. With `detach`, the child has no controlling terminal.
  // `keepFd` stays open in the child.
  Child(const std::vector<std::string>& argv, const Env& env,
        const std::string& out, const std::string& err, bool detach = false,
        int keepFd = -1) {
    pid_ = fork();
    if (pid_ == 0) {
      if (detach) setsid();
      for (const auto& [name, value] : env) {
        if (value) {
          setenv(name.c_str(), value, 1);
        } else {
          unsetenv(name.c_str());
        }
      }
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0) _exit(127);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) close(fd);
      }
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // Waits up to `limit` for the child to end; returns whether it did.
  bool Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        done_ = true;
        code_ =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  int code() const { return code_; }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
  int code_ = -1;
};

// Runs a command to its end (at most `limit`) and returns its standard
// output; `ok` says whether it ended with exit code 0.
inline std::string RunCommand(
    const std::vector<std::string>& argv, const Env& env,
    const std::string& dir, bool& ok,
    std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const std::string out = dir + "/cmd.out";
  Child child(argv, env, out, dir + "/cmd.err");
  ok = child.Wait(limit) && child.code() == 0;
  return ReadFile(out);
}

// An X server of our own on a display number it picks itself; stopped by
// its process id when it goes.
class XServer {
 public:
  explicit XServer(const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                 "-screen", "0", "1280x1024x24", "-nolisten",
                                 "tcp", "-noreset"},
        Env{}, dir + "/xvfb.out", dir + "/xvfb.err", false, fds[1]);
    close(fds[1]);
    struct pollfd p = {fds[0], POLLIN, 0};
    std::string number;
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (server_) {
      kill(server_->pid(), SIGTERM);
      server_->Wait(std::chrono::milliseconds(3000));
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Child> server_;
  std::string display_;
};

}  // namespace xsession
