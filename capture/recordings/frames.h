// frames.tsv's lines: one per retrace of the planar mode with the start
// address and CRC-32s of the shown picture and of the DAC. Pure code, for
// morv-intro-capture's writer (frames_writer.h) and the browser build's runner
// alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/recordings/crc32.h"
#include "picture/picture.h"

namespace capture {

constexpr const char* FramesFileName = "frames.tsv";

// The header line, without its line end; --realtime adds the `us` column.
inline std::string FramesHeader(bool realtime) {
  return realtime ? "retrace\tstart\tpixels\tdac\tus"
                  : "retrace\tstart\tpixels\tdac";
}

// The longest line of frames.tsv, its line end included.
constexpr size_t FrameLineBytes = 96;

// Picture CRCs that cost only what changed. A picture is cut into bands of
// 10 rows and the CRC of each band is kept; a frame's changed rows have
// their bands' CRCs computed again, and the picture's CRC is put together
// from the bands' (the CRC of bands 0 to 19 is the exclusive or of each
// band's CRC shifted past the bands that follow it, and each band's shifted
// CRC is kept too). The scroller redraws lines 135 to 190, so one of its
// pictures costs the CRC of those 6 bands, and a picture that did not
// change costs nothing. It must see every frame of one gathering, in
// order: each frame's changes are counted from the one before, and the
// first one's are everything.
class PictureCrcCache {
 public:
  PictureCrcCache();
  uint32_t Crc(const picture::Frame& frame);

 private:
  // Bands of 5 rows: the scroller's band (rows 135 to 194) is 12 of them
  // exactly, so none of its frames takes the CRC of a row it did not change.
  static constexpr int BandRows = 5;
  static constexpr int Bands = picture::Height / BandRows;
  static constexpr int BandBytes = picture::Width * BandRows;
  // Shifting a CRC past some bytes is linear over the CRC's bits: the
  // shift past the bands after band k, as the exclusive or of what it makes
  // of each nibble's value, in eight tables of 16 (a few loads where
  // Crc32Combine takes a loop over the bits).
  struct Shift {
    uint32_t nibbles[8][16];
    uint32_t operator()(uint32_t crc) const;
  };
  Shift shiftPast_[Bands];
  uint32_t shifted_[Bands]{};  // each band's CRC, shifted
  uint32_t crc_ = 0;           // the exclusive or of shifted_
};

// The lines of frames.tsv, one for each frame, without their line ends;
// like the cache, it must see every frame of one gathering in order.
class FrameLines {
 public:
  explicit FrameLines(bool realtime) : realtime_(realtime) {}
  // Into `line` (FrameLineBytes); returns its length.
  size_t Format(const picture::Frame& frame, char* line);
  // The same with its line end.
  size_t FormatWithEnd(const picture::Frame& frame, char* line) {
    const size_t length = Format(frame, line);
    line[length] = '\n';
    return length + 1;
  }
  std::string Line(const picture::Frame& frame) {
    char line[FrameLineBytes];
    return std::string(line, Format(frame, line));
  }
  // The header line these lines go under, with its line end.
  std::string Header() const { return FramesHeader(realtime_) + "\n"; }

 private:
  bool realtime_;
  PictureCrcCache crcs_;
  uint32_t dacCrc_ = 0;  // the CRC of the last frame's DAC
};

}  // namespace capture
