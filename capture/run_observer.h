// What watches the machine for a capture run: the intro's standard output
// bytes go unchanged to the tool's standard output, and at each retrace the
// shown picture is gathered once into a frame that goes to every recording
// (frames.tsv, the PNGs, the GIF, the y4m stream) and then to the progress
// line; it closes the recordings when the run is over, and ends the run
// when one of them could not be written.
#pragma once

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/progress.h"
#include "capture/recordings/recording.h"
#include "capture/stop_policy.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace capture {

class RunObserver : public pc::Observer {
 public:
  // Takes `recording` for the run; returns it, to be looked at.
  // One that can give up a frame (see Recording::GaveUp) goes before the
  // others.
  Recording& Add(std::unique_ptr<Recording> recording) {
    const auto at =
        recording->CanGiveUp() ? recordings_.begin() : recordings_.end();
    return **recordings_.insert(at, std::move(recording));
  }
  // Shows `progress` after each retrace; not owned, it must outlive the
  // run.
  void ShowProgress(Progress& progress) { progress_ = &progress; }
  // Whether a recording added ends at a retrace of its own.
  bool AnyWithEnd() const;

  // Sends the intro's output to file descriptor `fd` instead of standard
  // output (standard error while standard output carries a recording),
  // calling `before` ahead of each write.
  void SendOutputTo(int fd, std::function<void()> before) {
    outputFd_ = fd;
    beforeOutput_ = std::move(before);
  }

  // Tells `policy` what it decides from: the looks for a keystroke, and
  // whether the recordings with an end are complete after each retrace.
  // Not owned; it must outlive the run.
  void StopBy(StopPolicy& policy) { policy_ = &policy; }

  // Writes the bytes to the output's file descriptor (1 unless sent
  // elsewhere) at once, unbuffered, so nothing is left behind when the
  // process ends. A failed write to standard output ends the run (exit
  // code 74), as a recording's does.
  void Output(const char* bytes, size_t count) override;
  void PlanarMode(bool active) override;
  void Retrace(const pc::RetraceSample& sample) override;
  void NoKeystrokeWaiting(pc::KeyLook look, bool canCome) override;

  // Ends the run at the start, should a signal come before it (see
  // interrupts.h); later ones are seen at every retrace.
  void EndIfInterrupted();

  // Closes every recording, in the order they take frames, and removes the
  // progress line.
  std::vector<Closing> Close();

  // Why the intro's output could not be written; empty when it could.
  const std::string& OutputError() const { return outputError_; }
  // Whether the planar mode was reached, and the retraces sampled in it.
  bool ReachedPlanarMode() const { return planar_; }
  uint64_t Retraces() const { return retraces_; }

 private:
  std::vector<std::unique_ptr<Recording>> recordings_;
  Progress* progress_ = nullptr;
  // Whether a write of a recording failed, which ended the run.
  bool writeFailed_ = false;
  // The one frame of the run, gathered in place at each retrace.
  picture::Gatherer gatherer_;
  int outputFd_ = STDOUT_FILENO;
  std::function<void()> beforeOutput_;
  std::string outputError_;
  StopPolicy* policy_ = nullptr;
  bool interruptPassed_ = false;
  bool planar_ = false;
  uint64_t retraces_ = 0;
};

}  // namespace capture
