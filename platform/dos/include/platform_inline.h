// The hot platform calls on a real PC in real mode: IN and OUT for the
// ports, and the video window at A000h through FS, which the start-up stub
// loads once (ES must stay equal to DS: the compiler's string instructions
// rely on it). A video offset goes in BX, SI or DI and is addressed in
// 16 bits, so the compiler need not widen it to 32 bits for every access.
#pragma once

#include <stdint.h>

inline uint8_t PortIn(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void PortOut(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

inline void PortOutBytes(uint16_t port, const uint8_t* bytes, uint16_t count) {
  for (uint16_t k = 0; k < count; ++k) PortOut(port, bytes[k]);
}

// Volatile, so that a read that loads the latches is never dropped and no
// access is moved across a port access.
inline uint8_t VideoRead(uint16_t offset) {
  uint8_t value;
  asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "bSD"(offset));
  return value;
}

inline void VideoWrite(uint16_t offset, uint8_t value) {
  asm volatile("movb %0, %%fs:(%1)" : : "q"(value), "bSD"(offset));
}

// One word store; at FFFFh, where a 386 in real mode faults instead of
// wrapping as an 8086 does, two byte stores: the high byte at offset 0.
inline void VideoWrite16(uint16_t offset, uint16_t value) {
  if (offset == 0xFFFF) {
    VideoWrite(0xFFFF, static_cast<uint8_t>(value));
    VideoWrite(0x0000, static_cast<uint8_t>(value >> 8));
    return;
  }
  asm volatile("movw %0, %%fs:(%1)" : : "r"(value), "bSD"(offset));
}

// One REP MOVSB within the window: the source through FS, the destination
// through ES, which holds the window's segment only for the copy. Each byte
// read loads the latches and each write stores them in write mode 1, so this
// is the latch copy at one instruction a byte, where a loop of reads and
// writes takes several.
inline void VideoCopy(uint16_t source, uint16_t destination, uint16_t count) {
  asm volatile(
      "pushw %%es\n\t"
      "pushw %%fs\n\t"
      "popw %%es\n\t"
      "rep movsb %%fs:(%%si), %%es:(%%di)\n\t"
      "popw %%es"
      : "+S"(source), "+D"(destination), "+c"(count)
      :
      : "memory");
}

// A real VGA needs no word of where a loop writes.
inline void VideoWriteSpan(uint16_t, uint16_t) {}
