// CRC-32 with the zlib polynomial, as zlib's crc32() computes it, for
// frames.tsv. Each build provides it from a library: the host's from
// ISA-L (crc32_isal.cpp), several times as fast as zlib's; the
// browser build's from its embedder (frontends/web), whose node runner
// answers with the crc-32 package.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

// The CRC-32 of bytes whose first part has CRC-32 `crc` (0 for none) and
// whose rest are the `count` bytes at `bytes`.
uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count);

// The CRC-32 of `count` bytes.
inline uint32_t Crc32(const uint8_t* bytes, size_t count) {
  return Crc32(0, bytes, count);
}

}  // namespace capture
