// --y4m: a YUV4MPEG2 stream of the planar mode in 4:2:0 (JPEG chroma
// siting) from the DAC's colours with BT.601's studio-range coefficients;
// ffmpeg and most players read it.
//
// Without --y4m-fps it holds every retrace, at the display's 70.086 frames
// a second (25,175,000 / 359,200). With --y4m-fps N it holds, for each
// moment k / N seconds after retrace 0 begins, the newest picture complete
// by then, as a display refreshing at N Hz would show it: a retrace's
// picture is complete when that retrace ends (1,600 dot clocks after it
// begins, when the display samples it), so a moment that falls within a
// retrace still shows the picture before it. Moment 0, before any picture
// is complete, shows retrace 0's. The stream covers the run's retraces:
// the moments before the retrace after the last one would begin.
//
// The pixels are 5:6 (320 x 200 times --scale), or with --aspect square at
// 4:3 (320 x 240 times --scale, the rows repeated nearest, 6 for 5).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/recordings/recording.h"
#include "files/output_file.h"
#include "picture/picture.h"

namespace capture {

// The stream's shape: --scale, --aspect and --y4m-fps (0 for every
// retrace).
struct Y4mFormat {
  unsigned scale = 1;
  bool aspect = false;
  unsigned fps = 0;
};

int Y4mWidth(const Y4mFormat& format);
int Y4mHeight(const Y4mFormat& format);
// The stream header, line end included.
std::string Y4mHeader(const Y4mFormat& format);

// One colour in BT.601 studio range: Y 16 to 235, Cb and Cr 16 to 240.
struct Yuv {
  uint8_t y, cb, cr;
};
Yuv ToYuv(uint8_t r, uint8_t g, uint8_t b);

class Y4mWriter : public Recording {
 public:
  // Opens `path` ("-": standard output) and writes the header; null with a
  // message in `error`, and the reason in errno, when it cannot be written.
  static std::unique_ptr<Y4mWriter> Open(const std::string& path,
                                         const Y4mFormat& format,
                                         std::string& error);

  void Retrace(const picture::Frame& frame) override;
  // Gives the stream its name; a stream whose write failed is removed.
  Closing Close() override;

  uint64_t Frames() const { return frames_; }

 private:
  explicit Y4mWriter(const Y4mFormat& format);
  // Writes the stream's frames due before `end` (a moment times fps, in dot
  // clocks) with the picture in yuvFrame_; false when a write failed.
  bool WriteDue(uint64_t end);
  // Makes yuvFrame_ the picture of `frame`, which follows the frame it
  // holds (frame.changes); once for each frame.
  void Convert(const picture::Frame& frame);

  files::OutputFile file_;
  Y4mFormat format_;
  picture::ImageLayout layout_;
  uint64_t frames_ = 0;
  // The YUV colours of the DAC of the picture in yuvFrame_.
  Yuv yuv_[picture::DacEntries]{};
  std::vector<uint8_t> yuvFrame_;  // "FRAME\n", Y, Cb, Cr
};

}  // namespace capture
