/*
 * Ends a run through one of two triggers: the constructor arms at most one of them, and Stop,
 * where both lead, asks for the halt once.
 */
#include "capture/stop_policy.h"

namespace capture {

StopPolicy::StopPolicy(bool retraceLimit, bool recordingsWithEnd)
    : atKeyCheck_(!retraceLimit && !recordingsWithEnd),
      whenRecorded_(!retraceLimit && recordingsWithEnd) {}

void StopPolicy::NoKeystrokeWaiting(pc::KeyLook look, bool canCome) {
  if (atKeyCheck_ && look == pc::KeyLook::Check && !canCome)
    Stop(ToolStop::KeystrokeNeverComes);
}

void StopPolicy::Recorded(bool complete) {
  if (whenRecorded_ && complete && !pc::KeystrokeCanCome())
    Stop(ToolStop::RecordingsComplete);
}

void StopPolicy::Stop(ToolStop why) {
  // The first reason stands, and later calls ask for no second halt.
  if (stopped_ != ToolStop::None) return;
  stopped_ = why;
  pc::RequestHalt(pc::StoppedExitCode, "");
}

}  // namespace capture
