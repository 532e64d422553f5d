#include "files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace files {

bool WriteAll(int fd, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = ::write(fd, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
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
