// The two ways `intro` shows the picture to a person, behind one interface:
// a window (SDL2) where a display is, and the terminal where none is. The
// main thread runs the chosen front end; the intro runs on a thread of its
// own and reaches the front end only through the Link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "player/link.h"

namespace player {

// Exit code when the person ended the run early: the window was closed, or
// Ctrl-C was pressed (128 + SIGINT, as a shell reports an interrupt).
constexpr int InterruptedExitCode = 130;
// Exit code when there is neither a display for a window nor a terminal
// (or not the one asked for), or the display went away during the run
// (sysexits EX_UNAVAILABLE).
constexpr int NoDisplayExitCode = 69;
// Exit code when the usage or version cannot be written (EX_IOERR).
constexpr int OutputFailedExitCode = 74;

// Timings kept for the benchmark, written on standard error at the end when
// the environment has INTRO_STATS set: the first pictures, and the moments
// of the start-up that they wait for. One for the process, kept by the main
// thread.
struct Stats {
  std::chrono::steady_clock::time_point start;  // main() began
  double firstPresentMs = -1;                   // the first picture presented
  double firstContentMs = -1;  // the first one that is not all black
  uint64_t presented = 0;      // pictures presented (or redrawn)
  std::string how;             // renderer, vsync, terminal size
  std::string startup;         // "what 12.3 ms, ..." in the order reached
  // Notes that the start-up has reached `what`, once.
  void Mark(const char* what);
  void Presented(const picture::Picture& picture);
  void Print(uint64_t received) const;
  double SinceStart() const;
};
extern Stats stats;

class Front {
 public:
  virtual ~Front() = default;
  // Something is new on the Link; any thread.
  virtual void Wake() = 0;
  // A signal arrived (delivered on the signal thread).
  virtual void Signal(int signal) = 0;
  // Runs the display until the run has ended and the display is closed.
  virtual void Loop(Link& link) = 0;
  // Puts the terminal back as it was if this front end changed it; safe in
  // a signal handler and from any thread.
  virtual void EmergencyRestore() {}
};

// The window, or null when SDL cannot start a video driver (the reason is
// in `why`). With `fullscreen`, the window opens fullscreen.
std::unique_ptr<Front> OpenWindowFront(bool fullscreen, std::string& why);
// The terminal, or null when the process has none.
std::unique_ptr<Front> OpenTerminalFront();

// Ends the run because of a signal or the window's close button: asks the
// machine to halt with `code`, and remembers it for a run that has not
// begun yet. A second request while the first is still under way ends the
// process at once, after `front` has put the terminal back.
void RequestEnd(Front& front, int code, const std::string& reason);
// Ends the run for SIGINT (InterruptedExitCode) and every other signal
// whose default would end the process (128 + the signal); false for the
// terminal's SIGWINCH and SIGTSTP.
bool EndForSignal(Front& front, int signal);
// A request made before the machine ran, to be passed on once it runs.
int PendingEnd();

// Whether a shell with job control started the run, so that it can go on
// after a suspend (fg): the process is in the foreground job of its
// controlling terminal, and not the session's leader. `tty` is an open
// descriptor of that terminal, or -1 to open it here.
bool ShellCanResume(int tty = -1);
// Stops the process as a terminal's Ctrl+Z stops a job, until SIGCONT.
void StopAsAJob();

}  // namespace player
