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

// Picture CRCs that cost only what changed. A picture is cut into chunks
// of 5 lines, and the running CRC at the end of each chunk is kept; a
// frame's CRC goes on from the running CRC before the chunk of its first
// changed row to the end. The scroller redraws lines 135 to 194, so one of
// its pictures costs the CRC of the last 65 lines, and a picture that did
// not change costs nothing. It must see every frame of one gathering, in
// order: each frame's changes are counted from the one before, and the
// first one's are everything.
class PictureCrcCache {
 public:
  uint32_t Crc(const picture::Frame& frame);

 private:
  static constexpr int ChunkRows = 5;
  static constexpr int Chunks = picture::Height / ChunkRows;
  static constexpr int ChunkBytes = picture::Width * ChunkRows;
  uint32_t crcThrough_[Chunks]{};  // the CRC of chunks 0 to k
};

// The lines of frames.tsv, one for each frame, without their line ends;
// like the cache, it must see every frame of one gathering in order.
class FrameLines {
 public:
  explicit FrameLines(bool realtime) : realtime_(realtime) {}
  // Into `line` (FrameLineBytes); returns its length.
  size_t Format(const picture::Frame& frame, char* line);
  std::string Line(const picture::Frame& frame) {
    char line[FrameLineBytes];
    return std::string(line, Format(frame, line));
  }

 private:
  bool realtime_;
  PictureCrcCache crcs_;
  uint32_t dacCrc_ = 0;  // the CRC of the last frame's DAC
};

}  // namespace capture
