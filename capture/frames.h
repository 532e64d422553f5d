// frames.tsv: one line per retrace of the planar mode with the start address
// and CRC-32s of the shown picture and of the DAC.
#pragma once

#include <isa-l/crc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/recording.h"
#include "files/output_file.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace capture {

constexpr const char* FramesFileName = "frames.tsv";

// The header line, without its line end; --realtime adds the `us` column.
inline std::string FramesHeader(bool realtime) {
  return realtime ? "retrace\tstart\tpixels\tdac\tus"
                  : "retrace\tstart\tpixels\tdac";
}

// CRC-32 of a byte block, as zlib's crc32() computes it (ISA-L's gzip CRC
// is the same CRC, several times as fast), going on from the CRC `crc` of
// the bytes before it.
inline uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0) {
  return crc32_gzip_refl(crc, bytes, count);
}

// The line of frames.tsv for one sample whose picture has CRC `pixels`,
// without its line end.
inline std::string FormatFrameLine(const pc::RetraceSample& sample,
                                   bool realtime, uint32_t pixels) {
  char line[96];
  int length = std::snprintf(
      line, sizeof line, "%llu\t%u\t%08x\t%08x",
      static_cast<unsigned long long>(sample.retrace),
      static_cast<unsigned>(sample.start), static_cast<unsigned>(pixels),
      static_cast<unsigned>(Crc32(sample.dac, picture::DacBytes)));
  if (realtime) {
    length += std::snprintf(line + length, sizeof line - length, "\t%lld",
                            static_cast<long long>(sample.startMicros));
  }
  return std::string(line, static_cast<size_t>(length));
}

// Picture CRCs that cost only what changed. A picture is cut into chunks
// of 5 lines. For each start address shown lately the cache keeps the
// picture's bytes and the running CRC at the end of each chunk; a new
// sample's CRC goes on from the running CRC before its first changed chunk
// to the end. The scroller redraws lines 135 to 194, so one of its pictures
// costs the CRC of the last 65 lines, and a picture that did not change
// costs only the comparison.
class PictureCrcCache {
 public:
  uint32_t Crc(const pc::RetraceSample& sample);

 private:
  static constexpr int Chunks = 40;
  static constexpr int ChunkBytes = picture::Pixels / Chunks;
  static constexpr size_t PagesKept = 4;
  struct Page {
    uint16_t start;
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t crcThrough[Chunks] = {};  // the CRC of chunks 0 to k
  };

  std::vector<Page> pages_;  // the most recent last
  // Where a picture that wraps is gathered.
  std::unique_ptr<uint8_t[]> scratch_ =
      std::make_unique<uint8_t[]>(picture::Pixels);
};

// The lines of frames.tsv, one for each sample, without their line ends.
class FrameLines {
 public:
  explicit FrameLines(bool realtime) : realtime_(realtime) {}
  std::string Line(const pc::RetraceSample& sample) {
    return FormatFrameLine(sample, realtime_, crcs_.Crc(sample));
  }

 private:
  bool realtime_;
  PictureCrcCache crcs_;
};

// Writes frames.tsv as the retraces come. Create it with Open, which makes
// the directory and the file before the run starts so that a path that
// cannot be written is refused before anything else happens.
class FramesWriter : public Recording {
 public:
  // Creates `dir` (with its parents) and DIR/frames.tsv with its header.
  // Returns null with a message in `error`, and the reason in errno, when
  // that is not possible.
  static std::unique_ptr<FramesWriter> Open(const std::string& dir,
                                            bool realtime, std::string& error);

  void Retrace(const pc::RetraceSample& sample) override;
  Closing Close() override;

 private:
  explicit FramesWriter(bool realtime) : lines_(realtime) {}

  files::OutputFile file_;
  FrameLines lines_;
};

}  // namespace capture
