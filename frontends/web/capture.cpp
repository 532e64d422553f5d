// The browser build's virtual run, for node: the intro on the virtual
// clock with intro-capture's options, each retrace's picture and DAC handed
// to the runner (tests/web/capture.mjs), which writes frames.tsv as
// intro-capture does. A run that no option can end ends as intro-capture's
// does, by its StopPolicy: at the first look for a key that cannot come,
// with its line.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "capture/stop_line.h"
#include "capture/stop_policy.h"
#include "frontends/web/host.h"
#include "intro/intro.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace web {

namespace {

// The colour indexes of the shown picture, for the runner.
uint8_t pixels[picture::Pixels];

// Each retrace to the runner; the looks for a key to the policy; the
// retraces counted, and whether the planar mode came, for the line.
struct SampleObserver final : pc::Observer {
  explicit SampleObserver(capture::StopPolicy& stopBy) : policy(stopBy) {}
  void Output(const char* bytes, size_t count) override {
    web_output(bytes, count);
  }
  void PlanarMode(bool active) override { planar = planar || active; }
  void Retrace(const pc::RetraceSample& sample) override {
    pc::GatherPicture(sample.vram, sample.start, pixels);
    web_sample(static_cast<double>(sample.retrace), sample.start, pixels,
               sample.dac);
    ++retraces;
  }
  void NoKeystrokeWaiting(pc::KeyLook look, bool canCome) override {
    policy.NoKeystrokeWaiting(look, canCome);
  }
  capture::StopPolicy& policy;
  uint64_t retraces = 0;
  bool planar = false;
};

std::string stopLine;

}  // namespace

}  // namespace web

extern "C" {

// Runs the intro on the virtual clock with intro-capture's options (cpu 0
// 8086, 1 286, 2 386; display 0 colour, 1 mono, 2 none; keys as pairs of
// retrace and code); -1 for an option not given leaves pc::Options's
// default. Each retrace goes to web_sample. Without a retrace limit, the run
// ends at the first look for a key that cannot come. Returns the exit code;
// WebStopLine says why the run was stopped, if it was, as intro-capture
// says it.
EMSCRIPTEN_KEEPALIVE int WebCapture(int cpu, int display, int heap,
                                    double maxRetraces,
                                    const uint8_t* typeAhead, int typed,
                                    const double* keys, int keyCount) {
  pc::Options options;
  if (cpu >= 0) options.processorClass = static_cast<uint8_t>(cpu);
  if (display >= 0) options.display = static_cast<pc::Display>(display);
  if (heap >= 0) options.heapBytes = static_cast<uint32_t>(heap);
  if (maxRetraces >= 0)
    options.maxRetraces = static_cast<uint64_t>(maxRetraces);
  options.typeAhead.assign(typeAhead, typeAhead + typed);
  for (int i = 0; i < keyCount; ++i) {
    options.keys.push_back({static_cast<uint64_t>(keys[2 * i]),
                            static_cast<uint8_t>(keys[2 * i + 1])});
  }
  // No recordings here: without a retrace limit, the run ends at the first
  // look for a key that cannot come.
  capture::StopPolicy policy(options.maxRetraces.has_value(), false);
  web::SampleObserver observer(policy);
  const pc::Outcome outcome = pc::Run(options, observer, [] { RunIntro(); });
  web::stopLine = capture::StopLine(outcome, observer.retraces, observer.planar,
                                    policy.Stopped());
  return outcome.exitCode;
}

EMSCRIPTEN_KEEPALIVE const char* WebStopLine() {
  return web::stopLine.c_str();
}

}  // extern "C"
