#include "frontends/common/ending.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "frontends/common/front.h"
#include "platform/pc/machine.h"
#include "process/exit_codes.h"

namespace frontends {

namespace {

std::atomic<int> pendingEnd{0};
// When the first request to end was made, in steady-clock ticks; 0 before.
std::atomic<int64_t> firstEndRequest{0};

int64_t Ticks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

bool EndForSignal(Front& front, int signal) {
  if (signal == SIGWINCH || signal == SIGTSTP) return false;
  if (signal == SIGINT) {
    RequestEnd(front, exit_code::Interrupted, "interrupted");
  } else {
    RequestEnd(front, exit_code::ForSignal(signal), "ended by a signal");
  }
  return true;
}

void RequestEnd(Front& front, int code, const std::string& reason) {
  int64_t expected = 0;
  if (!firstEndRequest.compare_exchange_strong(expected, Ticks())) {
    // Asked again (a second Ctrl-C, or a signal sent twice, as `timeout`
    // does): the first request ends the run within milliseconds, so only
    // when it has not done so after a second is it stuck. Leave at once.
    const auto waited = std::chrono::steady_clock::duration(Ticks() - expected);
    if (waited > std::chrono::seconds(1)) {
      front.EmergencyRestore();
      _exit(code);
    }
    front.Wake();
    return;
  }
  pendingEnd.store(code);
  pc::RequestHalt(code, reason);
  front.Wake();
}

int PendingEnd() {
  return pendingEnd.load();
}

bool ShellCanResume(int tty) {
  const int fd =
      tty >= 0 ? tty : open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const pid_t group = getpgrp();
  const bool resumable = tcgetpgrp(fd) == group && getsid(0) != group;
  if (fd != tty) close(fd);
  return resumable;
}

void StopAsAJob() {
  // SIGTSTP is blocked in every thread, for the signal thread to take; one
  // raised at this thread and let through here takes its default effect.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

}  // namespace frontends
