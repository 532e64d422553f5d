// --png: the shown picture of each retrace in a range as a lossless 8-bit
// PNG whose palette is the DAC.
#pragma once

#include <cstdint>
#include <string>

#include "capture/options.h"
#include "capture/recordings/recording.h"
#include "picture/picture.h"

namespace capture {

// The width and height of the PNGs: 320 x 200 times `scale`, or with
// `aspect` 1,600 x 1,200 times `scale` (each picture pixel 5 x 6, square
// pixels at 4:3). Every PNG carries the pixel aspect that shows it at 4:3.
int PngWidth(unsigned scale, bool aspect);
int PngHeight(unsigned scale, bool aspect);

// The file name of retrace `retrace`'s picture: retrace-NNNNNN.png.
std::string PngFileName(uint64_t retrace);

// Writes DIR/retrace-NNNNNN.png for each retrace of the range as it comes,
// each whole or not at all. A picture that cannot be written ends the run
// (exit code 74); the pictures before it stay. A signal gives up the
// picture being written (a large one takes seconds) and removes it.
class PngWriter : public Recording {
 public:
  PngWriter(std::string dir, RetraceRange range, unsigned scale, bool aspect);

  void Retrace(const picture::Frame& frame) override;
  bool HasEnd() const override { return true; }
  bool Complete() const override { return complete_; }
  bool GaveUp() const override { return gaveUp_; }
  Closing Close() override;

  uint64_t Written() const { return written_; }

 private:
  std::string dir_;
  RetraceRange range_;
  picture::ImageLayout layout_;
  std::string error_;  // why a picture could not be written
  bool complete_ = false;
  bool gaveUp_ = false;  // the last picture, for a signal
  uint64_t written_ = 0;
};

}  // namespace capture
