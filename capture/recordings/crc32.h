// CRC-32 with the zlib polynomial, as zlib's crc32() computes it, for
// frames.tsv, and the CRC of two parts joined from theirs. Each build
// provides them from a library: the host's CRC from ISA-L (crc32_isal.cpp),
// several times as fast as zlib's, and the joining from zlib; the browser
// build's CRC from its embedder (frontends/web), whose node runner answers
// with the crc-32 package.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

// The CRC-32 of bytes whose first part has CRC-32 `crc` (0 for none) and
// whose rest are the `count` bytes at `bytes`.
uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count);

// What Crc32Combine needs of the second part's length, made once for a
// length.
using Crc32Shift = uint32_t;
Crc32Shift Crc32ShiftFor(size_t count);

// The CRC-32 of two parts, from the CRC-32 of each and the shift made for
// the second part's length: zlib's crc32_combine_op.
uint32_t Crc32Combine(uint32_t first, uint32_t second, Crc32Shift shift);

// The CRC-32 of `count` bytes.
inline uint32_t Crc32(const uint8_t* bytes, size_t count) {
  return Crc32(0, bytes, count);
}

}  // namespace capture
