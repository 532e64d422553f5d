#include "capture/recorder.h"

#include <unistd.h>

#include <cerrno>

namespace capture {

void Recorder::Output(const char* bytes, size_t count) {
  if (beforeOutput_) beforeOutput_();
  while (count > 0) {
    const ssize_t written = ::write(outputFd_, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // standard output is gone; the run goes on regardless
    }
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

void Recorder::PlanarMode(bool active) {
  for (pc::Observer* sink : sinks_) sink->PlanarMode(active);
}

void Recorder::Retrace(const pc::RetraceSample& sample) {
  for (pc::Observer* sink : sinks_) sink->Retrace(sample);
}

}  // namespace capture
