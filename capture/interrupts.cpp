#include "capture/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "process/exit_codes.h"

namespace capture {
namespace {

volatile std::sig_atomic_t taken = 0;

extern "C" void Take(int signal) {
  if (taken != 0) _exit(exit_code::ForSignal(signal));
  taken = signal;
}

}  // namespace

void TakeInterrupts() {
  struct sigaction action {};
  action.sa_handler = Take;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

int Interrupted() {
  return taken;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace capture
