/*
 * Names a picture by its retrace, lays it out enlarged by the aspect blocks and hands it to the
 * PNG writer, which fills `error` on failure.
 */
#include "frontends/common/screenshot.h"

#include <cstdio>

#include "picture/png.h"

namespace frontends {

std::string SaveScreenshot(const std::string& directory,
                           const picture::Frame& frame, std::string& error) {
  const picture::ImageLayout layout(
      picture::Width * picture::AspectBlockWidth,
      picture::Height * picture::AspectBlockHeight);
  // Room for 11 characters, up to 20 digits, 4 more and the terminator: 36.
  char name[40];
  std::snprintf(name, sizeof name, "morv-intro-%06llu.png",
                static_cast<unsigned long long>(frame.retrace));
  const std::string path = directory.empty() || directory == "."
                               ? std::string(name)
                               : directory + "/" + name;
  if (!picture::WritePicturePng(path, frame, layout, error)) return "";
  return path;
}

}  // namespace frontends
