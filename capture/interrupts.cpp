#include "capture/interrupts.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>

#include "files/output_file.h"
#include "files/write_all.h"
#include "process/exit_codes.h"

namespace capture {
namespace {

// How long a blocked write or open still gets after the signal, and the
// timer's period from then on.
constexpr suseconds_t GraceMicros = 500000;
constexpr suseconds_t TickMicros = 20000;

volatile std::sig_atomic_t taken = 0;
// Whether the timer has gone off: the grace is over.
volatile std::sig_atomic_t ticked = 0;

// Arms the timer to go off after `first` microseconds and every TickMicros
// from then on (0: stops it); a plain system call, so a handler may too.
void StartTimer(suseconds_t first) {
  itimerval timer{};
  timer.it_value.tv_usec = first;
  timer.it_interval.tv_usec = first == 0 ? 0 : TickMicros;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

extern "C" void Take(int signal) {
  if (taken != 0) {
    constexpr char Line[] =
        "morv-intro-capture: a second signal: what was not complete is "
        "removed\n";
    files::RemoveTemporaries();
    // The line is not worth waiting for: a standard error that blocks is
    // broken off by the next tick.
    StartTimer(TickMicros);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    const ssize_t unused = write(STDERR_FILENO, Line, sizeof Line - 1);
    static_cast<void>(unused);
    _exit(exit_code::ForSignal(taken));
  }
  taken = signal;
  StartTimer(GraceMicros);
}

extern "C" void Tick(int) {
  ticked = 1;
}

bool GraceIsOver() {
  return ticked != 0;
}

}  // namespace

void TakeInterrupts() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Each handler holds off the others while it runs, so the first signal is
  // noted whole before a second one is looked at.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
    sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR
  action.sa_handler = Take;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  action.sa_handler = Tick;
  sigaction(SIGALRM, &action, nullptr);
  files::GiveUpInterruptedWhen(GraceIsOver);
}

int Interrupted() {
  return taken;
}

void StopInterrupting() {
  StartTimer(0);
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
