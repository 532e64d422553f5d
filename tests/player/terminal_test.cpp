// `intro` in a terminal, as a person meets it: in a pane of a tmux server
// of the test's own, run from its shell: the half blocks and their colours,
// the keys, the signals that end it, the suspend and fg, and the terminal
// put back each time.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays/x_server.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"
#include "tests/support/processes/player_session.h"

namespace {

// A process that is not this one's child, so that it cannot be waited for,
// held by a pidfd where there is one: the signals then reach that very
// process, never a later one that was given its number.
class Held {
 public:
  explicit Held(pid_t pid)
      : pid_(pid), fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  ~Held() {
    if (fd_ >= 0) close(fd_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it has ended (a zombie not yet reaped by its parent has).
  bool Ended() const {
    if (fd_ >= 0) {
      pollfd ended = {fd_, POLLIN, 0};
      return poll(&ended, 1, 0) > 0;
    }
    const std::vector<std::string> stat = ProcessStat(pid_);
    return stat.empty() || stat[0] == "Z";
  }
  void Signal(int signal) const {
    if (fd_ >= 0) {
      syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0);
    } else {
      kill(pid_, signal);
    }
  }
  // Kills it, also when it is stopped, and waits (at most 5 s) until it has
  // ended.
  void Kill() const {
    Signal(SIGCONT);
    Signal(SIGKILL);
    Eventually([&] { return Ended(); }, std::chrono::seconds(5));
  }

 private:
  pid_t pid_;
  int fd_;
};

// A tmux server of our own with one pane of 100 x 30 running sh. It ends
// with kill-server, and then by its process id, as does the pane's first
// process.
class Tmux {
 public:
  Tmux() {
    socket_ = "intro-test-" + std::to_string(getpid());
    started_ = Call({"new-session", "-d", "-x", "100", "-y", "30", "-s", "t",
                     "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                     "PS1='$ ' sh"})
                   .Succeeded();
    server_ = Hold("#{pid}");
    pane_ = Hold("#{pane_pid}");
    started_ = started_ && server_ && pane_;
  }
  ~Tmux() {
    Call({"kill-server"});
    if (pane_) pane_->Kill();
    if (server_) server_->Kill();
  }
  bool started() const { return started_; }
  // The process id of the pane's first process, the leader of the session
  // that the pane's processes are in; -1 when there is none.
  pid_t pane() const { return pane_ ? pane_->pid() : -1; }
  // Runs a tmux command on this server, to its end (at most 5 s).
  child::Ended Call(std::vector<std::string> args) {
    child::Command command;
    command.argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.environment = {{"TMUX", std::nullopt}};
    command.limit = std::chrono::seconds(5);
    return child::Run(command);
  }
  void Type(const std::string& keys, bool enter = true) {
    Call({"send-keys", "-t", "t", "-l", keys});
    if (enter) Call({"send-keys", "-t", "t", "Enter"});
  }
  void Press(const std::string& key) { Call({"send-keys", "-t", "t", key}); }
  std::string Pane(bool escapes) {
    std::vector<std::string> args{"capture-pane", "-t", "t", "-p"};
    if (escapes) args.push_back("-e");
    return Call(args).out;
  }
  // Waits until the pane satisfies `shows`.
  template <typename Shows>
  bool AwaitPane(bool escapes, Shows shows,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return Eventually([&] { return shows(Pane(escapes)); }, limit,
                      std::chrono::milliseconds(50));
  }
  // Waits until the pane shows `text`.
  bool Await(const std::string& text, bool escapes = false) {
    return AwaitPane(escapes, [&](const std::string& pane) {
      return pane.find(text) != std::string::npos;
    });
  }

 private:
  // The process whose id tmux names by `format`, held; none when tmux names
  // none.
  std::unique_ptr<Held> Hold(const std::string& format) {
    const child::Ended named =
        Call({"display-message", "-p", "-t", "t", format});
    const pid_t pid = static_cast<pid_t>(std::atol(named.out.c_str()));
    if (!named.Succeeded() || pid <= 0) return nullptr;
    return std::make_unique<Held>(pid);
  }

  std::string socket_;
  bool started_ = false;
  std::unique_ptr<Held> server_;
  std::unique_ptr<Held> pane_;
};

// The closing text as a terminal shows it: without carriage returns.
std::vector<std::string> ClosingLines() {
  std::vector<std::string> lines;
  std::string text = ClosingText();
  size_t start = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 2;
    }
  }
  return lines;
}

// A line of the closing text that nothing else shows.
std::string LongestClosingLine() {
  std::string longest;
  for (const std::string& line : ClosingLines()) {
    if (line.size() > longest.size()) longest = line;
  }
  return longest;
}

class TerminalUnderTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = NotInstalled({"tmux"}, "tmux");
    if (!missing.empty()) GTEST_SKIP() << missing;
    tmux_ = std::make_unique<Tmux>();
    ASSERT_TRUE(tmux_->started());
    ASSERT_TRUE(tmux_->Await("$")) << tmux_->Pane(false);
    tmux_->Type("cd " + dir_.path() + " && stty -g > before");
  }
  // An intro that a test left running or stopped, when it failed before the
  // end, is killed by its process id before the pane goes.
  void TearDown() override {
    if (!tmux_) return;
    const pid_t pid =
        static_cast<pid_t>(std::atol(ReadFile(dir_ / "pid").c_str()));
    if (const auto intro = HoldIntro(pid)) intro->Kill();
  }
  // The intro of process id `pid`, held while it still runs (or is
  // stopped) in the pane's session; none once it has ended, since the
  // pane's shell reaps it and its number may be another process's since.
  std::unique_ptr<Held> HoldIntro(pid_t pid) {
    if (pid <= 0) return nullptr;
    auto intro = std::make_unique<Held>(pid);
    // Held first, then looked at: the pidfd keeps to the process it was
    // opened on, and one that has ended is let go.
    const std::vector<std::string> stat = ProcessStat(pid);
    if (stat.size() > 3 && stat[3] == std::to_string(tmux_->pane()) &&
        !intro->Ended()) {
      return intro;
    }
    return nullptr;
  }
  // Starts intro in the pane, its process id into the file `pid`; the
  // shell writes its exit code afterwards.
  // `env` sets or removes variables as env(1) does ("-u NAME",
  // "NAME=value"); COLORTERM and INTRO_COLORS are unset unless it sets them.
  void StartIntro(const std::string& args = "", const std::string& env = "") {
    std::filesystem::remove(dir_ / "pid");
    tmux_->Type("env -u COLORTERM -u INTRO_COLORS " + env +
                " sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " +
                std::string(INTRO_PATH) + " " + args +
                "; echo \"exit=$?\"; stty -g > after");
  }
  // Starts intro from the pane's shell with its window on `server`'s
  // display (leaks not checked: the run may end stopped or killed); returns
  // the window's id once it has been up for 300 ms, empty if none came.
  std::string StartWindow(const XServer& server) {
    StartIntro(
        "", "DISPLAY=" + server.display() + " ASAN_OPTIONS=" + NoLeakCheck());
    const std::string id = AwaitWindow(server.display());
    if (!id.empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return id;
  }
  // The exit code the shell reports for intro, once it has ("exit=" and
  // digits: the command line itself shows "exit=$?"); empty if it does
  // not within 10 s.
  std::string AwaitExit() {
    std::string code;
    tmux_->AwaitPane(false, [&](const std::string& pane) {
      for (size_t at = pane.find("exit="); at != std::string::npos;
           at = pane.find("exit=", at + 1)) {
        size_t end = at + 5;
        while (end < pane.size() &&
               std::isdigit(static_cast<unsigned char>(pane[end])))
          ++end;
        if (end > at + 5) {
          code = pane.substr(at + 5, end - at - 5);
          return true;
        }
      }
      return false;
    });
    return code;
  }
  pid_t IntroPid() {
    std::string pid;
    Eventually(
        [&] {
          pid = ReadFile(dir_ / "pid");
          return !pid.empty();
        },
        std::chrono::seconds(5), std::chrono::milliseconds(10));
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }
  // The terminal is as it was: the shell's mode, the main screen, the
  // cursor shown, no picture left, and the prompt answers.
  void ExpectTerminalBack(const std::string& what) {
    EXPECT_EQ(tmux_
                  ->Call({"display-message", "-p", "-t", "t",
                          "#{alternate_on} #{cursor_flag}"})
                  .out,
              "0 1\n")
        << what;
    EXPECT_EQ(tmux_->Pane(true).find("\xe2\x96\x80"), std::string::npos)
        << what;
    tmux_->Type("clear; echo back=$((6 * 7))-" + what);
    EXPECT_TRUE(tmux_->Await("back=42-" + what)) << what;
    EXPECT_EQ(ReadFile(dir_ / "before"), ReadFile(dir_ / "after")) << what;
  }
  ScratchDir dir_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(TerminalUnderTmux, DrawsHalfBlocksAndEndsOnAKey) {
  StartIntro("", "COLORTERM=truecolor");
  // Coloured half blocks: a 24-bit colour and U+2580.
  ASSERT_TRUE(tmux_->Await("\x1b[38;2;", true)) << tmux_->Pane(false);
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true));
  // A grey of the backdrop somewhere, once the terminal has drawn it: on a
  // loaded machine the first pictures drawn may still be black.
  const auto showsGrey = [](const std::string& picture) {
    for (int i = 1; i <= 8; ++i) {
      const uint32_t c = PaletteColour(i);
      char rgb[32];
      std::snprintf(rgb, sizeof rgb, "2;%u;%u;%um", c >> 16, (c >> 8) & 0xFF,
                    c & 0xFF);
      if (picture.find(rgb) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(tmux_->AwaitPane(true, showsGrey)) << tmux_->Pane(false);

  tmux_->Press("x");
  ASSERT_TRUE(tmux_->Await("exit=0")) << tmux_->Pane(false);
  const std::string pane = tmux_->Pane(false);
  size_t at = 0;
  for (const std::string& line : ClosingLines()) {
    if (line.empty()) continue;
    const size_t found = pane.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing: " << line << "\n" << pane;
    if (found != std::string::npos) at = found + line.size();
  }
  ExpectTerminalBack("a key");
}

// Started at a moment (--at 20s: retrace 1402, in the scroller), the first
// picture the terminal draws is of that retrace or one just after it (the
// timings INTRO_STATS writes name it), and a key ends the run as usual.
TEST_F(TerminalUnderTmux, StartsAtAMoment) {
  StartIntro("--at 20s", "COLORTERM=truecolor INTRO_STATS=1");
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("x");
  ASSERT_TRUE(tmux_->Await("exit=0")) << tmux_->Pane(false);
  const std::string pane = tmux_->Pane(false);
  const std::string said = "the first of retrace ";
  const size_t at = pane.find(said);
  ASSERT_NE(at, std::string::npos) << pane;
  const uint64_t first = std::stoull(pane.substr(at + said.size()));
  EXPECT_GE(first, 1402u);
  EXPECT_LT(first, 1402u + 70u) << "more than a second after the moment";
  EXPECT_NE(pane.find(ClosingLines().front()), std::string::npos) << pane;
  ExpectTerminalBack("a moment");
}

// 24-bit colour where COLORTERM says the terminal has it, else the
// 256-colour palette, either forced by INTRO_COLORS: the pane keeps the
// colours as they were sent.
TEST_F(TerminalUnderTmux, ColoursFollowColortermUnlessForced) {
  struct Case {
    const char* env;
    bool full;
  } cases[] = {
      {"", false},
      {"COLORTERM=truecolor", true},
      {"COLORTERM=24bit", true},
      {"COLORTERM=yes", false},
      {"COLORTERM=truecolor INTRO_COLORS=256", false},
      {"INTRO_COLORS=24bit", true},
      {"INTRO_COLORS=truecolor", true},
  };
  // The backdrop's greys in the palette: 8 + 10 i for index 232 + i.
  const auto paletteGreys = [](const std::string& pane) {
    int found = 0;
    for (int i = 232; i <= 255; ++i) {
      found += pane.find(";5;" + std::to_string(i) + "m") != std::string::npos;
    }
    return found;
  };
  for (const Case& c : cases) {
    StartIntro("", c.env);
    const char* sent = c.full ? "\x1b[38;2;" : "\x1b[38;5;";
    const char* other = c.full ? "\x1b[38;5;" : "\x1b[38;2;";
    ASSERT_TRUE(tmux_->Await(sent, true)) << c.env << "\n" << tmux_->Pane(true);
    if (!c.full) {
      // The zoom goes on over the backdrop: several of its greys show.
      EXPECT_TRUE(tmux_->AwaitPane(true, [&](const std::string& pane) {
        return paletteGreys(pane) >= 3;
      })) << tmux_->Pane(true);
    }
    EXPECT_EQ(tmux_->Pane(true).find(other), std::string::npos) << c.env;
    tmux_->Press("C-c");
    ASSERT_TRUE(tmux_->Await("exit=130")) << c.env << "\n"
                                          << tmux_->Pane(false);
    ExpectTerminalBack(c.env);
  }
}

// Every signal whose default would end the process ends the run with 128 +
// the signal, and the terminal is put back first; SIGPIPE too, when another
// process sends it.
TEST_F(TerminalUnderTmux, SignalsThatEndItPutTheTerminalBackFirst) {
  for (const int signal :
       {SIGUSR1, SIGALRM, SIGUSR2, SIGPROF, SIGRTMIN + 3, SIGPIPE, SIGABRT}) {
    const std::string what = std::to_string(signal);
    StartIntro();
    const pid_t pid = IntroPid();
    ASSERT_GT(pid, 0) << what;
    ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << what << "\n"
                                                    << tmux_->Pane(false);
    const auto intro = HoldIntro(pid);
    ASSERT_TRUE(intro) << what << ": the intro has ended";
    intro->Signal(signal);
    const std::string exit = "exit=" + std::to_string(128 + signal);
    ASSERT_TRUE(tmux_->Await(exit)) << what << "\n" << tmux_->Pane(false);
    ExpectTerminalBack(what);
  }
}

TEST_F(TerminalUnderTmux, CtrlCEndsTheRunAndPutsTheTerminalBack) {
  StartIntro();
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("C-c");
  ASSERT_TRUE(tmux_->Await("exit=130")) << tmux_->Pane(false);
  ExpectTerminalBack("Ctrl-C");
}

// The closing text that cannot be written (standard output a full device,
// or closed) fails the run with 74 and one line on standard error, worded
// as morv-intro-capture words it; it never reaches the terminal instead.
TEST_F(TerminalUnderTmux, ALostClosingTextFailsTheRun) {
  child::Command capture = CaptureCommand({"--key-at", "0"});
  capture.stdoutPath = "/dev/full";
  const child::Ended captured = child::Run(capture);
  ASSERT_EQ(captured.exitCode, 74) << captured.err;
  const std::string full = std::string("writing standard output failed: ") +
                           std::strerror(ENOSPC) + "\n";
  ASSERT_EQ(captured.err, "morv-intro-capture: " + full);
  struct Case {
    const char* redirect;
    const char* what;
    std::string line;
  } cases[] = {
      {"> /dev/full", "full", "morv-intro: " + full},
      {">&-", "closed",
       std::string("morv-intro: writing standard output failed: ") +
           std::strerror(EBADF) + "\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "err");
    StartIntro(std::string("--terminal ") + c.redirect + " 2> err");
    ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << c.redirect << "\n"
                                                    << tmux_->Pane(false);
    tmux_->Press("Space");
    EXPECT_EQ(AwaitExit(), "74") << c.redirect << "\n" << tmux_->Pane(false);
    const std::string pane = tmux_->Pane(false);
    EXPECT_EQ(pane.find(LongestClosingLine()), std::string::npos)
        << c.redirect << "\n"
        << pane;
    EXPECT_EQ(ReadFile(dir_ / "err"), c.line) << c.redirect;
    ExpectTerminalBack(c.what);
  }
}

// Ctrl+C within an escape sequence ends the sequence and breaks the run
// off as a lone one does, instead of standing as its final byte (a key
// that would end the scroller with 0).
TEST_F(TerminalUnderTmux, CtrlCWithinAnEscapeSequenceBreaksOff) {
  StartIntro();
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Call({"send-keys", "-t", "t", "-H", "1b", "5b", "03"});
  EXPECT_EQ(AwaitExit(), "130") << tmux_->Pane(false);
  ExpectTerminalBack("ESC [ Ctrl-C");
}

// Ctrl+Z suspends the run as the shell's job, the terminal put back (the
// shell reports the stop with 128 + SIGTSTP); fg draws the picture again,
// and a key ends the run as ever.
TEST_F(TerminalUnderTmux, CtrlZSuspendsAndFgGoesOn) {
  StartIntro();
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("C-z");
  ASSERT_TRUE(tmux_->Await("exit=148")) << tmux_->Pane(false);
  EXPECT_TRUE(Stopped(IntroPid()));
  ExpectTerminalBack("Ctrl-Z");
  tmux_->Type("fg");
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("x");
  ASSERT_TRUE(tmux_->Await(LongestClosingLine())) << tmux_->Pane(false);
  ExpectTerminalBack("fg");
}

// The window started from a shell: Ctrl+Z typed in that shell's terminal
// stops the run as the shell's job (the process stopped, not ended: the
// shell says 148 either way); fg lets it go on, and a key in the window
// ends it with 0.
TEST_F(TerminalUnderTmux, CtrlZInTheTerminalSuspendsTheWindowsRun) {
  const std::string missing =
      NotInstalled({"Xvfb", "xdotool"}, "xvfb, xdotool");
  if (!missing.empty()) GTEST_SKIP() << missing;
  XServer server(dir_.path());
  ASSERT_FALSE(server.display().empty());
  const std::string id = StartWindow(server);
  ASSERT_FALSE(id.empty()) << tmux_->Pane(false);
  tmux_->Press("C-z");
  ASSERT_TRUE(tmux_->Await("exit=148")) << tmux_->Pane(false);
  const pid_t pid = IntroPid();
  EXPECT_TRUE(Eventually([&] { return Stopped(pid); }, std::chrono::seconds(2)))
      << "state " << (ProcessStat(pid).empty() ? "gone" : ProcessStat(pid)[0]);
  tmux_->Type("fg; echo \"fg=$?\"");
  Eventually([&] { return !Stopped(pid); }, std::chrono::seconds(5));
  EXPECT_FALSE(Stopped(pid));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(PressKeys(server.display(), id, "space"));
  ASSERT_TRUE(tmux_->Await("fg=0")) << tmux_->Pane(false);
  EXPECT_TRUE(tmux_->Await(LongestClosingLine())) << tmux_->Pane(false);
}

// The window started from a shell: Ctrl+Z in the window suspends the run as
// the shell's job, as Ctrl+Z in that shell's terminal would.
TEST_F(TerminalUnderTmux, CtrlZInAWindowFromAShellSuspendsIt) {
  const std::string missing =
      NotInstalled({"Xvfb", "xdotool"}, "xvfb, xdotool");
  if (!missing.empty()) GTEST_SKIP() << missing;
  XServer server(dir_.path());
  ASSERT_FALSE(server.display().empty());
  const std::string id = StartWindow(server);
  ASSERT_FALSE(id.empty()) << tmux_->Pane(false);
  EXPECT_TRUE(PressKeys(server.display(), id, "ctrl+z"));
  ASSERT_TRUE(tmux_->Await("exit=148")) << tmux_->Pane(false);
  EXPECT_TRUE(Stopped(IntroPid()));
  tmux_->Type("fg");
  Eventually([&] { return !Stopped(IntroPid()); }, std::chrono::seconds(5));
  EXPECT_FALSE(Stopped(IntroPid()));
  EXPECT_TRUE(PressKeys(server.display(), id, "space"));
  ASSERT_TRUE(tmux_->Await(LongestClosingLine())) << tmux_->Pane(false);
}

// ------------------------------------------------- a terminal of any size

// The resident memory of process `pid` in kB (VmRSS in /proc); -1 when it
// is not there.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct PtyRun {
  long peakKb = 0;       // the most resident memory seen while it drew
  long long endMs = -1;  // from the end's start to the end; -1 for none
  int status = -1;       // as a shell reports it
  size_t drawn = 0;      // bytes it wrote before the signal
  bool overran = false;  // killed at `limitKb`
};

// How RunOnAPty ends the run: SIGTERM; SIGTERM once the terminal has
// taken nothing for half a second (its reader stopped, as a stalled
// connection's does); or the terminal hanging up (its other side closed)
// under a run that ignores SIGHUP, as one started with nohup does: then
// only the terminal itself says that it has gone.
enum class PtyEnd { Terminate, TerminateStalled, HangUp };

// intro --terminal on a pty of its own of `columns` x `rows` cells, in
// 24-bit colour, its output read as a terminal reads it; after 1.5 s of
// drawing, `end`. Killed at once should its memory pass `limitKb`.
PtyRun RunOnAPty(unsigned short columns, unsigned short rows, long limitKb,
                 PtyEnd end = PtyEnd::Terminate) {
  PtyRun run;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (end == PtyEnd::HangUp) signal(SIGHUP, SIG_IGN);
    setenv("INTRO_COLORS", "24bit", 1);
    execl(INTRO_PATH, INTRO_PATH, "--terminal", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return run;
  std::atomic<size_t> read{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char bytes[65536];
    while (!stop.load()) {
      pollfd readable{master, POLLIN, 0};
      if (poll(&readable, 1, 20) <= 0) continue;
      const ssize_t got = ::read(master, bytes, sizeof bytes);
      if (got > 0) {
        read += static_cast<size_t>(got);
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        return;  // EIO: the terminal's other side has gone
      }
    }
  });
  const auto sample = [&] {
    run.peakKb = std::max(run.peakKb, ResidentKb(pid));
    return run.peakKb > limitKb;
  };
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10) &&
         !run.overran) {
    run.overran = sample();
    if (read.load() > 0 && std::chrono::steady_clock::now() - start >
                               std::chrono::milliseconds(1500)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.drawn = read.load();
  auto signalled = std::chrono::steady_clock::now();
  if (run.overran) {
    kill(pid, SIGKILL);
  } else if (end == PtyEnd::Terminate) {
    kill(pid, SIGTERM);
  } else if (end == PtyEnd::TerminateStalled) {
    stop.store(true);
    reader.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    signalled = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
  } else {
    stop.store(true);
    reader.join();
    close(master);
    master = -1;
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - signalled >
        std::chrono::seconds(5)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    if (!run.overran) run.overran = sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto ended = std::chrono::steady_clock::now();
  if (ended - signalled <= std::chrono::seconds(5)) {
    run.endMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(ended - signalled)
            .count();
  }
  run.status =
      WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  if (master >= 0) {
    stop.store(true);
    if (reader.joinable()) reader.join();
    close(master);
  }
  return run;
}

// A terminal of 65,535 x 65,535 cells (the most a terminal can say) takes
// no more memory than one of 80 x 24, give or take a few megabytes: the
// picture is drawn no larger than shows every pixel and centred. And it
// draws all the while, and SIGTERM ends it within a second.
TEST(TerminalOnAPty, AnySizeKeepsMemoryBoundedAndASignalEndsIt) {
  const PtyRun small = RunOnAPty(80, 24, 4L << 20);
  ASSERT_EQ(small.status, 143);
  ASSERT_GT(small.peakKb, 0);
  // Bounded by the small terminal's memory: a runaway is stopped well
  // before it takes the machine.
  const long limitKb = small.peakKb + (256L << 10);
  for (const unsigned short side : {10000, 65535}) {
    const PtyRun huge = RunOnAPty(side, side, limitKb);
    std::printf(
        "%u x %u: %ld kB at most (80 x 24: %ld kB), %zu bytes drawn, "
        "ended %lld ms after SIGTERM\n",
        side, side, huge.peakKb, small.peakKb, huge.drawn, huge.endMs);
    EXPECT_FALSE(huge.overran) << side << ": past " << limitKb << " kB";
    EXPECT_LT(huge.peakKb, small.peakKb + (32L << 10)) << side;
    EXPECT_GT(huge.drawn, 100000u) << side;  // it drew, picture after picture
    EXPECT_EQ(huge.status, 143) << side;
    EXPECT_GE(huge.endMs, 0) << side;
    EXPECT_LT(huge.endMs, 1000) << side;
  }
}

// A terminal that hangs up under the run (its other side closed, and no
// SIGHUP: the run ignores it, as under nohup) ends it with 128 + SIGHUP, as
// the hang-up's signal would, not with the code of no terminal at all.
TEST(TerminalOnAPty, AHangUpEndsTheRunAsSighupWould) {
  const PtyRun run = RunOnAPty(80, 24, 4L << 20, PtyEnd::HangUp);
  EXPECT_GT(run.drawn, 0u);
  EXPECT_EQ(run.status, 128 + SIGHUP);
  EXPECT_GE(run.endMs, 0);
  EXPECT_LT(run.endMs, 1000);
}

// A terminal that has stopped taking output (its reader stalled, the run
// blocked on a write) cannot hold the end off: SIGTERM ends the run within
// a second, giving up on the picture it was sending and, after half a
// second, on putting the terminal back.
TEST(TerminalOnAPty, ASignalEndsARunOnATerminalThatTakesNothing) {
  const PtyRun run = RunOnAPty(200, 60, 4L << 20, PtyEnd::TerminateStalled);
  std::printf("ended %lld ms after SIGTERM\n", run.endMs);
  EXPECT_GT(run.drawn, 0u);
  EXPECT_EQ(run.status, 143);
  EXPECT_GE(run.endMs, 0);
  EXPECT_LT(run.endMs, 1000);
}

}  // namespace
