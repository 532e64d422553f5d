// What a front end of the player is, whichever way it shows the picture:
// the main thread runs the chosen one; the intro runs on a thread of its
// own and reaches the front end only through the frame mailbox.
#pragma once

#include "frontends/common/frame_mailbox.h"

namespace frontends {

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

}  // namespace frontends
