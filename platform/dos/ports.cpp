// The ports and the video window on a real VGA: IN and OUT, and the window
// through FS, which the start-up stub loads with A000h once.
#include "platform/platform.h"

uint8_t PortIn(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

uint8_t VideoRead(uint16_t offset) {
  uint8_t value;
  asm volatile("movb %%fs:(%1), %0"
               : "=q"(value)
               : "r"(static_cast<uint32_t>(offset)));
  return value;
}

void VideoWrite(uint16_t offset, uint8_t value) {
  asm volatile("movb %0, %%fs:(%1)"
               :
               : "q"(value), "r"(static_cast<uint32_t>(offset)));
}

void VideoWrite16(uint16_t offset, uint16_t value) {
  asm volatile("movw %0, %%fs:(%1)"
               :
               : "r"(value), "r"(static_cast<uint32_t>(offset)));
}
