// The frame timer: the BIOS event wait sets bit 7 of TimerFlag once the
// interval has elapsed, and WaitTimer polls for it.
#include "pacing/timer.h"

#include "platform/platform.h"

volatile uint8_t TimerFlag = 0xFF;

// Clears TimerFlag and asks the BIOS to set its bit 7 after the interval; the
// BIOS's answer is not looked at.
void StartTimer(uint32_t microseconds) {
  TimerFlag = 0;
  BiosRegs regs = {};
  regs.ax = 0x8300;
  regs.cx = static_cast<uint16_t>(microseconds >> 16);
  regs.dx = static_cast<uint16_t>(microseconds);
  regs.esbx = &TimerFlag;
  BiosInterrupt(0x15, regs);
}

// Returns once TimerFlag is not 0: at once before any StartTimer.
void WaitTimer() {
  while (TimerFlag == 0) PlatformIdle();
}
