// Every signal whose default ends the process (but the faults the program
// raises itself, SIGSEGV and the like): the handler only notes the first
// one delivered; the run looks at it before it starts and at every
// retrace, ends there, and main completes what is open and exits with
// 128 + the signal. A SIGPIPE or SIGXFSZ that a write of the process
// raises is left to the write, which fails and says so; abort() and a trap
// remove the temporary files and end the process as they would have.
// The handler does not restart what it interrupts, and half a second after
// the signal a timer starts to interrupt the process every 20 ms, so that
// a write or an open that blocks (on a FIFO without a reader, on a reader
// that stalls) is given up then, wherever it is: what it was writing is
// then removed, or, when it cannot be (a pipe, a FIFO), closed.
// A second signal cuts the finishing short: every temporary file is
// removed and the process exits at once, with 128 + the first signal.
// Signals that are pending together are delivered lowest number first,
// and the kernel keeps no order between them: "first" is the first one
// delivered.
#pragma once

#include <string>

namespace capture {

// Installs the handlers.
void TakeInterrupts();

// Memory that runs out from now on ends the process with one line, the
// temporary files removed, and exit code 71.
void AnswerOutOfMemory();

// The signal taken so far, or 0.
int Interrupted();

// Stops the timer that a signal started, once the recordings are closed.
void StopInterrupting();

// "SIGINT", "SIGTERM", "SIGRTMIN+3" and the like.
std::string SignalName(int signal);

}  // namespace capture
