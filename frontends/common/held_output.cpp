/*
 * Sends bytes on or gathers them in held_, as decided under the mutex; WriteOut runs after the
 * lock is let go, since it takes the same mutex to record a failure.
 */
#include "frontends/common/held_output.h"

#include <cerrno>

#include "files/standard_streams.h"
#include "files/write_all.h"

namespace frontends {

void HeldOutput::WriteOut(const char* bytes, size_t count) {
  if (files::WriteAll(fd_, bytes, count)) return;
  // Reads errno before locking, which might change it.
  const std::string why = files::StandardOutputFailed(errno);
  std::lock_guard<std::mutex> lock(mutex_);
  if (error_.empty()) error_ = why;
}

void HeldOutput::Write(const char* bytes, size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hold_) {
      held_.append(bytes, count);
      return;
    }
  }
  WriteOut(bytes, count);
}

void HeldOutput::Hold(bool hold) {
  std::string release;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = hold;
    // Leaves held_ empty, so a second release writes nothing twice.
    if (!hold) release.swap(held_);
  }
  if (!release.empty()) WriteOut(release.data(), release.size());
}

std::string HeldOutput::Error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

}  // namespace frontends
