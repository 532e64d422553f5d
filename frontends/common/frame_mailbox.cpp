// The hand-over between the intro's thread and the display's.
#include "frontends/common/frame_mailbox.h"

#include "pc_picture/scanout.h"

namespace frontends {

FrameMailbox::FrameMailbox(std::function<void()> wake, HeldOutput& output)
    : wake_(std::move(wake)), output_(output) {}

void FrameMailbox::Output(const char* bytes, size_t count) {
  output_.Write(bytes, count);
}

void FrameMailbox::PlanarMode(bool active) {
  std::unique_lock<std::mutex> lock(mutex_);
  planarWanted_ = active;
  // Runs with mutex_ held, so a wake_ that called back into a locking method such as PlanarWanted
  // on this thread would deadlock.
  wake_();
  if (!active) {
    // Waiting releases mutex_, which lets SetDisplayOpen(false) in; with no display open it
    // returns at once.
    displayGone_.wait(lock, [this] { return !displayOpen_; });
  }
}

void FrameMailbox::Retrace(const pc::RetraceSample& sample) {
  if (!wantFrames_.load()) return;
  // gathering_ changes only here, on this thread: it needs no lock to read.
  const picture::Frame& frame =
      gatherer_.Gather(pc_picture::ScanoutOf(sample), *gathering_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Added up rather than replaced, because a newer post may displace a frame nobody took: after
    // three posts without a take, Take returns the third frame with the changes of all three.
    untaken_.Add(frame.changes);
    // The intro's thread gets back either a frame that was never taken or the one the display last
    // returned, never the one being read.
    std::swap(gathering_, boxed_);
    fresh_ = true;
    ++posted_;
  }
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
  // Only done when fresh_ is set; otherwise the swap would bring back an older frame.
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

bool FrameMailbox::Finished(pc::Outcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  // While the run goes on, the caller's `outcome` is left untouched.
  if (finished_) outcome = outcome_;
  return finished_;
}

uint64_t FrameMailbox::Posted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return posted_;
}

}  // namespace frontends
