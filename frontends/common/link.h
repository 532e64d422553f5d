// What passes between the intro's thread and the main thread: the newest
// complete picture, the planar mode's beginning and end, the run's outcome.
// The intro's thread only gathers and signals here; the main thread owns the
// display (window or terminal) and everything it does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace player {

class Link final : public pc::Observer {
 public:
  // `wake` is called on the intro's thread whenever there is something new
  // for the main thread; it must be cheap and thread-safe.
  explicit Link(std::function<void()> wake);

  // ---- the intro's thread (pc::Observer)
  void Output(const char* bytes, size_t count) override;
  void PlanarMode(bool active) override;
  void Retrace(const pc::RetraceSample& sample) override;
  // The run is over with this outcome.
  void Finish(const pc::Outcome& outcome);

  // ---- the main thread
  // Whether the intro is in the planar mode, so that the display should be
  // open.
  bool PlanarWanted();
  // The display is open, or about to be (true), or gone (false). The intro's
  // thread waits in PlanarMode(false) until the display is gone, so that its
  // closing text comes after it.
  void SetDisplayOpen(bool open);
  // Copies the newest frame into `frame` when it is newer than `serial`,
  // which is then updated. Returns whether it copied.
  bool TakePicture(uint64_t& serial, picture::Frame& frame);
  // Pictures are wanted (a display shows them) or not (none is open, or it
  // is minimised): while not, Retrace copies nothing.
  void WantPictures(bool wanted);
  // Output bytes are held back (true) while the terminal shows the picture,
  // and written when released (false).
  void HoldOutput(bool hold);
  // Whether the run has ended, and its outcome.
  bool Finished(pc::Outcome& outcome);
  // Pictures handed over so far.
  uint64_t Serial();

 private:
  void WriteOut(const char* bytes, size_t count);

  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable displayGone_;
  bool planarWanted_ = false;
  bool displayOpen_ = false;
  bool wantPictures_ = true;
  bool holdOutput_ = false;
  std::string heldOutput_;
  bool finished_ = false;
  pc::Outcome outcome_{0, ""};
  uint64_t serial_ = 0;
  // The newest frame, gathered in place at each retrace; whether it holds
  // one.
  picture::Frame latest_;
  bool gathered_ = false;
};

}  // namespace player
