// The exit codes with which the emulated PC itself ends a run. They are
// the machine's own, so it needs nothing of the programs above it; the
// programs' list of exit codes (process/exit_codes.h) takes them from here.
#pragma once

namespace pc {

// A run that the machine itself ended (a retrace limit, a key read that no
// keystroke can ever answer); a tool that ends a run for a reason of its
// own may use it too.
constexpr int StoppedExitCode = 3;

// A fault of the program that the machine detects (a block given back that
// was not taken).
constexpr int FaultExitCode = 70;

}  // namespace pc
