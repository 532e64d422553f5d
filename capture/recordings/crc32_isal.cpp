// The host's CRC-32: ISA-L's gzip CRC, the same CRC as zlib's, several
// times as fast; zlib joins two.
#include <isa-l/crc.h>
#include <zlib.h>

#include "capture/recordings/crc32.h"

namespace capture {

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  return crc32_gzip_refl(crc, bytes, count);
}

Crc32Shift Crc32ShiftFor(size_t count) {
  return static_cast<Crc32Shift>(
      crc32_combine_gen64(static_cast<z_off64_t>(count)));
}

uint32_t Crc32Combine(uint32_t first, uint32_t second, Crc32Shift shift) {
  return static_cast<uint32_t>(crc32_combine_op(first, second, shift));
}

}  // namespace capture
