// The host's CRC-32: ISA-L's gzip CRC, the same CRC as zlib's, several
// times as fast.
#include <isa-l/crc.h>

#include "capture/recordings/crc32.h"

namespace capture {

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  return crc32_gzip_refl(crc, bytes, count);
}

}  // namespace capture
