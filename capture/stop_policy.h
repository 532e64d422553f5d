// When morv-intro-capture ends a run that no option can end, shared with the
// browser build's runner under node, which ends its runs the same way.
//
// The intro ends by itself once it reads a keystroke in the scroller; a run
// with no keystroke still to come would poll for one for ever. The machine
// reports every look for a keystroke that finds none, and whether one can
// still come; the policy here decides from that, and from the recordings,
// when such a run is over. A key read that nothing can answer is not the
// policy's to end: the machine cannot wait for ever, and ends that run
// itself (pc::Outcome::keystrokeNeverComes).
#pragma once

#include "platform/pc/machine.h"

namespace capture {

// Why the tool ended a run itself, if it did.
enum class ToolStop {
  None,
  // The program checked for a keystroke that can never come.
  KeystrokeNeverComes,
  // Every recording with an end was complete, and no keystroke could come.
  RecordingsComplete,
};

class StopPolicy {
 public:
  // A run with a retrace limit ends there, and needs nothing here. One with
  // recordings that have an end (a --png range, a GIF with --to) goes on
  // until they are complete, even past a look for a key that cannot come,
  // so that they are; any other ends at the first check for a keystroke
  // that can never come.
  StopPolicy(bool retraceLimit, bool recordingsWithEnd);

  // What an observer hears from the machine (pc::Observer's
  // NoKeystrokeWaiting); ends the run when the policy says so.
  void NoKeystrokeWaiting(pc::KeyLook look, bool canCome);
  // Once every recording has seen a retrace: whether all the recordings
  // that have an end are complete (false when there are none). Ends the run
  // when they are and no keystroke can come.
  void Recorded(bool complete);

  // Why the tool ended the run, once it is over.
  ToolStop Stopped() const { return stopped_; }

 private:
  // Ends the run with pc::StoppedExitCode, for `why`.
  void Stop(ToolStop why);

  bool atKeyCheck_;
  bool whenRecorded_;
  ToolStop stopped_ = ToolStop::None;
};

}  // namespace capture
