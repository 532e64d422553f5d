#include "files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace files {

void HoldClosedOutputs() {
  for (int fd = 1; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      // A lower number was free as well (standard input closed too).
      dup2(held, fd);
      close(held);
    }
  }
}

std::string StandardOutputFailed(int error) {
  return std::string("writing standard output failed: ") + std::strerror(error);
}

}  // namespace files
