// A machine in the state RunIntro leaves before its stages: the work buffers
// taken and cleared, the planar mode entered and the palette uploaded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro/intro.h"
#include "pacing/timer.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/palette.h"

class IntroStages : public ::testing::Test {
 protected:
  explicit IntroStages(const pc::Options& options = {}) : machine(options) {}

  void SetUp() override {
    DrawPage = PageA;
    PageToggle = 0;
    TimerFlag = 0xFF;
    FontSlot = nullptr;
    Phase = 0;
    LogoBitmap = HeapAlloc(LogoBitmapBytes);
    ScrollStrip = HeapAlloc(ScrollStripBytes);
    ASSERT_NE(LogoBitmap, nullptr);
    ASSERT_NE(ScrollStrip, nullptr);
    std::fill(LogoBitmap, LogoBitmap + LogoBitmapBytes, 0);
    std::fill(ScrollStrip, ScrollStrip + ScrollStripBytes, 0);
    EnterPlanarMode();
    UploadBuiltInPalette();
  }

  // The 320 x 200 picture of the page at `offset`, row-major.
  std::vector<uint8_t> Picture(uint16_t offset) {
    std::vector<uint8_t> pixels(64000);
    pc::GatherPicture(machine.Vram(), offset, pixels.data());
    return pixels;
  }

  pc::TestMachine machine;
};
