// intro-capture: the intro on the emulated PC's virtual clock, for tests,
// checks and recordings.
#include <cstdio>
#include <memory>
#include <string>

#include "capture/frames.h"
#include "capture/options.h"
#include "capture/recorder.h"
#include "capture/resources.h"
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

  capture::Recorder recorder;
  std::unique_ptr<capture::FramesWriter> frames;
  if (!inv.outDir.empty()) {
    frames =
        capture::FramesWriter::Open(inv.outDir, inv.machine.realtime, error);
    if (!frames) {
      Complain("--out: " + error);
      return capture::UsageExitCode;
    }
    recorder.Attach(*frames);
  }

  const pc::Outcome outcome =
      pc::Run(inv.machine, recorder, [] { RunIntro(); });

  if (!outcome.reason.empty()) Complain(outcome.reason);
  if (frames && !frames->Close(error)) {
    Complain("--out: " + error);
    return capture::OutputFailedExitCode;
  }
  return outcome.exitCode;
}
