#include "capture/recordings/frames.h"

#include <charconv>

namespace capture {
namespace {

// Appends `value` as 8 lower-case hex digits.
char* Hex(uint32_t value, char* out) {
  constexpr char Digits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4)
    *out++ = Digits[value >> shift & 15];
  return out;
}

// The line of frames.tsv for `frame`, whose picture has CRC `pixels` and
// whose DAC has CRC `dac`, without its line end, into `line`
// (FrameLineBytes). Returns its length.
size_t FormatFrameLine(const picture::Frame& frame, bool realtime,
                       uint32_t pixels, uint32_t dac, char* line) {
  // Each number in the room its widest value takes: 20 characters for a
  // 64-bit one, 5 for the start address.
  char* out = std::to_chars(line, line + 20, frame.retrace).ptr;
  *out++ = '\t';
  out = std::to_chars(out, out + 5, frame.start).ptr;
  *out++ = '\t';
  out = Hex(pixels, out);
  *out++ = '\t';
  out = Hex(dac, out);
  if (realtime) {
    *out++ = '\t';
    out = std::to_chars(out, out + 20, frame.startMicros).ptr;
  }
  return static_cast<size_t>(out - line);
}

}  // namespace

uint32_t PictureCrcCache::Shift::operator()(uint32_t crc) const {
  uint32_t shifted = 0;
  for (int j = 0; j < 8; ++j) shifted ^= nibbles[j][(crc >> (4 * j)) & 15];
  return shifted;
}

PictureCrcCache::PictureCrcCache() {
  // The last band is shifted past nothing; each band before it past one
  // band more: what one band's shift makes of each bit, then of that what
  // the shift of the band after makes.
  const Crc32Shift oneBand = Crc32ShiftFor(BandBytes);
  uint32_t pastOneBand[32];
  for (int b = 0; b < 32; ++b)
    pastOneBand[b] = Crc32Combine(uint32_t{1} << b, 0, oneBand);
  for (int k = Bands - 1; k >= 0; --k) {
    uint32_t bits[32];
    for (int b = 0; b < 32; ++b)
      bits[b] =
          k == Bands - 1 ? uint32_t{1} << b : shiftPast_[k + 1](pastOneBand[b]);
    for (int j = 0; j < 8; ++j) {
      for (uint32_t v = 0; v < 16; ++v) {
        uint32_t image = 0;
        for (int i = 0; i < 4; ++i)
          if ((v >> i & 1) != 0) image ^= bits[4 * j + i];
        shiftPast_[k].nibbles[j][v] = image;
      }
    }
  }
}

uint32_t PictureCrcCache::Crc(const picture::Frame& frame) {
  const picture::RowSpan changed = frame.changes.rows;
  if (changed.Empty()) return crc_;
  for (int k = changed.first / BandRows; k * BandRows < changed.end; ++k) {
    const uint32_t band = Crc32(frame.pixels + k * BandBytes, BandBytes);
    const uint32_t shifted = shiftPast_[k](band);
    crc_ ^= shifted_[k] ^ shifted;
    shifted_[k] = shifted;
  }
  return crc_;
}

size_t FrameLines::Format(const picture::Frame& frame, char* line) {
  if (frame.changes.dac) dacCrc_ = Crc32(frame.Dac(), picture::DacBytes);
  return FormatFrameLine(frame, realtime_, crcs_.Crc(frame), dacCrc_, line);
}

}  // namespace capture
