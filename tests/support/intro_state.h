// Puts the running machine in the state RunIntro leaves before its stages:
// the work buffers taken and cleared, the planar mode entered and the
// palette uploaded. Shared by the stage tests and the benchmarks. Each test
// runs in a fresh process (fresh_process_main.cpp), so its module state is
// the program's at load; the benchmarks run many in one process, so the
// state the stages start from is set here as the program is loaded.
#pragma once

#include <algorithm>

#include "intro/intro.h"
#include "pacing/timer.h"
#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/palette.h"

// False when the heap had no room for the work buffers.
inline bool StartIntroStages() {
  DrawPage = PageA;
  PageToggle = 0;
  TimerFlag = 0xFF;
  FontSlot = nullptr;
  Phase = 0;
  LogoBitmap = HeapAlloc(LogoBitmapBytes);
  ScrollStrip = HeapAlloc(ScrollStripBytes);
  if (LogoBitmap == nullptr || ScrollStrip == nullptr) return false;
  std::fill(LogoBitmap, LogoBitmap + LogoBitmapBytes, 0);
  std::fill(ScrollStrip, ScrollStrip + ScrollStripBytes, 0);
  EnterPlanarMode();
  UploadBuiltInPalette();
  return true;
}
