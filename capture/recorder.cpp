/*
 * Passes the machine's callbacks on to the recordings, in the order they were added, and the
 * intro's bytes to a file descriptor. A retrace first looks for a signal, then feeds the
 * recordings, then tells the stop policy whether those with an end are done.
 */
#include "capture/recorder.h"

#include <cerrno>
#include <cstring>

#include "capture/interrupts.h"
#include "files/write_all.h"

namespace capture {

void Recorder::Output(const char* bytes, size_t count) {
  if (beforeOutput_) beforeOutput_();
  if (!files::WriteAll(outputFd_, bytes, count) && outputFd_ == STDOUT_FILENO &&
      outputError_.empty()) {
    outputError_ =
        std::string("writing standard output failed: ") + std::strerror(errno);
    EndRunForFailedWrite();
  }
}

void Recorder::PlanarMode(bool active) {
  if (active) planar_ = true;
  for (auto& recording : recordings_) recording->PlanarMode(active);
  EndIfInterrupted();
}

void Recorder::EndIfInterrupted() {
  const int signal = Interrupted();
  // interruptPassed_ keeps the halt from being requested again at the next retrace.
  if (signal == 0 || interruptPassed_) return;
  interruptPassed_ = true;
  pc::RequestHalt(SignalExitCodeBase + signal, "");
}

void Recorder::Retrace(const pc::RetraceSample& sample) {
  retraces_ = sample.retrace + 1;
  EndIfInterrupted();
  bool complete = true, anyEnd = false;
  for (auto& recording : recordings_) {
    recording->Retrace(sample);
    if (recording->HasEnd()) {
      anyEnd = true;
      complete = complete && recording->Complete();
    }
  }
  // complete starts out true, so anyEnd is needed to keep a run whose recordings have no end from
  // counting as finished.
  if (policy_ != nullptr) policy_->Recorded(anyEnd && complete);
}

void Recorder::NoKeystrokeWaiting(pc::KeyLook look, bool canCome) {
  if (policy_ != nullptr) policy_->NoKeystrokeWaiting(look, canCome);
}

std::vector<Closing> Recorder::Close() {
  std::vector<Closing> closings;
  for (auto& recording : recordings_) closings.push_back(recording->Close());
  return closings;
}

}  // namespace capture
