// The hand-over between the intro's thread and the display's.
#include "frontends/common/frame_mailbox.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/write_all.h"

namespace frontends {

FrameMailbox::FrameMailbox(std::function<void()> wake)
    : wake_(std::move(wake)) {}

void FrameMailbox::WriteOut(const char* bytes, size_t count) {
  if (files::WriteAll(STDOUT_FILENO, bytes, count)) return;
  const std::string why =
      std::string("writing standard output failed: ") + std::strerror(errno);
  std::lock_guard<std::mutex> lock(mutex_);
  if (outputError_.empty()) outputError_ = why;
}

void FrameMailbox::Output(const char* bytes, size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holdOutput_) {
      heldOutput_.append(bytes, count);
      return;
    }
  }
  WriteOut(bytes, count);
}

void FrameMailbox::PlanarMode(bool active) {
  std::unique_lock<std::mutex> lock(mutex_);
  planarWanted_ = active;
  wake_();
  if (!active) {
    displayGone_.wait(lock, [this] { return !displayOpen_; });
  }
}

void FrameMailbox::Retrace(const pc::RetraceSample& sample) {
  if (!wantFrames_.load()) return;
  // gathering_ changes only here, on this thread: it needs no lock to read.
  picture::Frame& frame = *gathering_;
  const size_t mine = static_cast<size_t>(&frame - frames_.get());
  picture::Gather({sample.vram, sample.start, sample.dac, sample.retrace,
                   sample.startMicros, sample.sameVram, sample.sameDac},
                  last_, stale_[mine], frame);
  for (size_t k = 0; k < 3; ++k) {
    if (k == mine) {
      stale_[k] = {};
    } else {
      stale_[k].Add(frame.changes.rows);
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    untaken_.Add(frame.changes);
    std::swap(gathering_, boxed_);
    fresh_ = true;
    ++posted_;
  }
  last_ = &frame;
  wake_();
}

void FrameMailbox::Finish(const pc::Outcome& outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    outcome_ = outcome;
  }
  wake_();
}

bool FrameMailbox::PlanarWanted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return planarWanted_;
}

void FrameMailbox::SetDisplayOpen(bool open) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    displayOpen_ = open;
  }
  if (!open) displayGone_.notify_all();
}

bool FrameMailbox::Take(const picture::Frame*& frame,
                        picture::Changes& changes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!fresh_) return false;
  std::swap(taken_, boxed_);
  fresh_ = false;
  frame = taken_;
  changes = untaken_;
  untaken_ = {};
  return true;
}

void FrameMailbox::WantFrames(bool wanted) {
  wantFrames_.store(wanted);
}

void FrameMailbox::HoldOutput(bool hold) {
  std::string release;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    holdOutput_ = hold;
    if (!hold) release.swap(heldOutput_);
  }
  if (!release.empty()) WriteOut(release.data(), release.size());
}

bool FrameMailbox::Finished(pc::Outcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_) outcome = outcome_;
  return finished_;
}

std::string FrameMailbox::OutputError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputError_;
}

uint64_t FrameMailbox::Posted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return posted_;
}

}  // namespace frontends
