// The host's CRC-32: libdeflate's, the same CRC as zlib's.
#include <libdeflate.h>

#include "capture/crc32.h"

namespace capture {

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  return libdeflate_crc32(crc, bytes, count);
}

}  // namespace capture
