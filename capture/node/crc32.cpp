// The browser build's CRC-32 for frames.tsv (capture/recordings/crc32.h):
// the embedder's, which the node runner answers with the crc-32 package.
// The joining of two CRCs is worked here, as zlib works it (the browser
// build has no zlib): a CRC is a polynomial over GF(2), and joining shifts
// the first part's past the second's by multiplying it by x^(8 n) modulo
// the CRC's polynomial.
#include "capture/recordings/crc32.h"

#include "capture/node/host.h"

namespace capture {

uint32_t Crc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  return web_crc32(crc, bytes, count);
}

namespace {

// The CRC-32 polynomial, bit-reflected: bit 31 is x^0.
constexpr uint32_t Polynomial = 0xEDB88320u;
constexpr uint32_t One = 0x80000000u;

// a * b modulo the polynomial, both reflected.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = One; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = b & 1 ? (b >> 1) ^ Polynomial : b >> 1;
  }
  return product;
}

}  // namespace

Crc32Shift Crc32ShiftFor(size_t count) {
  // x^(8 count) by squaring: x^8 to start, x^(8 * 2^k) for each bit k.
  uint32_t shift = One;
  uint32_t power = One >> 8;  // x^8
  for (size_t n = count; n != 0; n >>= 1) {
    if (n & 1) shift = MultiplyModP(shift, power);
    power = MultiplyModP(power, power);
  }
  return shift;
}

uint32_t Crc32Combine(uint32_t first, uint32_t second, Crc32Shift shift) {
  return MultiplyModP(shift, first) ^ second;
}

}  // namespace capture
