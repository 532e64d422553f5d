/*
 * Loops over write() until the whole buffer is out, with one process-wide callback, held in an
 * atomic, deciding whether an interrupted call is tried again.
 */
#include "files/write_all.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace files {
namespace {

std::atomic<bool (*)()> giveUpWhen{nullptr};

}  // namespace

void GiveUpInterruptedWhen(bool (*giveUp)()) {
  giveUpWhen.store(giveUp);
}

bool GivingUp() {
  bool (*giveUp)() = giveUpWhen.load();
  return giveUp != nullptr && giveUp();
}

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = ::write(fd, next, count);
    if (written < 0) {
      if (errno == EINTR && !GivingUp()) continue;
      return false;
    }
    // A return of 0 sets no errno, and trying again could loop for ever.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    next += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace files
