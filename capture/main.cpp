// intro-capture: the intro on the emulated PC's virtual clock (paced to the
// wall clock with --realtime), for tests, checks and recordings.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "capture/frames.h"
#include "capture/gif.h"
#include "capture/options.h"
#include "capture/output_file.h"
#include "capture/png.h"
#include "capture/progress.h"
#include "capture/recorder.h"
#include "capture/resources.h"
#include "capture/y4m.h"
#include "intro/intro.h"
#include "platform/pc/machine.h"

namespace {

// One line on standard error, prefixed with the tool's name.
void Complain(const std::string& text) {
  std::fprintf(stderr, "intro-capture: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  capture::Invocation inv;
  std::string error;
  if (!capture::ParseOptions(argc, argv, inv, error)) {
    Complain(error);
    return capture::UsageExitCode;
  }
  if (inv.help) {
    std::fputs(capture::Usage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : capture::OutputFailedExitCode;
  }
  if (inv.version) {
    std::fputs("intro-capture " INTRO_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : capture::OutputFailedExitCode;
  }
  if (!inv.dumpDir.empty()) {
    if (!capture::DumpResources(inv.dumpDir, error)) {
      Complain("--dump-resources: " + error);
      return capture::UsageExitCode;
    }
    return 0;
  }

  // The files named for recordings are checked before anything is made, so
  // that a bad one leaves no trace of the others.
  if (!inv.gifPath.empty() && !capture::CheckWritable(inv.gifPath, error)) {
    Complain("--gif: " + error);
    return capture::UsageExitCode;
  }
  if (!inv.y4mPath.empty() && !inv.Y4mToStandardOutput() &&
      !capture::CheckWritable(inv.y4mPath, error)) {
    Complain("--y4m: " + error);
    return capture::UsageExitCode;
  }

  capture::Recorder recorder;
  std::unique_ptr<capture::FramesWriter> frames;
  if (!inv.outDir.empty()) {
    frames = capture::FramesWriter::Open(inv.outDir, inv.realtime, error);
    if (!frames) {
      Complain("--out: " + error);
      return capture::UsageExitCode;
    }
    recorder.Attach(*frames);
  }
  std::unique_ptr<capture::PngWriter> png;
  if (inv.png) {
    png = std::make_unique<capture::PngWriter>(inv.outDir, *inv.png, inv.scale,
                                               inv.aspect);
    recorder.Attach(*png);
  }
  std::unique_ptr<capture::GifWriter> gif;
  if (!inv.gifPath.empty()) {
    gif = capture::GifWriter::Open(inv.gifPath, inv.gifFrom, inv.gifTo,
                                   inv.gifFps, inv.scale, inv.aspect, error);
    if (!gif) {
      Complain("--gif: " + error);
      return capture::UsageExitCode;
    }
    recorder.Attach(*gif);
  }
  capture::Progress progress(inv.Records() && isatty(STDERR_FILENO) == 1);
  std::unique_ptr<capture::Y4mWriter> y4m;
  if (!inv.y4mPath.empty()) {
    y4m = capture::Y4mWriter::Open(inv.y4mPath, inv.scale, error);
    if (!y4m) {
      Complain("--y4m: " + error);
      return capture::UsageExitCode;
    }
    recorder.Attach(*y4m);
    // A reader that goes away shows as a failed write, which ends the run.
    signal(SIGPIPE, SIG_IGN);
    if (inv.Y4mToStandardOutput())
      recorder.SendOutputTo(STDERR_FILENO, [&progress] { progress.Clear(); });
  }
  if (png) progress.Count("PNG", [&png] { return png->Written(); });
  if (gif) progress.Count("GIF frames", [&gif] { return gif->Frames(); });
  if (y4m) progress.Count("y4m frames", [&y4m] { return y4m->Frames(); });
  recorder.Attach(progress);

  pc::ThreadWallClock wall;
  if (inv.realtime) inv.machine.pacedBy = &wall;
  const pc::Outcome outcome =
      pc::Run(inv.machine, recorder, [] { RunIntro(); });
  progress.Clear();

  if (!outcome.reason.empty()) Complain(outcome.reason);
  if (inv.reportKeys)
    Complain("keystrokes waiting: " + std::to_string(outcome.keysWaiting));
  int exitCode = outcome.exitCode;
  if (frames && !frames->Close(error)) {
    Complain("--out: " + error);
    exitCode = capture::OutputFailedExitCode;
  }
  if (png && !png->Complete() && !png->Failed()) {
    Complain("--png: the run ended before retrace " +
             std::to_string(inv.png->last) + "; " +
             std::to_string(png->Written()) + " pictures written");
  }
  if (gif) {
    error.clear();
    if (!gif->Close(error)) {
      if (!error.empty()) Complain("--gif: " + error);
      exitCode = capture::OutputFailedExitCode;
    } else if (gif->Frames() == 0) {
      Complain("--gif: the run ended before retrace " +
               std::to_string(inv.gifFrom) + "; no GIF written");
    } else if (inv.gifTo && gif->LastRetrace() < inv.gifTo) {
      Complain("--gif: the run ended at retrace " +
               std::to_string(*gif->LastRetrace()) + ", before --to " +
               std::to_string(*inv.gifTo));
    }
  }
  if (y4m) {
    error.clear();
    if (!y4m->Close(error)) {
      if (!error.empty()) Complain("--y4m: " + error);
      exitCode = capture::OutputFailedExitCode;
    }
  }
  return exitCode;
}
