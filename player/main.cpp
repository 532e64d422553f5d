// intro: the program for a person. The intro runs on the emulated PC on the
// paced clock, on a thread of its own; the main thread shows its picture in
// a window, or in the terminal where no window can be opened, and feeds it
// keys. Standard output carries the intro's bytes unchanged, and the exit
// code is the intro's (or one of the player's own, process/exit_codes.h's).
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "files/standard_streams.h"
#include "frontends/common/ending.h"
#include "frontends/common/stats.h"
#include "intro/intro.h"
#include "platform/pc/machine.h"
#include "player/front_ends.h"
#include "player/options.h"
#include "process/ending_signals.h"
#include "process/exit_codes.h"

namespace player {

namespace {

// The signals the front end answers: those sent to the process whose
// default would end it (exit_code::EndingSignals; the faults a thread
// raises itself, such as SIGSEGV, are the terminal front end's), the
// real-time ones included, the terminal's resize and its suspend. They are
// taken by one thread with sigwait, so that no handler runs inside the
// intro or SDL, and every one that ends the run lets the front end put the
// terminal back first. SIGPIPE is among them: one sent by another process
// ends the run as the others do; the one a write to a reader gone raises
// is the writing thread's own, stays pending there, blocked, and the write
// fails with EPIPE, which ends the run with 74.
sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : exit_code::EndingSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  return set;
}

}  // namespace

}  // namespace player

int main(int argc, char** argv) {
  frontends::stats.start = std::chrono::steady_clock::now();
  // Before anything opens a file: a closed standard output stays closed,
  // so that the closing text cannot land in the terminal or the display's
  // connection, and its loss is seen.
  files::HoldClosedOutputs();
  player::PlayerOptions options;
  std::string error;
  if (!player::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "morv-intro: %s\n%s", error.c_str(),
                 player::Usage().c_str());
    return exit_code::Usage;
  }
  if (options.help || options.version) {
    std::fputs(options.help ? player::Usage().c_str()
                            : "morv-intro " INTRO_VERSION "\n",
               stdout);
    if (std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "morv-intro: %s\n",
                 files::StandardOutputFailed(errno).c_str());
    return exit_code::OutputFailed;
  }

  // Before any thread exists, so that every thread inherits the mask.
  const sigset_t handled = player::HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);

  // The signals go to the front end once there is one. Before, while it
  // opens (a display or compositor that never answers holds SDL, and the
  // player's own look at the compositor, without end), one that ends the
  // process ends it at once: nothing has been changed yet. Once the run is
  // over (the front end about to go), a signal changes nothing.
  static std::mutex signalled;
  static frontends::Front* signalTarget = nullptr;
  static bool runOver = false;
  std::thread([handled] {
    for (;;) {
      int signal = 0;
      if (sigwait(&handled, &signal) != 0) continue;
      std::lock_guard<std::mutex> lock(signalled);
      if (signalTarget) {
        signalTarget->Signal(signal);
      } else if (!runOver && signal != SIGWINCH && signal != SIGTSTP) {
        _exit(exit_code::ForSignal(signal));
      }
    }
  }).detach();

  std::string none;
  std::unique_ptr<frontends::Front> front = player::OpenFrontEnd(options, none);
  if (!front) {
    std::fprintf(stderr,
                 "morv-intro: %s; morv-intro-capture runs the intro without "
                 "any\n",
                 none.c_str());
    return exit_code::NoDisplay;
  }
  frontends::Front& frontEnd = *front;
  {
    std::lock_guard<std::mutex> lock(signalled);
    signalTarget = &frontEnd;
  }

  frontends::HeldOutput output;
  frontends::FrameMailbox mailbox([&frontEnd] { frontEnd.Wake(); }, output);
  pc::ThreadWallClock wall;
  std::thread intro([&mailbox, &wall, startAt = options.at] {
    pc::Options options;
    options.pacedBy = &wall;
    options.keyboard = true;
    options.startAt = startAt;
    const pc::Outcome outcome = pc::Run(options, mailbox, [] {
      // A request to end made before the machine ran reaches it now.
      if (const int code = frontends::PendingEnd()) {
        pc::RequestHalt(code, "ended before the start");
      }
      RunIntro();
    });
    mailbox.Finish(outcome);
  });

  front->Loop(mailbox);
  intro.join();
  pc::Outcome outcome;
  mailbox.Finished(outcome);
  if (std::getenv("INTRO_STATS")) frontends::stats.Print(mailbox.Posted());
  {
    std::lock_guard<std::mutex> lock(signalled);
    signalTarget = nullptr;
    runOver = true;
  }
  front.reset();
  // Output that could not be written (the closing text into a full disk or
  // a closed standard output) fails the run, as in morv-intro-capture; a run
  // broken off or ended by a signal keeps its code.
  const std::string lost = output.Error();
  if (lost.empty()) return outcome.exitCode;
  std::fprintf(stderr, "morv-intro: %s\n", lost.c_str());
  return outcome.exitCode < exit_code::ForSignal(0) ? exit_code::OutputFailed
                                                    : outcome.exitCode;
}
