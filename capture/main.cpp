// morv-intro-capture: the intro on the emulated PC's virtual clock (paced to
// the wall clock with --realtime), for tests, checks and recordings.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/interrupts.h"
#include "capture/options.h"
#include "capture/outputs.h"
#include "capture/progress.h"
#include "capture/recordings/kinds.h"
#include "capture/resources.h"
#include "capture/run_observer.h"
#include "capture/stop_line.h"
#include "capture/stop_policy.h"
#include "files/standard_streams.h"
#include "files/write_all.h"
#include "intro/intro.h"
#include "platform/pc/machine.h"
#include "process/exit_codes.h"

namespace {

// One line on standard error, prefixed with the tool's name.
void Complain(const std::string& text) {
  std::fprintf(stderr, "morv-intro-capture: %s\n", text.c_str());
}

// Writes a text of the tool's own to standard output: 0, or 74 with a line
// on standard error when it cannot be written.
int Print(const std::string& text) {
  if (files::WriteAll(STDOUT_FILENO, text.data(), text.size())) return 0;
  Complain(files::StandardOutputFailed(errno));
  return exit_code::OutputFailed;
}

// Opens the recordings that `inv` asks for into `observer`, in the order of
// their kinds, with what the progress line counts of each. Returns 0, or
// the exit code with a message in `error`.
int OpenRecordings(const capture::Invocation& inv,
                   capture::RunObserver& observer, capture::Progress& progress,
                   std::string& error) {
  const capture::RunSettings run{inv.realtime,
                                 [] { return capture::Interrupted() != 0; }};
  int code = 0;
  capture::Kinds::ForEach([&]<class K>() {
    const std::string_view option = K::Options[0].name;
    if (code != 0 || !capture::Wanted<K>(inv.recordings)) return;
    std::unique_ptr<capture::Recording> opened =
        K::Open(inv.recordings, run, error);
    if (!opened) {
      const int reason = errno;
      error = std::string(option) + ": " + error;
      code = exit_code::ForFailedOpen(reason);
      return;
    }
    const capture::Recording& added = observer.Add(std::move(opened));
    if (!K::Counted.empty())
      progress.Count(std::string(K::Counted),
                     [&added] { return added.Count(); });
  });
  observer.ShowProgress(progress);
  if (code == 0 && inv.StreamsToStandardOutput())
    observer.SendOutputTo(STDERR_FILENO, [&progress] { progress.Clear(); });
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output stays closed, so that no file the run opens
  // (frames.tsv, a recording) takes descriptor 1 and the intro's text.
  files::HoldClosedOutputs();
  capture::AnswerOutOfMemory();
  capture::Invocation inv;
  std::string error;
  if (!capture::ParseOptions(argc, argv, inv, error)) {
    Complain(error);
    return exit_code::Usage;
  }
  for (const std::string& note : inv.notes) Complain(note);
  // A write that fails says so itself: to a reader that went away, or past
  // the limit of a file's size.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  if (inv.help) return Print(capture::Usage());
  if (inv.version) return Print("morv-intro-capture " INTRO_VERSION "\n");
  if (!inv.dumpDir.empty()) {
    const int code = capture::DumpResources(inv.dumpDir, error);
    if (code != 0) Complain("--dump-resources: " + error);
    return code;
  }

  // The files named for recordings are checked before anything is made, so
  // that a bad one leaves no trace of the others. Standard output is "-"
  // by whatever name it is given.
  capture::NameStandardOutput(inv);
  if (!capture::CheckOutputs(inv, isatty(STDOUT_FILENO) == 1, error)) {
    Complain(error);
    return exit_code::Usage;
  }
  capture::TakeInterrupts();
  capture::RunObserver observer;
  capture::Progress progress(inv.Records() && isatty(STDERR_FILENO) == 1);
  if (const int code = OpenRecordings(inv, observer, progress, error)) {
    // An open that blocked (a FIFO without a reader) and a signal gave up:
    // the run never began, and what was opened goes with `observer`.
    if (const int signal = capture::Interrupted()) {
      Complain("stopped by " + capture::SignalName(signal) +
               " before the run began; " + error);
      return exit_code::ForSignal(signal);
    }
    Complain(error);
    return code;
  }
  // A run that no option can end ends once its recordings with an end are
  // complete, or else at the first look for a key that cannot come.
  capture::StopPolicy policy(inv.machine.maxRetraces.has_value(),
                             observer.AnyWithEnd());
  observer.StopBy(policy);

  pc::ThreadWallClock wall;
  if (inv.realtime) inv.machine.pacedBy = &wall;
  const pc::Outcome outcome = pc::Run(inv.machine, observer, [&observer] {
    observer.EndIfInterrupted();
    RunIntro();
  });
  const std::vector<capture::Closing> closings = observer.Close();
  capture::StopInterrupting();

  int exitCode = outcome.exitCode;
  const int signal = capture::Interrupted();
  bool anyFailed = false;
  for (const capture::Closing& closing : closings)
    anyFailed = anyFailed || closing.failed;
  if (signal != 0) {
    Complain("stopped by " + capture::SignalName(signal) + " after " +
             std::to_string(observer.Retraces()) + " retraces" +
             (inv.Records() && !anyFailed
                  ? "; what was recorded until then is complete"
                  : ""));
  } else if (const std::string line = capture::StopLine(
                 outcome, observer.Retraces(), observer.ReachedPlanarMode(),
                 policy.Stopped());
             !line.empty()) {
    Complain(line);
  }
  if (inv.reportKeys)
    Complain("keystrokes waiting: " + std::to_string(outcome.keysWaiting));
  for (const capture::Closing& closing : closings) {
    if (closing.failed) exitCode = exit_code::OutputFailed;
    if (!closing.note.empty() && (closing.failed || signal == 0))
      Complain(closing.note);
  }
  if (!observer.OutputError().empty()) {
    Complain(observer.OutputError());
    exitCode = exit_code::OutputFailed;
  }
  return signal != 0 ? exit_code::ForSignal(signal) : exitCode;
}
