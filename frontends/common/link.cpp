// The hand-over between the intro's thread and the main thread.
#include "frontends/common/link.h"

#include <unistd.h>

#include "files/write_all.h"

namespace player {

Link::Link(std::function<void()> wake) : wake_(std::move(wake)) {}

void Link::WriteOut(const char* bytes, size_t count) {
  // Nowhere to write: the bytes are lost, as with a closed pipe.
  files::WriteAll(STDOUT_FILENO, bytes, count);
}

void Link::Output(const char* bytes, size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is tested and the bytes appended under one lock, so a release cannot slip in
    // between and leave them stranded in the buffer.
    if (holdOutput_) {
      heldOutput_.append(bytes, count);
      return;
    }
  }
  WriteOut(bytes, count);
}

void Link::PlanarMode(bool active) {
  std::unique_lock<std::mutex> lock(mutex_);
  planarWanted_ = active;
  // The lock is held here and is not recursive, so the callback must not call back into this
  // object.
  wake_();
  if (!active) {
    // Waiting gives up the lock, which lets SetDisplayOpen(false) in; with no display open it
    // returns at once.
    displayGone_.wait(lock, [this] { return !displayOpen_; });
  }
}

void Link::Retrace(const pc::RetraceSample& sample) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!wantPictures_) return;
    // Gathering under the lock keeps TakePicture from copying a half-written frame.
    picture::Gather({sample.vram, sample.start, sample.dac, sample.retrace,
                     sample.startMicros},
                    gathered_ ? &latest_ : nullptr, {}, latest_);
    gathered_ = true;
    ++serial_;
  }
  wake_();
}

void Link::Finish(const pc::Outcome& outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    outcome_ = outcome;
  }
  wake_();
}

bool Link::PlanarWanted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return planarWanted_;
}

void Link::SetDisplayOpen(bool open) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    displayOpen_ = open;
  }
  if (!open) displayGone_.notify_all();
}

bool Link::TakePicture(uint64_t& serial, picture::Frame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A caller starting at 0 gets nothing until the first Retrace makes the number 1; one holding 3
  // when it stands at 6 gets just the newest frame.
  if (serial_ == serial) return false;
  frame = latest_;
  serial = serial_;
  return true;
}

void Link::WantPictures(bool wanted) {
  std::lock_guard<std::mutex> lock(mutex_);
  wantPictures_ = wanted;
}

void Link::HoldOutput(bool hold) {
  std::string release;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    holdOutput_ = hold;
    // The swap empties the buffer under the lock, so the write can run without blocking the other
    // thread.
    if (!hold) release.swap(heldOutput_);
  }
  if (!release.empty()) WriteOut(release.data(), release.size());
}

bool Link::Finished(pc::Outcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_) outcome = outcome_;
  return finished_;
}

uint64_t Link::Serial() {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

}  // namespace player
