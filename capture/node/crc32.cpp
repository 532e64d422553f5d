// The browser build's CRC-32 for frames.tsv (capture/recordings/crc32.h): the
// embedder's, which the node runner answers with the crc-32 package.
#include "capture/recordings/crc32.h"

#include "capture/node/host.h"

namespace capture {

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  return web_crc32(crc, bytes, count);
}

}  // namespace capture
