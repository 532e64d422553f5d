// The opening stages: the backdrop, the zoom's frames and the bake.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "intro/stages.h"
#include "intro/waves.h"
#include "pc_picture/scanout.h"
#include "tests/support/machines/intro_fixture.h"
#include "vga/pages.h"

namespace {

bool IsLogoColour(uint8_t c) {
  return c >= 101 && c <= 132;
}

// Where the logo lies in a picture: its rows and columns.
struct Extent {
  int top = -1;
  int lines = 0;
  int left = 320;
  int right = -1;
  bool rowsContiguous = true;
};

Extent LogoExtent(const std::vector<uint8_t>& picture) {
  Extent e;
  int last = -1;
  for (int y = 0; y < 200; ++y) {
    bool any = false;
    for (int x = 0; x < 320; ++x) {
      if (!IsLogoColour(picture[320 * y + x])) continue;
      any = true;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
    }
    if (!any) continue;
    if (e.top < 0) e.top = y;
    if (last >= 0 && y != last + 1) e.rowsContiguous = false;
    last = y;
    ++e.lines;
  }
  return e;
}

using OpeningStages = IntroStages;

TEST_F(OpeningStages, TheBackdropFillsAllThreePagesAndLeavesItsGapLinesBlack) {
  BuildBackdrop();
  const auto backdrop = Picture(BackdropPage);
  EXPECT_EQ(Picture(PageA), backdrop);
  EXPECT_EQ(Picture(PageB), backdrop);
  EXPECT_EQ(machine.ShownStart(), PageA);
  EXPECT_EQ(DrawPage, PageA);
  for (int y = 0; y < 200; ++y) {
    const bool gap = y >= 197 || y % 9 == 8;
    int ink = 0;
    for (int x = 0; x < 320; ++x) {
      const uint8_t c = backdrop[320 * y + x];
      ASSERT_LE(c, 8) << "(" << x << ", " << y << ")";
      ink += c != 0;
    }
    if (gap) {
      EXPECT_EQ(ink, 0) << "line " << y;
    } else if (y % 9 < 7) {
      EXPECT_GT(ink, 0) << "line " << y;
    }
  }
  // The small font's block is back on the heap: only the buffers remain.
  EXPECT_EQ(machine.HeapInUse(), LogoBitmapBytes + ScrollStripBytes);
}

TEST_F(OpeningStages, TheLogoIsRenderedFromColumnZeroWithItsRowColours) {
  RenderLogo();
  int lastInk = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 220; ++x) {
      const uint8_t c = LogoBitmap[220 * y + x];
      if (c == 0) continue;
      ASSERT_EQ(c, 101 + y) << "(" << x << ", " << y << ")";
      lastInk = std::max(lastInk, x);
    }
  }
  EXPECT_EQ(lastInk, 212);  // 213 columns: 205 of glyphs and 8 blank
  EXPECT_EQ(machine.HeapInUse(), LogoBitmapBytes + ScrollStripBytes);
}

// The zoom's frames: each shown for one retrace, with the top line and the
// number of lines of the frame table. A solid bitmap makes every output
// line visible.
TEST_F(OpeningStages, ZoomFramesFollowTheFrameTable) {
  BuildBackdrop();
  for (int y = 0; y < 32; ++y) {
    std::fill(LogoBitmap + 220 * y, LogoBitmap + 220 * y + 220, 101 + y);
  }
  BuildWaveTables();
  std::vector<Extent> frames;
  machine.OnRetrace([&](const pc::RetraceSample& sample) {
    const auto frame = std::make_unique<picture::Frame>();
    picture::Gather(pc_picture::ScanoutOf(sample), nullptr, picture::AllRows,
                    *frame);
    const Extent e = LogoExtent(
        std::vector<uint8_t>(frame->pixels, frame->pixels + picture::Pixels));
    if (e.lines > 0) frames.push_back(e);
  });
  ZoomLogo();
  machine.OnRetrace(nullptr);
  // Frames 0 to 148 have been on the screen; 149 is being shown by the
  // retrace under way, and 150 is drawn but never flipped to.
  ASSERT_EQ(frames.size(), 149u);
  frames.push_back(LogoExtent(Picture(machine.ShownStart())));
  frames.push_back(LogoExtent(Picture(DrawPage)));

  const std::map<int, std::pair<int, int>> table = {
      {0, {0, 21}},    {29, {40, 100}}, {30, {40, 100}}, {31, {40, 100}},
      {61, {0, 20}},   {62, {0, 20}},   {63, {0, 20}},   {93, {40, 100}},
      {94, {40, 100}}, {95, {40, 100}}, {125, {0, 20}},  {126, {0, 20}},
      {127, {0, 20}},  {150, {34, 88}}};
  for (const auto& [frame, row] : table) {
    EXPECT_EQ(frames[frame].top, row.first) << "frame " << frame;
    EXPECT_EQ(frames[frame].lines, row.second) << "frame " << frame;
  }
  for (size_t f = 0; f < frames.size(); ++f) {
    EXPECT_TRUE(frames[f].rowsContiguous) << "frame " << f;
    EXPECT_LE(frames[f].top + frames[f].lines - 1, 139) << "frame " << f;
    EXPECT_GE(frames[f].left, 10) << "frame " << f;
    EXPECT_LE(frames[f].right, 310) << "frame " << f;
  }
  EXPECT_EQ(PageToggle, 1);
  EXPECT_EQ(Phase, 36);
  EXPECT_EQ(DrawPage, PageB);
  EXPECT_EQ(machine.ShownStart(), PageA);
}

// Which page holds what, from the backdrop through the bake.
TEST_F(OpeningStages, ThePagesHoldWhatEachStageLeaves) {
  BuildBackdrop();
  const auto backdrop = Picture(BackdropPage);
  RenderLogo();
  BuildWaveTables();
  LoadScrollFont();
  EXPECT_EQ(Picture(PageA), backdrop);
  EXPECT_EQ(Picture(PageB), backdrop);
  ZoomLogo();
  const auto frame149 = Picture(PageA);
  const auto frame150 = Picture(PageB);
  EXPECT_EQ(Picture(BackdropPage), backdrop);
  EXPECT_NE(frame149, frame150);
  const Extent last = LogoExtent(frame150);
  EXPECT_EQ(last.top, 34);
  EXPECT_LE(last.top + last.lines - 1, 121);
  BakeLogo();
  EXPECT_EQ(Picture(BackdropPage), frame150);
  EXPECT_EQ(Picture(PageA), frame150);
  EXPECT_EQ(Picture(PageB), frame150);
  EXPECT_EQ(machine.ShownStart(), PageA);
  // The logo keeps above the scroller's band, which starts at line 135.
  for (int y = 122; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_LE(frame150[320 * y + x], 8);
  }
}

TEST_F(OpeningStages, TheBakeCopiesThePageDrawnLast) {
  for (uint16_t k = 0; k < PageBytes; ++k) {
    machine.Vram()[PageA + k] = 0x0A0A0A0A;
    machine.Vram()[PageB + k] = 0x0B0B0B0B;
    machine.Vram()[BackdropPage + k] = 0x0C0C0C0C;
  }
  const auto a = Picture(PageA);
  const auto b = Picture(PageB);
  PageToggle = 0;  // PageA was drawn last, PageB is shown
  BakeLogo();
  EXPECT_EQ(Picture(BackdropPage), a);
  EXPECT_EQ(Picture(PageB), a);
  EXPECT_EQ(Picture(PageA), a);

  for (uint16_t k = 0; k < PageBytes; ++k) {
    machine.Vram()[PageA + k] = 0x0A0A0A0A;
    machine.Vram()[PageB + k] = 0x0B0B0B0B;
  }
  PageToggle = 1;  // PageB was drawn last, PageA is shown
  BakeLogo();
  EXPECT_EQ(Picture(BackdropPage), b);
  EXPECT_EQ(Picture(PageA), b);
  EXPECT_EQ(Picture(PageB), b);
}

}  // namespace
