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
#include <string_view>
#include <vector>

#include "capture/recordings/recording.h"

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

// --y4m-fps: the rates of displays in use, and more.
constexpr unsigned MaxY4mFps = 1000;

// The declaration of the y4m stream (see recording.h).
struct Y4mStream : KindDeclaration {
  static constexpr OptionDeclaration Options[] = {
      {"--y4m", Value::File, "FILE",
       "a YUV4MPEG2 stream of every retrace at 70.086 frames a second, "
       "pixel aspect 5:6"},
      {"--y4m-fps", Value::Number, "N",
       "the stream at N frames a second instead, 1 to 1000: each frame the "
       "newest picture complete at its time (k / N seconds after retrace "
       "0), as a display at N Hz shows it",
       "--y4m", 1, MaxY4mFps},
  };
  static constexpr bool Sized = true;
  static constexpr std::string_view Counted = "y4m frames";
  static std::unique_ptr<Recording> Open(const OptionValues& values,
                                         const RunSettings& run,
                                         std::string& error);
};

}  // namespace capture
