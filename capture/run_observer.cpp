#include "capture/run_observer.h"

#include <cerrno>
#include <cstring>

#include "capture/interrupts.h"
#include "files/write_all.h"
#include "process/exit_codes.h"

namespace capture {

void RunObserver::Output(const char* bytes, size_t count) {
  if (beforeOutput_) beforeOutput_();
  if (!files::WriteAll(outputFd_, bytes, count) && outputFd_ == STDOUT_FILENO &&
      outputError_.empty()) {
    outputError_ =
        std::string("writing standard output failed: ") + std::strerror(errno);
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
  // A retrace that ends after the signal is not recorded: the run ends at
  // the one before.
  EndIfInterrupted();
  if (Interrupted() != 0) return;
  if (takesFrames_) {
    picture::Gather({sample.vram, sample.start, sample.dac, sample.retrace,
                     sample.startMicros, sample.sameVram, sample.sameDac},
                    gathered_ ? frame_.get() : nullptr, {}, *frame_);
    gathered_ = true;
  }
  bool complete = true, anyEnd = false;
  for (auto& recording : recordings_) {
    if (takesFrames_) recording->Retrace(*frame_);
    // A picture given up for a signal (the first recording) leaves this
    // retrace to none of the others.
    if (recording->GaveUp()) return;
    if (recording->HasEnd()) {
      anyEnd = true;
      complete = complete && recording->Complete();
    }
  }
  retraces_ = sample.retrace + 1;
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
