// SIGINT, SIGTERM and SIGHUP during a run. The handler only notes the
// signal: the run looks at it before it starts and at every retrace, ends
// there, and main completes what is open and exits with 128 + the signal.
// The handlers do not restart what they interrupt, and half a second after
// the signal a timer starts to interrupt the process every 20 ms, so that
// a write or an open that blocks (on a FIFO without a reader, on a reader
// that stalls) is given up then, wherever it is: what it was writing is
// then removed, or, when it cannot be (a pipe, a FIFO), closed.
// A second signal cuts the finishing short: every temporary file is
// removed and the process exits at once, with 128 + the first signal.
#pragma once

#include <string>

namespace capture {

// Installs the handlers for the three signals.
void TakeInterrupts();

// The signal taken so far, or 0.
int Interrupted();

// Stops the timer that a signal started, once the recordings are closed.
void StopInterrupting();

// "SIGINT", "SIGTERM" or "SIGHUP".
std::string SignalName(int signal);

}  // namespace capture
