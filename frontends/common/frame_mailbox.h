// What passes between the intro's thread and the display's (the main
// thread): the newest complete frame, the planar mode's beginning and end,
// the run's outcome, and the intro's output on its way to a HeldOutput.
// The frames are three buffers of one picture::Gatherer that change hands
// by swaps, never copied: the intro's thread gathers each retrace into its
// own and posts it by a swap with the one in the box; the display takes
// the newest by a swap with the one it held. So the display reads a frame that
// nobody writes while it holds it, and the intro's thread never waits for a
// drawing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "frontends/common/held_output.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace frontends {

class FrameMailbox final : public pc::Observer {
 public:
  // `wake` is called on the intro's thread whenever there is something new
  // for the display's thread; it must be cheap and thread-safe. The intro's
  // output goes to `output`, which must outlive the mailbox.
  FrameMailbox(std::function<void()> wake, HeldOutput& output);

  // ---- the intro's thread (pc::Observer)
  void Output(const char* bytes, size_t count) override;
  void PlanarMode(bool active) override;
  // Gathers the shown picture into the intro's own buffer and posts it.
  void Retrace(const pc::RetraceSample& sample) override;
  // The run is over with this outcome.
  void Finish(const pc::Outcome& outcome);

  // ---- the display's thread
  // Whether the intro is in the planar mode, so that the display should be
  // open.
  bool PlanarWanted();
  // The display is open, or about to be (true), or gone (false). The intro's
  // thread waits in PlanarMode(false) until the display is gone, so that its
  // closing text comes after it.
  void SetDisplayOpen(bool open);
  // Takes the newest frame when one has been posted since the last take:
  // `frame` then points at it, and stays the display's to read until the
  // next take that returns true (the frame held before goes back into the
  // box). `changes` says what differs from the frame taken before (all of
  // it at the first). Returns whether it took one.
  bool Take(const picture::Frame*& frame, picture::Changes& changes);
  // Frames are wanted (a display shows them) or not (none is open, or it
  // is minimised): while not, Retrace gathers nothing.
  void WantFrames(bool wanted);
  // Output bytes are held back (true) while the terminal shows the picture,
  // and written when released (false); see HeldOutput.
  void HoldOutput(bool hold) { output_.Hold(hold); }
  // Whether the run has ended, and its outcome.
  bool Finished(pc::Outcome& outcome);
  // Frames posted so far.
  uint64_t Posted();

 private:
  std::function<void()> wake_;
  HeldOutput& output_;
  std::mutex mutex_;
  std::condition_variable displayGone_;
  bool planarWanted_ = false;
  bool displayOpen_ = false;
  // Read by every Retrace before it gathers: atomic, so that the hand-over
  // itself is the only time the intro's thread takes the lock.
  std::atomic<bool> wantFrames_{true};
  bool finished_ = false;
  pc::Outcome outcome_{0, ""};
  uint64_t posted_ = 0;

  // The three buffers, and whose each is: the intro's thread writes only
  // gathering_, the display reads only taken_, and boxed_ waits between
  // them. Each pointer changes only under mutex_. The gatherer keeps the
  // frame posted last, which no one writes until a newer one is posted.
  picture::Gatherer gatherer_{3};
  picture::Frame* gathering_ = &gatherer_.Buffer(0);
  picture::Frame* boxed_ = &gatherer_.Buffer(1);
  picture::Frame* taken_ = &gatherer_.Buffer(2);
  // Whether boxed_ holds a frame posted since the last take.
  bool fresh_ = false;
  // What changed since the frame taken last, over every frame posted since.
  picture::Changes untaken_;
};

}  // namespace frontends
