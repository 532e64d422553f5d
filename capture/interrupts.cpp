#include "capture/interrupts.h"

#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <new>

#include "files/output_file.h"
#include "files/write_all.h"
#include "process/ending_signals.h"
#include "process/exit_codes.h"

namespace capture {
namespace {

// How long a blocked write or open still gets after the signal, and the
// timer's period from then on.
constexpr long GraceNanos = 500'000'000;
constexpr long TickNanos = 20'000'000;

volatile std::sig_atomic_t taken = 0;
// Whether the timer has gone off: the grace is over.
volatile std::sig_atomic_t ticked = 0;

// The timer that ends the grace. It signals with SIGRTMIN and SI_TIMER, so
// that its ticks are told apart from a SIGRTMIN another process sends.
timer_t timer;
bool haveTimer = false;

// Arms the timer to go off after `first` nanoseconds and every TickNanos
// from then on (0: stops it); a plain system call, so a handler may too.
void StartTimer(long first) {
  if (!haveTimer) return;
  itimerspec when{};
  when.it_value.tv_nsec = first;
  when.it_interval.tv_nsec = first == 0 ? 0 : TickNanos;
  timer_settime(timer, 0, &when, nullptr);
}

// Whether the process raised the signal itself, as the system does for a
// write: SIGPIPE to a reader gone, SIGXFSZ past the file size limit. The
// write fails with EPIPE or EFBIG then, and says so itself. (The kernel
// names the writer as the sender; another process that sends one is not
// the writer.)
bool FromOwnWrite(int signal, const siginfo_t& info) {
  return (signal == SIGPIPE || signal == SIGXFSZ) && info.si_code == SI_USER &&
         info.si_pid == getpid();
}

// Whether the program itself raised the signal: abort() (SIGABRT by
// tgkill) or a trap instruction. It then ends as it would have, by the
// signal, once the temporary files are gone.
bool RaisedHere(int signal, const siginfo_t& info) {
  if (info.si_code == SI_TKILL && info.si_pid == getpid()) return true;
  return signal == SIGTRAP && info.si_code > 0 && info.si_code != SI_KERNEL;
}

// Appends `text` at `end`; returns the new end. For a handler: no library.
char* Append(char* end, const char* text) {
  while (*text != '\0') *end++ = *text++;
  return end;
}

char* AppendNumber(char* end, unsigned long number) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) *end++ = digits[--count];
  return end;
}

// The name of a signal below the real-time ones without its "SIG", or
// null: "IO" for SIGIO, not its other name, POLL. For a handler too.
const char* ShortName(int signal) {
  if (signal >= SIGRTMIN) return nullptr;
  return signal == SIGIO ? "IO" : sigabbrev_np(signal);
}

// The line of a second signal, into `line` (160 bytes): which signal, and
// the process that sent it where one did, so that a signal no one meant
// for this process can be traced. Returns its length.
size_t SecondSignalLine(int signal, const siginfo_t& info, char* line) {
  char* end = Append(line, "morv-intro-capture: a second signal (");
  if (const char* name = ShortName(signal)) {
    end = Append(Append(end, "SIG"), name);
  } else {
    end = AppendNumber(Append(end, "signal "), static_cast<unsigned>(signal));
  }
  if (info.si_code == SI_USER || info.si_code == SI_QUEUE ||
      info.si_code == SI_TKILL) {
    end = AppendNumber(Append(end, ", sent by process "),
                       static_cast<unsigned long>(info.si_pid));
  }
  end = Append(end, "): what was not complete is removed\n");
  return static_cast<size_t>(end - line);
}

extern "C" void Take(int signal, siginfo_t* info, void*) {
  if (signal == SIGRTMIN && info->si_code == SI_TIMER) {
    ticked = 1;
    return;
  }
  if (FromOwnWrite(signal, *info)) return;
  if (RaisedHere(signal, *info)) {
    files::RemoveTemporaries();
    ::signal(signal, SIG_DFL);
    raise(signal);  // delivered with the default once this returns
    return;
  }
  if (taken != 0) {
    char line[160];
    const size_t length = SecondSignalLine(signal, *info, line);
    files::RemoveTemporaries();
    // The line is not worth waiting for: a standard error that blocks is
    // broken off by the next tick.
    StartTimer(TickNanos);
    sigset_t tick;
    sigemptyset(&tick);
    sigaddset(&tick, SIGRTMIN);
    sigprocmask(SIG_UNBLOCK, &tick, nullptr);
    const ssize_t unused = write(STDERR_FILENO, line, length);
    static_cast<void>(unused);
    _exit(exit_code::ForSignal(taken));
  }
  taken = signal;
  StartTimer(GraceNanos);
}

bool GraceIsOver() {
  return ticked != 0;
}

// operator new's answer to memory running out, wherever it runs out: no
// allocation, only system calls, since nothing more can be had.
void OutOfMemory() {
  constexpr char Line[] =
      "morv-intro-capture: out of memory: what was not complete is removed\n";
  files::RemoveTemporaries();
  const ssize_t unused = write(STDERR_FILENO, Line, sizeof Line - 1);
  static_cast<void>(unused);
  _exit(exit_code::OutOfMemory);
}

}  // namespace

void TakeInterrupts() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : exit_code::EndingSignals) sigaddset(&ending, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&ending, s);
  struct sigaction action {};
  // The handler holds off every other one while it runs, so the first
  // signal is noted whole before a second one is looked at.
  action.sa_mask = ending;
  // No SA_RESTART: a blocked call returns EINTR.
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = Take;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&ending, s) == 1) sigaction(s, &action, nullptr);
  }
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGRTMIN;
  haveTimer = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
  files::GiveUpInterruptedWhen(GraceIsOver);
}

void AnswerOutOfMemory() {
  std::set_new_handler(OutOfMemory);
}

int Interrupted() {
  return taken;
}

void StopInterrupting() {
  StartTimer(0);
}

std::string SignalName(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  if (const char* name = ShortName(signal)) return std::string("SIG") + name;
  return "signal " + std::to_string(signal);
}

}  // namespace capture
