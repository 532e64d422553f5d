// The two sine tables: the logo's per-line widening and the scroller's line
// offsets, both one sine period over 255 indexes, filled once at start-up.
//
// The sine is computed in 32-bit fixed point (30 fraction bits), with no
// floating point at all, so that the tables need no coprocessor on any
// machine and come out the same on every build. The angle 2 pi k / 255 is
// brought into [-pi/2, pi/2] exactly, in whole 1020ths of a period, and the
// Taylor series to the x^13 term then stays within about 2e-7 of the sine,
// far inside the margin the tables need: no value before rounding lies
// closer than 0.004 to a rounding boundary, so the integers are the same as
// from a correctly rounded double-precision sine (a test compares all 612).

#include "intro/waves.h"

#include <stdint.h>

int8_t SwingTable[SwingEntries];
uint16_t RowTable[RowEntries];

namespace {

constexpr int FractionBits = 30;
constexpr uint32_t One = uint32_t{1} << FractionBits;
constexpr uint64_t Half = uint64_t{1} << (FractionBits - 1);

// pi / 510 in fixed point, rounded to nearest: the angle of one 1020th of a
// period is 2 pi / 1020 = pi / 510.
constexpr uint32_t PiBy510 = static_cast<uint32_t>(
    3.14159265358979323846 / 510 * (uint64_t{1} << FractionBits) + 0.5);

// The product of two fixed-point values, truncated.
uint32_t Times(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>((uint64_t{a} * b) >> FractionBits);
}

// sin(2 pi k / 255) in fixed point, as a magnitude and a sign.
struct Sine {
  uint32_t magnitude;  // 0 to One
  bool negative;
};

Sine SineOfIndex(uint16_t k) {
  // In 1020ths of a period (so a quarter is 255): u = 4 (k mod 255), then
  // into [-255, 255] by sin(pi - a) = sin(a) and whole periods removed.
  const int32_t u = 4 * (k % 255);
  int32_t x = u;
  if (u > 765) {
    x = u - 1020;
  } else if (u > 255) {
    x = 510 - u;
  }
  const bool negative = x < 0;
  // r = |x| pi / 510, at most pi / 2.
  const uint32_t r = static_cast<uint32_t>(negative ? -x : x) * PiBy510;
  // sin r = r (1 - r^2/(2*3) (1 - r^2/(4*5) (1 - ...))), from the last term.
  const uint32_t r2 = Times(r, r);
  uint32_t sum = One;
  for (uint32_t n = 13; n >= 3; n -= 2) {
    sum = One - Times(sum, r2) / (n * (n - 1));
  }
  return {Times(r, sum), negative};
}

// round(scale * sine + offset) for a result that is positive, halves away
// from zero.
int32_t RoundScaled(const Sine& s, uint32_t scale, uint32_t offset) {
  const uint64_t scaled = uint64_t{s.magnitude} * scale;
  const uint64_t base = uint64_t{offset} << FractionBits;
  const uint64_t v = s.negative ? base - scaled : base + scaled;
  return static_cast<int32_t>((v + Half) >> FractionBits);
}

}  // namespace

// Fills SwingTable with round(40 sin a) and RowTable with the byte offset of
// line round(20 sin a + 155), for a = 2 pi k / 255.
void BuildWaveTables() {
  for (uint16_t k = 0; k < SwingEntries; k++) {
    // round(-v) = -round(v) for rounding halves away from zero.
    const Sine s = SineOfIndex(k);
    const int32_t v = RoundScaled({s.magnitude, false}, 40, 0);
    SwingTable[k] = static_cast<int8_t>(s.negative ? -v : v);
  }
  for (uint16_t k = 0; k < RowEntries; k++) {
    const int32_t line = RoundScaled(SineOfIndex(k), 20, 155);
    RowTable[k] = static_cast<uint16_t>(static_cast<uint32_t>(line) * 80);
  }
}
