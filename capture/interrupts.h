// SIGINT, SIGTERM and SIGHUP during a run. The handler only notes the
// signal: the run looks at it before it starts and at every retrace, ends
// there, and main completes what is open and exits with 128 + the signal. A
// second signal ends the process at once, for a run that cannot get to its
// end (a write that blocks on a reader that stalls).
#pragma once

#include <string>

namespace capture {

// Installs the handler for the three signals.
void TakeInterrupts();

// The signal taken so far, or 0.
int Interrupted();

// "SIGINT", "SIGTERM" or "SIGHUP".
std::string SignalName(int signal);

}  // namespace capture
