// What the emulated PC's own files share: the way a run is ended from inside
// a platform call.
#pragma once

#include <string>

namespace pc {

// Thrown through the program's frames to end a run: PlatformExit, the
// machine's own stops, a fault. Caught by Run and TestMachine::Call.
struct Halt {
  int code;
  std::string reason;
};

// Exit code for a fault of the program that the machine detects (a block
// given back that was not taken).
constexpr int FaultExitCode = 70;

// Ends the run with FaultExitCode and a reason.
[[noreturn]] void MachineFault(const std::string& what);

}  // namespace pc
