// The two ways `intro` shows the picture to a person, behind one interface:
// a window (SDL2) where a display is, and the terminal where none is. The
// main thread runs the chosen front end; the intro runs on a thread of its
// own and reaches the front end only through the frame mailbox.
#pragma once

#include <memory>
#include <string>

#include "frontends/common/frame_mailbox.h"

namespace player {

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
