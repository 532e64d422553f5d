// intro: the program for a person. The intro runs on the emulated PC on the
// paced clock, on a thread of its own; the main thread shows its picture in
// a window, or in the terminal where no window can be opened, and feeds it
// keys. Standard output carries the intro's bytes unchanged, and the exit
// code is the intro's (or one of the front end's own, see front.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "intro/intro.h"
#include "platform/pc/machine.h"
#include "player/front.h"
#include "player/options.h"

namespace player {

namespace {

// The signals sent to the process whose default would end it (the faults
// a thread raises itself, such as SIGSEGV, are the terminal front end's).
constexpr int EndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT,
};

// The signals the front end answers: those that would end the process,
// the real-time ones included, the terminal's resize and its suspend. They
// are taken by one thread with sigwait, so that no handler runs inside the
// intro or SDL, and every one that ends the run lets the front end put the
// terminal back first.
sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  return set;
}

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
    RequestEnd(front, InterruptedExitCode, "interrupted");
  } else {
    RequestEnd(front, 128 + signal, "ended by a signal");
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

Stats stats;

double Stats::SinceStart() const {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

void Stats::Mark(const char* what) {
  if (startup.find(what) != std::string::npos) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s%s %.1f ms", startup.empty() ? "" : ", ",
                what, SinceStart());
  startup += line;
}

void Stats::Presented(const picture::Picture& picture) {
  ++presented;
  const double ms = SinceStart();
  if (firstPresentMs < 0) firstPresentMs = ms;
  if (firstContentMs < 0) {
    uint32_t rgb[256];
    picture::DacColourWords(picture.dac, rgb);
    for (uint8_t index : picture.pixels) {
      if (rgb[index] != 0) {
        firstContentMs = ms;
        break;
      }
    }
  }
}

void Stats::Print(uint64_t received) const {
  std::fprintf(stderr,
               "intro: %s; first picture presented after %.1f ms, the first "
               "not all black after %.1f ms; %llu pictures handed over, %llu "
               "presented\n",
               how.c_str(), firstPresentMs, firstContentMs,
               static_cast<unsigned long long>(received),
               static_cast<unsigned long long>(presented));
  std::fprintf(stderr, "intro: start-up: %s\n", startup.c_str());
}

}  // namespace player

int main(int argc, char** argv) {
  player::stats.start = std::chrono::steady_clock::now();
  player::PlayerOptions options;
  std::string error;
  if (!player::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "intro: %s\n%s", error.c_str(),
                 player::Usage().c_str());
    return player::UsageExitCode;
  }
  if (options.help || options.version) {
    std::fputs(
        options.help ? player::Usage().c_str() : "intro " INTRO_VERSION "\n",
        stdout);
    return std::fflush(stdout) == 0 ? 0 : player::OutputFailedExitCode;
  }

  // Before any thread exists, so that every thread inherits the mask.
  const sigset_t handled = player::HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::string why;
  std::unique_ptr<player::Front> front;
  if (options.place != player::Place::Terminal) {
    front = player::OpenWindowFront(options.fullscreen, why);
  }
  if (!front && options.place != player::Place::Window) {
    front = player::OpenTerminalFront();
  }
  if (!front) {
    std::string none;
    switch (options.place) {
      case player::Place::Any:
        none = "no display to open a window on (" + why +
               ") and no terminal to play in";
        break;
      case player::Place::Window:
        none = "no display to open a window on (" + why + ")";
        break;
      case player::Place::Terminal:
        none = "no terminal to play in";
        break;
    }
    std::fprintf(stderr,
                 "intro: %s; intro-capture runs the intro without either\n",
                 none.c_str());
    return player::NoDisplayExitCode;
  }
  player::Front& shown = *front;

  std::thread([&shown, handled] {
    for (;;) {
      int signal = 0;
      if (sigwait(&handled, &signal) == 0) shown.Signal(signal);
    }
  }).detach();

  player::Link link([&shown] { shown.Wake(); });
  pc::ThreadWallClock wall;
  std::thread intro([&link, &wall] {
    pc::Options options;
    options.pacedBy = &wall;
    options.keyboard = true;
    const pc::Outcome outcome = pc::Run(options, link, [] {
      // A request to end made before the machine ran reaches it now.
      if (const int code = player::PendingEnd()) {
        pc::RequestHalt(code, "ended before the start");
      }
      RunIntro();
    });
    link.Finish(outcome);
  });

  front->Loop(link);
  intro.join();
  pc::Outcome outcome;
  link.Finished(outcome);
  if (std::getenv("INTRO_STATS")) player::stats.Print(link.Serial());
  front.reset();
  return outcome.exitCode;
}
