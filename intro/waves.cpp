// The two sine tables: the logo's per-line widening and the scroller's line
// offsets, both one sine period over 255 indexes, filled once at start-up.
//
// The sine is computed here rather than taken from the host's maths library,
// so that this module needs nothing but the platform interface. It is exact
// to about 1e-15, far inside the margin the tables need: no value before
// rounding lies closer than 0.004 to a rounding boundary, so the integers
// are the same as from any correctly rounded double-precision sine.

#include "intro/waves.h"

#include <stdint.h>

int8_t SwingTable[SwingEntries];
uint16_t RowTable[RowEntries];

namespace {

constexpr double Pi = 3.14159265358979323846;

// Sine of an argument in radians, for the arguments of the tables (0 to
// about 8.8). The argument is brought into [-pi/2, pi/2], where a Taylor
// series to the x^21 term is exact to double precision.
double Sine(double a) {
  // Into [-pi, pi]: whole periods removed.
  while (a > Pi) a -= 2 * Pi;
  while (a < -Pi) a += 2 * Pi;
  // Into [-pi/2, pi/2]: sin(pi - a) = sin(a).
  if (a > Pi / 2) a = Pi - a;
  if (a < -Pi / 2) a = -Pi - a;
  // sin a = a - a^3/3! + a^5/5! - ..., summed from the last term up.
  const double a2 = a * a;
  double sum = 1.0;
  for (int n = 21; n >= 3; n -= 2) sum = 1.0 - sum * a2 / (n * (n - 1));
  return a * sum;
}

// Rounds to the nearest integer, halves away from zero.
int32_t RoundHalfAway(double v) {
  if (v < 0) return -RoundHalfAway(-v);
  int32_t whole = static_cast<int32_t>(v);  // truncated
  if (v - whole >= 0.5) whole++;            // the difference is exact
  return whole;
}

// The angle of index k: 2k as a double, times pi, divided by 255, in that
// order.
double Angle(uint16_t k) {
  double a = static_cast<double>(2 * k);
  a *= Pi;
  a /= 255;
  return a;
}

}  // namespace

// Fills SwingTable with round(40 sin a) and RowTable with the byte offset of
// line round(20 sin a + 155), for a = 2 pi k / 255.
void BuildWaveTables() {
  for (uint16_t k = 0; k < SwingEntries; k++) {
    const double v = Sine(Angle(k)) * 40;
    SwingTable[k] = static_cast<int8_t>(RoundHalfAway(v));
  }
  for (uint16_t k = 0; k < RowEntries; k++) {
    double v = Sine(Angle(k)) * 20;
    v += 155;
    const int32_t line = RoundHalfAway(v);
    RowTable[k] = static_cast<uint16_t>(static_cast<uint32_t>(line) * 80);
  }
}
