// The scroller: the frame loop, the strip's composite along RowTable, and
// its move to the left.
#include <gtest/gtest.h>

#include "intro/stages.h"
#include "intro/waves.h"
#include "pacing/keyboard.h"
#include "tests/support/machines/intro_fixture.h"
#include "vga/pages.h"

namespace {

using Scroller = IntroStages;

TEST_F(Scroller, AKeyAlreadyWaitingEndsItAfterOneFrameAndStaysWaiting) {
  BuildBackdrop();
  BuildWaveTables();
  LoadScrollFont();
  machine.PushKey('q');
  const uint64_t start = machine.Now();
  RunScroller();
  EXPECT_EQ(Phase, 252);  // lowered once
  EXPECT_EQ(machine.KeysWaiting(), 1u);
  EXPECT_EQ(GetKey(), 'q');
  // One frame: one 26,000 us interval (654,550 dot clocks) from its start.
  EXPECT_EQ(machine.Now() - start, 654550u);
  // The scroll font went back to the heap.
  EXPECT_EQ(machine.HeapInUse(), LogoBitmapBytes + ScrollStripBytes);
}

TEST_F(Scroller, TheFirstFrameAddsNothingAndDrawsTheFirstTwoColumns) {
  BuildBackdrop();
  BuildWaveTables();
  LoadScrollFont();
  const auto backdrop = Picture(BackdropPage);
  machine.PushKey(' ');
  RunScroller();
  EXPECT_EQ(Picture(PageB), backdrop);  // the page the first frame drew
  // The strip now holds the message's first two columns at its right end,
  // in the scroll font's colours, and nothing else.
  int ink = 0;
  for (int k = 0; k < ScrollStripBytes; ++k) {
    const uint8_t c = ScrollStrip[k];
    if (c == 0) continue;
    ASSERT_GE(k, 318 * 16);
    EXPECT_EQ(c, 201 + k % 16);
    ++ink;
  }
  EXPECT_GT(ink, 0);
}

TEST_F(Scroller, AdvanceMovesTwoColumnsLeftAndEmptiesTheLastTwo) {
  for (int k = 0; k < ScrollStripBytes; ++k) {
    ScrollStrip[k] = static_cast<uint8_t>(1 + k % 251);
  }
  AdvanceStrip();
  for (int k = 0; k < 5088; ++k) {
    ASSERT_EQ(ScrollStrip[k], 1 + (k + 32) % 251) << k;
  }
  for (int k = 5088; k < ScrollStripBytes; ++k) ASSERT_EQ(ScrollStrip[k], 0);
}

TEST_F(Scroller, TheCompositeAddsEachColumnOntoItsLineOfTheWave) {
  BuildWaveTables();
  SetDrawPage(PageB);
  // Columns 3 and 4 at Phase 252 read RowTable[255] and RowTable[0]: the
  // same line, 155. Column 100 reads RowTable[96].
  const int columns[] = {3, 4, 100, 319};
  for (int x : columns) {
    for (int r = 0; r < 16; ++r) ScrollStrip[16 * x + r] = uint8_t(201 + r);
  }
  const int grey = 5;  // a backdrop colour under column 100
  machine.Vram()[PageB + RowTable[96] + 80 * 2 + 100 / 4] = grey;
  Phase = 252;
  CompositeStrip();
  const auto picture = Picture(PageB);
  auto lineOf = [&](int x) { return RowTable[(x + 252) % 256] / 80; };
  EXPECT_EQ(lineOf(3), 155);
  EXPECT_EQ(lineOf(4), 155);
  for (int x : columns) {
    for (int r = 0; r < 16; ++r) {
      const int y = lineOf(x) + r;
      const int under = x == 100 && r == 2 ? grey : 0;
      EXPECT_EQ(picture[320 * y + x], 201 + r + under) << x << ", " << r;
    }
  }
  // Nothing else changed.
  int changed = 0;
  for (uint8_t c : picture) changed += c != 0;
  EXPECT_EQ(changed, 4 * 16);
}

TEST_F(Scroller, SumsWrapAt256) {
  BuildWaveTables();
  ScrollStrip[0] = 200;
  machine.Vram()[PageA + RowTable[0]] = 100;  // pixel (0, 155), plane 0
  Phase = 0;
  CompositeStrip();
  EXPECT_EQ(Picture(PageA)[320 * 155], (100 + 200) % 256);
}

}  // namespace
