// The two ways `intro` shows the picture to a person, behind one interface:
// a window (SDL2) where a display is, and the terminal where none is. The
// main thread runs the chosen front end; the intro runs on a thread of its
// own and reaches the front end only through the frame mailbox.
#pragma once

#include <memory>
#include <string>

#include "frontends/common/frame_mailbox.h"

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

class Front {
 public:
  virtual ~Front() = default;
  // Something is new in the mailbox; any thread.
  virtual void Wake() = 0;
  // A signal arrived (delivered on the signal thread).
  virtual void Signal(int signal) = 0;
  // Runs the display until the run has ended and the display is closed.
  virtual void Loop(FrameMailbox& mailbox) = 0;
  // Puts the terminal back as it was if this front end changed it; safe in
  // a signal handler and from any thread.
  virtual void EmergencyRestore() {}
};

// The window, or null when SDL cannot start a video driver (the reason is
// in `why`). With `fullscreen`, the window opens fullscreen.
std::unique_ptr<Front> OpenWindowFront(bool fullscreen, std::string& why);
// The terminal, or null when the process has none.
std::unique_ptr<Front> OpenTerminalFront();

}  // namespace player
