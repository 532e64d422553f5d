// morv-intro-capture: the intro on the emulated PC's virtual clock (paced to
// the wall clock with --realtime), for tests, checks and recordings.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/interrupts.h"
#include "capture/options.h"
#include "capture/outputs.h"
#include "capture/recordings/frames_writer.h"
#include "capture/recordings/gif.h"
#include "capture/recordings/png.h"
#include "capture/recordings/progress.h"
#include "capture/recordings/y4m.h"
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
  Complain(std::string("writing standard output failed: ") +
           std::strerror(errno));
  return exit_code::OutputFailed;
}

// Opens the recordings that `inv` asks for into `observer`. Returns 0, or
// the exit code with a message in `error`.
int OpenRecordings(const capture::Invocation& inv,
                   capture::RunObserver& observer, std::string& error) {
  auto failed = [&error](const char* option) {
    const int reason = errno;
    error = option + (": " + error);
    return exit_code::ForFailedOpen(reason);
  };
  // The PNGs come first: a picture given up for a signal leaves its
  // retrace to none of the others (see Recording::GaveUp).
  const capture::PngWriter* png = nullptr;
  if (inv.png) {
    png = &observer.Add(std::make_unique<capture::PngWriter>(
        inv.outDir, *inv.png, inv.scale, inv.aspect));
  }
  if (!inv.outDir.empty()) {
    auto frames = capture::FramesWriter::Open(inv.outDir, inv.realtime, error);
    if (!frames) return failed("--out");
    observer.Add(std::move(frames));
  }
  const capture::GifWriter* gif = nullptr;
  if (!inv.gifPath.empty()) {
    auto opened =
        capture::GifWriter::Open(inv.gifPath, inv.gifFrom, inv.gifTo,
                                 inv.gifFps, inv.scale, inv.aspect, error);
    if (!opened) return failed("--gif");
    gif = &observer.Add(std::move(opened));
  }
  const capture::Y4mWriter* y4m = nullptr;
  if (!inv.y4mPath.empty()) {
    auto opened = capture::Y4mWriter::Open(
        inv.y4mPath, {inv.scale, inv.aspect, inv.y4mFps}, error);
    if (!opened) return failed("--y4m");
    y4m = &observer.Add(std::move(opened));
  }
  capture::Progress& progress =
      observer.Add(std::make_unique<capture::Progress>(
          inv.Records() && isatty(STDERR_FILENO) == 1));
  if (png) progress.Count("PNG", [png] { return png->Written(); });
  if (gif) progress.Count("GIF frames", [gif] { return gif->Frames(); });
  if (y4m) progress.Count("y4m frames", [y4m] { return y4m->Frames(); });
  if (inv.StreamsToStandardOutput())
    observer.SendOutputTo(STDERR_FILENO, [&progress] { progress.Clear(); });
  return 0;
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
  if (const int code = OpenRecordings(inv, observer, error)) {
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
                             inv.png || inv.gifTo);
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
