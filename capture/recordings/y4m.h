// --y4m: a YUV4MPEG2 stream of every retrace of the planar mode, at the
// display's 70.086 frames a second (25,175,000 / 359,200) with the pixel
// aspect 5:6, in 4:2:0 (JPEG chroma siting) from the DAC's colours with
// BT.601's studio-range coefficients; ffmpeg and most players read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/recordings/recording.h"
#include "files/output_file.h"
#include "picture/picture.h"

namespace capture {

// The stream header, line end included: 320 x 200 times `scale`.
std::string Y4mHeader(unsigned scale);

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
                                         unsigned scale, std::string& error);

  void Retrace(const picture::Frame& frame) override;
  // Gives the stream its name; a stream whose write failed is removed.
  Closing Close() override;

  uint64_t Frames() const { return frames_; }

 private:
  explicit Y4mWriter(unsigned scale);

  files::OutputFile file_;
  picture::ImageLayout layout_;
  uint64_t frames_ = 0;
  // The colours of the frame the YUV table was made for, and the table.
  bool haveYuv_ = false;
  uint32_t yuvOf_[picture::DacEntries]{};
  Yuv yuv_[picture::DacEntries]{};
  std::vector<uint8_t> yuvFrame_;  // "FRAME\n", Y, Cb, Cr
};

}  // namespace capture
