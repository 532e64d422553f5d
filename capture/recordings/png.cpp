#include "capture/recordings/png.h"

#include <cstdio>
#include <filesystem>

#include "capture/interrupts.h"
#include "picture/png.h"

namespace capture {

int PngWidth(unsigned scale, bool aspect) {
  return picture::Width * static_cast<int>(scale) *
         (aspect ? picture::AspectBlockWidth : 1);
}

int PngHeight(unsigned scale, bool aspect) {
  return picture::Height * static_cast<int>(scale) *
         (aspect ? picture::AspectBlockHeight : 1);
}

std::string PngFileName(uint64_t retrace) {
  char name[40];
  std::snprintf(name, sizeof name, "retrace-%06llu.png",
                static_cast<unsigned long long>(retrace));
  return name;
}

PngWriter::PngWriter(std::string dir, RetraceRange range, unsigned scale,
                     bool aspect)
    : dir_(std::move(dir)),
      range_(range),
      layout_(PngWidth(scale, aspect), PngHeight(scale, aspect)) {}

void PngWriter::Retrace(const picture::Frame& frame) {
  if (!error_.empty() || frame.retrace < range_.first ||
      frame.retrace > range_.last)
    return;
  const std::string path =
      (std::filesystem::path(dir_) / PngFileName(frame.retrace)).string();
  // A signal to stop gives up the picture being written: it is removed,
  // and the run ends at the retrace before.
  if (!picture::WritePicturePng(path, frame, layout_, error_,
                                [] { return Interrupted() != 0; })) {
    if (Interrupted() != 0) {
      error_.clear();
      gaveUp_ = true;
      return;
    }
    if (error_.empty()) error_ = "writing \"" + path + "\" failed";
    EndRunForFailedWrite();
    return;
  }
  ++written_;
  if (frame.retrace == range_.last) complete_ = true;
}

Closing PngWriter::Close() {
  if (!error_.empty()) return {"--png: " + error_, true};
  if (complete_) return {};
  return {"--png: the run ended before retrace " + std::to_string(range_.last) +
              "; " + std::to_string(written_) + " pictures written",
          false};
}

}  // namespace capture
