// The terminal: where no window can be opened, the picture is drawn with
// half blocks (half_blocks.h) in 24-bit colour or the 256-colour palette,
// redrawn where cells change, at most about 35 times a second. Keys come
// from the terminal in raw mode. The terminal is put back as it was (mode,
// cursor, colours, screen) on every way out, before the intro writes its
// closing text.
#include "frontends/terminal/terminal_front.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/common/ending.h"
#include "frontends/common/front.h"
#include "frontends/common/layout.h"
#include "frontends/common/stats.h"
#include "frontends/terminal/half_blocks.h"
#include "frontends/terminal/terminal_colours.h"
#include "frontends/terminal/terminal_keys.h"
#include "keys/keyboard.h"
#include "picture/picture.h"
#include "process/exit_codes.h"

namespace frontends::terminal {

namespace {

// At most one redraw in this many microseconds (35 a second).
constexpr int64_t RedrawMicros = 1000000 / 35;
// How long a lone Escape waits for the rest of a sequence.
constexpr int64_t EscapeMicros = 30000;

constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// How long putting the terminal back waits for a terminal that takes no
// output (its reader stopped) before it gives up on the bytes.
constexpr int RestorePatienceMillis = 500;

// Writes to the terminal, whose descriptor does not block: while the
// terminal takes nothing, waits for room in steps of 20 ms, and gives up
// (false) once `giveUp` says so or `patienceMillis` have passed (-1: never
// for that). Only calls that a signal handler may make.
bool WriteToTerminal(int fd, const char* bytes, size_t count, bool (*giveUp)(),
                     int patienceMillis) {
  int waited = 0;
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      if ((giveUp && giveUp()) ||
          (patienceMillis >= 0 && waited >= patienceMillis)) {
        return false;
      }
      pollfd room{fd, POLLOUT, 0};
      poll(&room, 1, 20);
      waited += 20;
    } else {
      return false;
    }
  }
  return true;
}

// What a signal handler needs to put the terminal back: kept in plain
// globals, since a handler can only use async-signal-safe calls.
int restoreFd = -1;
struct termios restoreMode;
volatile sig_atomic_t restoreArmed = 0;

// The mode is set back at once, not after the output has drained: a
// terminal that takes nothing would hold that without end.
void RestoreNow() {
  if (!restoreArmed) return;
  restoreArmed = 0;
  WriteToTerminal(restoreFd, LeaveSequence, sizeof LeaveSequence - 1, nullptr,
                  RestorePatienceMillis);
  tcsetattr(restoreFd, TCSANOW, &restoreMode);
}

// A fatal signal: the terminal first, then the signal's own effect.
void OnFatalSignal(int signal) {
  RestoreNow();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void AtExit() {
  RestoreNow();
}

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TerminalFront final : public Front {
 public:
  TerminalFront(int tty, int wakeRead, int wakeWrite, ColourDepth depth)
      : tty_(tty),
        wakeRead_(wakeRead),
        wakeWrite_(wakeWrite),
        depth_(depth),
        blocks_(depth) {}
  ~TerminalFront() override {
    Leave();
    close(wakeRead_);
    close(wakeWrite_);
    close(tty_);
  }

  void Wake() override {
    const char byte = 1;
    ssize_t ignored = write(wakeWrite_, &byte, 1);  // full pipe: already woken
    (void)ignored;
  }

  void Signal(int signal) override {
    if (!EndForSignal(*this, signal)) {
      if (signal == SIGWINCH) resized_.store(true);
      if (signal == SIGTSTP) suspend_.store(true);
    }
    Wake();
  }

  void EmergencyRestore() override { RestoreNow(); }

  void Loop(FrameMailbox& mailbox) override;

 private:
  bool Enter();
  void Leave();
  void Suspend();
  void Measure();
  void Redraw();
  void ReadKeys(bool final);
  void Send(const std::string& bytes);

  int tty_;
  int wakeRead_;
  int wakeWrite_;
  ColourDepth depth_;
  bool active_ = false;
  std::atomic<bool> resized_{false};
  std::atomic<bool> suspend_{false};

  HalfBlocks blocks_;  // the picture's place and what the terminal shows

  // The frame the terminal shows, the display's to read until the next
  // take; null until the first frame comes.
  const picture::Frame* frame_ = nullptr;
  bool fresh_ = false;  // a frame not yet drawn
  int64_t lastRedraw_ = 0;
  std::vector<uint8_t> input_;
  int64_t escapeSince_ = 0;
  // The keys: the terminal's bytes in, the intro's keystrokes out.
  keys::Keyboard keyboard_{pc::PostKeystroke, TerminalKeys};
};

bool TerminalFront::Enter() {
  if (tcgetattr(tty_, &restoreMode) != 0) return false;
  struct termios raw = restoreMode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                        INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  restoreFd = tty_;
  restoreArmed = 1;
  if (tcsetattr(tty_, TCSANOW, &raw) != 0) {
    restoreArmed = 0;
    return false;
  }
  Send(EnterSequence);
  active_ = true;
  Measure();
  fresh_ = true;
  return true;
}

void TerminalFront::Leave() {
  if (!active_) return;
  active_ = false;
  RestoreNow();
}

void TerminalFront::Suspend() {
  const bool wasActive = active_;
  Leave();
  StopAsAJob();
  // Continued: take the terminal again and draw everything anew.
  if (wasActive && Enter()) lastRedraw_ = 0;
}

// A run asked to end gives up on what the terminal does not take: a
// terminal whose reader has stopped cannot hold the end off.
void TerminalFront::Send(const std::string& bytes) {
  WriteToTerminal(
      tty_, bytes.data(), bytes.size(), [] { return PendingEnd() != 0; }, -1);
}

void TerminalFront::Measure() {
  struct winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (ioctl(tty_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
    ws.ws_col = 80;
    ws.ws_row = 24;
  }
  double aspect = 2.0;
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    aspect = (static_cast<double>(ws.ws_ypixel) / ws.ws_row) /
             (static_cast<double>(ws.ws_xpixel) / ws.ws_col);
  }
  blocks_.FitTo({ws.ws_col, ws.ws_row}, aspect);
  Send("\x1b[0m\x1b[2J");
}

void TerminalFront::Redraw() {
  const std::string bytes = blocks_.Update(*frame_);
  if (!bytes.empty()) Send(bytes);
  stats.Presented(*frame_);
}

void TerminalFront::ReadKeys(bool final) {
  std::vector<keys::PlacedKey> typed;
  const size_t used =
      KeysFromTerminal(input_.data(), input_.size(), final, typed);
  input_.erase(input_.begin(), input_.begin() + static_cast<long>(used));
  escapeSince_ = input_.empty() ? 0 : NowMicros();
  // A terminal reports a key once it is typed: pressed and let go at once.
  for (const keys::PlacedKey& key : typed) {
    const keys::KeyAction action = keyboard_.Tap(key.place, key.mods);
    if (action == keys::KeyAction::Interrupt) {
      RequestEnd(*this, exit_code::Interrupted, "interrupted");
    } else if (action == keys::KeyAction::Suspend) {
      if (ShellCanResume(tty_)) suspend_.store(true);
    }
  }
}

void TerminalFront::Loop(FrameMailbox& mailbox) {
  for (;;) {
    if (suspend_.exchange(false)) Suspend();
    const bool wanted = mailbox.PlanarWanted();
    if (wanted && !active_) {
      stats.Mark("planar mode seen");
      mailbox.SetDisplayOpen(true);
      mailbox.HoldOutput(true);
      if (!Enter()) {
        mailbox.HoldOutput(false);
        mailbox.SetDisplayOpen(false);
        RequestEnd(*this, exit_code::NoDisplay, "the terminal cannot be used");
      }
      stats.how = depth_ == ColourDepth::Full ? "terminal, 24-bit colour"
                                              : "terminal, 256 colours";
    } else if (!wanted && active_) {
      Leave();
      mailbox.HoldOutput(false);
      mailbox.SetDisplayOpen(false);
      input_.clear();
    }
    pc::Outcome outcome;
    if (!active_ && mailbox.Finished(outcome)) return;

    const int64_t now = NowMicros();
    if (active_) {
      if (resized_.exchange(false)) {
        Measure();
        fresh_ = true;
      }
      picture::Changes changes;
      // A frame that changed nothing since the one taken before (the
      // scroller's frames last about two retraces) needs no drawing.
      if (mailbox.Take(frame_, changes)) {
        fresh_ = fresh_ || changes.Any();
        stats.Mark("first picture taken");
      }
      // Nothing is drawn before the first frame has come.
      if (fresh_ && frame_ && now - lastRedraw_ >= RedrawMicros) {
        Redraw();
        lastRedraw_ = now;
        fresh_ = false;
      }
      if (!input_.empty() && now - escapeSince_ >= EscapeMicros) {
        ReadKeys(true);
      }
    }

    int timeout = -1;
    if (active_ && fresh_ && frame_) {
      timeout =
          static_cast<int>((lastRedraw_ + RedrawMicros - now + 999) / 1000);
    }
    if (active_ && !input_.empty()) {
      const int escape =
          static_cast<int>((escapeSince_ + EscapeMicros - now + 999) / 1000);
      if (timeout < 0 || escape < timeout) timeout = escape;
    }
    if (timeout < -1) timeout = 0;
    struct pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {tty_, POLLIN, 0}};
    const int n = poll(fds, active_ ? 2 : 1, timeout);
    if (n < 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[256];
      while (read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (active_ && (fds[1].revents & POLLIN)) {
      uint8_t bytes[256];
      const ssize_t got = read(tty_, bytes, sizeof bytes);
      if (got > 0) {
        input_.insert(input_.end(), bytes, bytes + got);
        ReadKeys(false);
      }
    }
    if (active_ && (fds[1].revents & (POLLHUP | POLLERR))) {
      // The terminal has gone: nothing to show on, and no one to answer.
      active_ = false;
      restoreArmed = 0;
      mailbox.HoldOutput(false);
      mailbox.SetDisplayOpen(false);
      RequestEnd(*this, exit_code::ForSignal(SIGHUP), "the terminal has gone");
    }
  }
}

}  // namespace

std::unique_ptr<Front> Open() {
  // Not blocking: neither a write to a terminal that takes nothing nor a
  // read holds the loop (this descriptor's own; the shell's stay as they
  // are).
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (tty < 0) return nullptr;
  if (!isatty(tty)) {
    close(tty);
    return nullptr;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(tty);
    return nullptr;
  }
  for (int fatal :
       {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    signal(fatal, OnFatalSignal);
  }
  std::atexit(AtExit);
  return std::make_unique<TerminalFront>(
      tty, pipeFds[0], pipeFds[1],
      ChooseColourDepth(std::getenv("COLORTERM"), std::getenv("INTRO_COLORS")));
}

}  // namespace frontends::terminal
