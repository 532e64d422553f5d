// Every exit code of the two programs, intro and morv-intro-capture, besides
// the intro's own (0, 1, 2): what the tool, the player or the emulated PC ends
// a process with. The values follow sysexits.h where it has one, and a shell's
// way of reporting a signal.
#pragma once

#include <cerrno>
#include <csignal>

#include "platform/pc/stop_codes.h"

namespace exit_code {

// The emulated PC ended the run for the tool: a retrace limit reached, or a
// wait for a keystroke that can never come (morv-intro-capture).
constexpr int Stopped = pc::StoppedExitCode;
// A command line the program does not take (EX_USAGE).
constexpr int Usage = 64;
// Neither a display for a window nor a terminal (or not the one asked
// for), or the display went away during the run (EX_UNAVAILABLE).
constexpr int NoDisplay = 69;
// The emulated PC met something it cannot do, a fault of its own
// (EX_SOFTWARE).
constexpr int Fault = pc::FaultExitCode;
// Memory ran out: the process could not have what it needs (EX_OSERR).
constexpr int OutOfMemory = 71;
// An output could not be written: a recording, the intro's text, the
// usage, the version (EX_IOERR).
constexpr int OutputFailed = 74;

// A run ended by signal `signal`, as a shell reports it.
constexpr int ForSignal(int signal) {
  return 128 + signal;
}
// A run broken off by the person: Ctrl+C (128 + SIGINT), or the window
// closed.
constexpr int Interrupted = ForSignal(SIGINT);

// An output that could not be opened, from its errno: a full disk or quota
// is a failed write, anything else a path that cannot be written, which is
// the command line's fault.
inline int ForFailedOpen(int error) {
  return error == ENOSPC || error == EDQUOT ? OutputFailed : Usage;
}

}  // namespace exit_code
