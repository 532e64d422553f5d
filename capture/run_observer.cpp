#include "capture/run_observer.h"

#include <cerrno>

#include "capture/interrupts.h"
#include "files/standard_streams.h"
#include "files/write_all.h"
#include "pc_picture/scanout.h"
#include "process/exit_codes.h"

namespace capture {

void RunObserver::Output(const char* bytes, size_t count) {
  if (beforeOutput_) beforeOutput_();
  if (!files::WriteAll(outputFd_, bytes, count) && outputFd_ == STDOUT_FILENO &&
      outputError_.empty()) {
    outputError_ = files::StandardOutputFailed(errno);
    EndRunForFailedWrite();
  }
}

void RunObserver::PlanarMode(bool active) {
  if (active) planar_ = true;
  for (auto& recording : recordings_) recording->PlanarMode(active);
  EndIfInterrupted();
}

void RunObserver::EndIfInterrupted() {
  const int signal = Interrupted();
  if (signal == 0 || interruptPassed_) return;
  interruptPassed_ = true;
  pc::RequestHalt(exit_code::ForSignal(signal), "");
}

void RunObserver::Retrace(const pc::RetraceSample& sample) {
  retraces_ = sample.retrace + 1;
  EndIfInterrupted();
  if (takesFrames_) {
    gatherer_.Gather(pc_picture::ScanoutOf(sample));
  }
  bool complete = true, anyEnd = false;
  for (auto& recording : recordings_) {
    if (takesFrames_) recording->Retrace(gatherer_.Buffer(0));
    if (recording->HasEnd()) {
      anyEnd = true;
      complete = complete && recording->Complete();
    }
  }
  if (policy_ != nullptr) policy_->Recorded(anyEnd && complete);
}

void RunObserver::NoKeystrokeWaiting(pc::KeyLook look, bool canCome) {
  if (policy_ != nullptr) policy_->NoKeystrokeWaiting(look, canCome);
}

std::vector<Closing> RunObserver::Close() {
  std::vector<Closing> closings;
  for (auto& recording : recordings_) closings.push_back(recording->Close());
  return closings;
}

}  // namespace capture
