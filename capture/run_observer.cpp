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
    pc::RequestHalt(exit_code::OutputFailed, "");
  }
}

void RunObserver::PlanarMode(bool active) {
  if (active) planar_ = true;
  for (auto& recording : recordings_) recording->PlanarMode(active);
  if (progress_ != nullptr) progress_->PlanarMode(active);
  EndIfInterrupted();
}

void RunObserver::EndIfInterrupted() {
  const int signal = Interrupted();
  // The flag limits a signal to one halt request, although this is polled at each retrace and mode
  // change.
  if (signal == 0 || interruptPassed_) return;
  interruptPassed_ = true;
  pc::RequestHalt(exit_code::ForSignal(signal), "");
}

void RunObserver::Retrace(const pc::RetraceSample& sample) {
  // A retrace that ends after the signal is not recorded: the run ends at
  // the one before.
  EndIfInterrupted();
  if (Interrupted() != 0) return;
  // While nothing takes frames, none is gathered.
  const bool progressing = progress_ != nullptr && progress_->Enabled();
  bool complete = true, anyEnd = false;
  if (!recordings_.empty() || progressing) {
    const picture::Frame& frame =
        gatherer_.Gather(pc_picture::ScanoutOf(sample));
    for (auto& recording : recordings_) {
      const bool written = recording->Retrace(frame);
      // A picture given up for a signal (those that can give up come
      // first) leaves this retrace to none of the others.
      if (recording->GaveUp()) return;
      if (!written && !writeFailed_) {
        // The recording's Close says which file and why.
        writeFailed_ = true;
        pc::RequestHalt(exit_code::OutputFailed, "");
      }
      if (recording->HasEnd()) {
        anyEnd = true;
        complete = complete && recording->Complete();
      }
    }
    if (progressing) progress_->Retrace(frame);
  }
  retraces_ = sample.retrace + 1;
  if (policy_ != nullptr) policy_->Recorded(anyEnd && complete);
}

void RunObserver::NoKeystrokeWaiting(pc::KeyLook look, bool canCome) {
  if (policy_ != nullptr) policy_->NoKeystrokeWaiting(look, canCome);
}

bool RunObserver::AnyWithEnd() const {
  for (const auto& recording : recordings_) {
    if (recording->HasEnd()) return true;
  }
  return false;
}

std::vector<Closing> RunObserver::Close() {
  std::vector<Closing> closings;
  for (auto& recording : recordings_) closings.push_back(recording->Close());
  if (progress_ != nullptr) progress_->Clear();
  return closings;
}

}  // namespace capture
