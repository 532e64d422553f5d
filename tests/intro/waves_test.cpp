// The sine tables: telling entries, the plateaus at the extremes, the
// wrap-around of the 255-index period, and agreement with the host's sine.

#include "intro/waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

class WaveTables : public ::testing::Test {
 protected:
  void SetUp() override { BuildWaveTables(); }
};

// Entries worked out from round(40 sin(2 pi k / 255)) and
// round(20 sin(2 pi k / 255) + 155) * 80.
struct TellingRow {
  int k;
  int swing;
  int row;  // -1: RowTable has no such entry
};

constexpr TellingRow TellingRows[] = {
    {0, 0, 12400},     {1, 1, 12400},     {15, 14, 12960},  {32, 28, 13520},
    {63, 40, 14000},   {127, 0, 12400},   {128, 0, 12400},  {129, -1, 12320},
    {166, -33, 11120}, {191, -40, 10800}, {254, -1, 12400}, {255, 0, 12400},
    {354, 26, -1},     {355, 25, -1},
};

TEST_F(WaveTables, TellingRows) {
  for (const TellingRow& t : TellingRows) {
    SCOPED_TRACE(t.k);
    EXPECT_EQ(SwingTable[t.k], t.swing);
    if (t.row >= 0) {
      EXPECT_EQ(RowTable[t.k], t.row);
    }
  }
}

// SwingTable is 40 exactly on k = 58..70 and 313..325 and -40 on 185..197;
// RowTable is line 175 on k = 55..72 and line 135 on 183..200. Checked one
// index beyond each end as well.
struct Plateau {
  bool swing;  // which table
  int first, last;
  int value;  // swing value, or screen line
};

constexpr Plateau Plateaus[] = {
    {true, 58, 70, 40},   {true, 313, 325, 40},   {true, 185, 197, -40},
    {false, 55, 72, 175}, {false, 183, 200, 135},
};

TEST_F(WaveTables, ExtremesHoldOnExactlyTheirRanges) {
  for (const Plateau& p : Plateaus) {
    SCOPED_TRACE(testing::Message() << p.first << ".." << p.last);
    for (int k = p.first - 1; k <= p.last + 1; k++) {
      const int got = p.swing ? SwingTable[k] : RowTable[k] / 80;
      if (k < p.first || k > p.last) {
        EXPECT_NE(got, p.value) << "k = " << k;
      } else {
        EXPECT_EQ(got, p.value) << "k = " << k;
      }
    }
  }
}

TEST_F(WaveTables, NegativeSwingsReadBackSigned) {
  EXPECT_EQ(SwingTable[191], -40);
  EXPECT_LT(SwingTable[191], 0);  // not 216
  EXPECT_EQ(static_cast<uint8_t>(SwingTable[191]), 216);
}

TEST_F(WaveTables, SwingRepeatsAfter255Entries) {
  for (int k = 0; k <= 100; k++)
    EXPECT_EQ(SwingTable[k + 255], SwingTable[k]) << "k = " << k;
}

TEST_F(WaveTables, RowsAreLineOffsetsInTheScrollerBand) {
  for (int k = 0; k < RowEntries; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(RowTable[k] % 80, 0);
    EXPECT_GE(RowTable[k], 10800);
    EXPECT_LE(RowTable[k], 14000);
  }
  EXPECT_EQ(RowTable[0], 12400);
  EXPECT_EQ(RowTable[255], 12400);
}

// The host's double-precision sine and rounding give the tables exactly
// (no value lies within 0.004 of a rounding boundary), so every entry must
// agree with them.
TEST_F(WaveTables, AgreeWithTheHostSine) {
  for (int k = 0; k < SwingEntries; k++) {
    const double a = 2.0 * k * std::numbers::pi / 255;
    EXPECT_EQ(SwingTable[k], std::lround(std::sin(a) * 40)) << "k = " << k;
  }
  for (int k = 0; k < RowEntries; k++) {
    const double a = 2.0 * k * std::numbers::pi / 255;
    EXPECT_EQ(RowTable[k], std::lround(std::sin(a) * 20 + 155) * 80)
        << "k = " << k;
  }
}

}  // namespace
