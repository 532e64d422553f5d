// The browser build's virtual run, for node: morv-intro-capture on the virtual
// clock, its command line read by morv-intro-capture's own parser and each
// retrace's line of frames.tsv made by its own code (capture_kinds). The
// runner (tools/web/capture.mjs) only carries the bytes to the file,
// standard output and standard error, and the exit code. A run that no
// option can end ends as morv-intro-capture's does, by its StopPolicy: at the
// first look for a key that cannot come, with its line.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/node/host.h"
#include "capture/options.h"
#include "capture/recordings/kinds.h"
#include "capture/stop_line.h"
#include "capture/stop_policy.h"
#include "intro/intro.h"
#include "pc_picture/scanout.h"
#include "platform/pc/machine.h"
#include "process/command_line.h"
#include "process/exit_codes.h"

namespace capture::node {

namespace {

// One line of the tool's own on standard error, as morv-intro-capture writes
// it.
void Complain(const std::string& text) {
  const std::string line =
      command_line::Join({"morv-intro-capture: ", text, "\n"});
  web_error(line.data(), line.size());
}

// The first option given that the runner does not carry out (the
// recordings whose kinds it has not, the paced clock, the tool's
// requests), or null.
std::string_view NotInTheRunner(const capture::Invocation& inv) {
  if (inv.help) return "--help";
  if (inv.version) return "--version";
  if (!inv.dumpDir.empty()) return "--dump-resources";
  if (inv.realtime) return "--realtime";
  std::string_view refused;
  capture::Kinds::ForEach([&]<class K>() {
    if (refused.empty() && !K::InRunner && Wanted<K>(inv.recordings))
      refused = K::Options[0].name;
  });
  return refused;
}

// frames.tsv goes to the runner in pieces of about this many bytes.
constexpr size_t FramesPiece = 1 << 16;

// Each retrace's line of frames.tsv, when the run writes it; the looks for
// a key to the policy; the retraces counted and whether the planar mode
// came, for the stop line.
struct SampleObserver final : pc::Observer {
  SampleObserver(bool writing, capture::StopPolicy& stopBy)
      : writing(writing), policy(stopBy) {
    if (writing) frames = lines.Header();
  }
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void PlanarMode(bool active) override { planar = planar || active; }
  void Retrace(const pc::RetraceSample& sample) override {
    ++retraces;
    if (!writing) return;
    char line[capture::FrameLineBytes];
    frames.append(line,
                  lines.FormatWithEnd(
                      gatherer.Gather(pc_picture::ScanoutOf(sample)), line));
    if (frames.size() >= FramesPiece) Flush();
  }
  void NoKeystrokeWaiting(pc::KeyLook look, bool canCome) override {
    policy.NoKeystrokeWaiting(look, canCome);
  }
  // Hands what is gathered to the runner; a write that fails ends the run.
  void Flush() {
    if (!writing || frames.empty()) return;
    if (web_write_frames(frames.data(), frames.size()) != 0 && !failed) {
      failed = true;
      pc::RequestHalt(exit_code::OutputFailed, "");
    }
    frames.clear();
  }

  bool writing;
  capture::StopPolicy& policy;
  // The frame of each retrace, gathered in place.
  picture::Gatherer gatherer;
  capture::FrameLines lines{false};
  std::string frames;  // not yet handed to the runner
  bool failed = false;
  uint64_t retraces = 0;
  bool planar = false;
};

}  // namespace

}  // namespace capture::node

namespace node = capture::node;

extern "C" {

// Runs morv-intro-capture's command line `argv` (argv[0] its name) on the
// virtual clock, as morv-intro-capture does with the options for a run and
// --out; standard output, standard error and frames.tsv go to the runner.
// Returns the exit code.
EMSCRIPTEN_KEEPALIVE int WebCapture(int argc, const char* const* argv) {
  capture::Invocation inv;
  std::string error;
  if (!capture::ParseOptions(argc, argv, inv, error)) {
    node::Complain(error);
    return exit_code::Usage;
  }
  for (const std::string& note : inv.notes) node::Complain(note);
  if (const std::string_view option = node::NotInTheRunner(inv);
      !option.empty()) {
    node::Complain(
        command_line::Join({option, ": not in the browser build's runner"}));
    return exit_code::Usage;
  }
  const std::string& outDir = inv.recordings.Text("--out");
  const bool writing = !outDir.empty();
  if (writing) {
    const std::string path =
        command_line::Join({outDir, "/", capture::FramesFileName});
    if (const int failed = web_open_frames(path.c_str())) {
      node::Complain(
          command_line::Join({"--out: cannot write \"", path, "\""}));
      return exit_code::ForFailedOpen(failed == 2 ? ENOSPC : EACCES);
    }
  }
  // No recordings here but frames.tsv: a run that no option can end ends at
  // the first look for a key that cannot come.
  capture::StopPolicy policy(inv.machine.maxRetraces.has_value(), false);
  node::SampleObserver observer(writing, policy);
  const pc::Outcome outcome =
      pc::Run(inv.machine, observer, [] { RunIntro(); });
  observer.Flush();
  const std::string line = capture::StopLine(outcome, observer.retraces,
                                             observer.planar, policy.Stopped());
  if (!line.empty()) node::Complain(line);
  if (inv.reportKeys) {
    node::Complain("keystrokes waiting: " +
                   std::to_string(outcome.keysWaiting));
  }
  if (observer.failed) {
    node::Complain("--out: writing frames.tsv failed");
    return exit_code::OutputFailed;
  }
  return outcome.exitCode;
}

}  // extern "C"
