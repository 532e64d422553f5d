// The keyboard through the BIOS: waiting keystrokes stay in its buffer.
#include "pacing/keyboard.h"

#include "platform/platform.h"

// Takes the oldest keystroke, waiting for one; returns its character code.
uint8_t GetKey() {
  BiosRegs regs = {};
  regs.ax = 0x0000;
  BiosInterrupt(0x16, regs);
  return static_cast<uint8_t>(regs.ax);
}

// 1 when a keystroke is waiting, 0 when none is; nothing is taken.
uint8_t KeyAvailable() {
  BiosRegs regs = {};
  regs.ax = 0x0100;
  BiosInterrupt(0x16, regs);
  return regs.zero ? 0 : 1;
}
