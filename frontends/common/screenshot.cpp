#include "frontends/common/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "picture/png.h"

namespace frontends {

std::string SaveScreenshot(const std::string& directory,
                           const picture::Frame& frame, std::string& error) {
  const picture::ImageLayout layout(
      picture::Width * picture::AspectBlockWidth,
      picture::Height * picture::AspectBlockHeight);
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "intro-%03d.png", n);
    const std::string path = directory.empty() || directory == "."
                                 ? std::string(name)
                                 : directory + "/" + name;
    // Claim the name first, so that two shots never share a file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = path + ": " + std::strerror(errno);
      return "";
    }
    close(fd);
    if (!picture::WritePicturePng(path, frame, layout, error)) {
      unlink(path.c_str());
      return "";
    }
    return path;
  }
  error = "no free name intro-NNN.png left in " + directory;
  return "";
}

}  // namespace frontends
