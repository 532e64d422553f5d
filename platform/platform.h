// The machine as the intro sees it: I/O ports, the 64 KB video-memory window
// at A000h, the BIOS interrupts 10h, 15h and 16h, the processor class,
// standard output, process exit and a fixed heap.
//
// This header is the whole seam between the intro's modules and whatever
// stands in for a PC. It includes nothing but fixed-width integers, so the
// same modules build against any backend that implements it: the emulated PC
// under platform/pc, and later a real-mode DOS or a browser backend.
//
// The calls a drawing loop makes for every byte (PortIn, PortOut,
// PortOutBytes, VideoRead, VideoWrite, VideoWrite16, VideoCopy, and
// VideoWriteSpan, which a loop says before it starts) are defined by
// each backend in its own "platform_inline.h", which ends this header: the
// backend's include folder (platform/pc/include for the emulated PC) is on the
// modules' include path, so the modules compile those calls inline with no
// conditionals of their own. The header is compiled in the modules' dialect:
// C++17, freestanding headers only, no exceptions, no RTTI. A backend that
// keeps the calls out of line gives it no definitions. Every other call here is
// out of line.
#pragma once

#include <stdint.h>

// ---------------------------------------------------------------- I/O ports

// Reads one byte from an I/O port (IN AL, DX).
uint8_t PortIn(uint16_t port);

// Writes one byte to an I/O port (OUT DX, AL).
void PortOut(uint16_t port, uint8_t value);

// Writes `count` bytes to one I/O port in turn, as REP OUTSB does: the same
// as a PortOut of each.
void PortOutBytes(uint16_t port, const uint8_t* bytes, uint16_t count);

// ------------------------------------------------- video memory at A000:0000

// Reads the byte at an offset of the 64 KB window. In the unchained mode this
// loads the four latches and returns the plane chosen by Read Map Select.
uint8_t VideoRead(uint16_t offset);

// Writes a byte at an offset of the window, through the current write mode
// and Map Mask.
void VideoWrite(uint16_t offset, uint8_t value);

// Writes a 16-bit word at an offset of the window: the low byte at offset,
// the high byte at offset + 1 (wrapping within the window), as one 8086 word
// store does.
void VideoWrite16(uint16_t offset, uint16_t value);

// Copies `count` bytes of the window forward, as REP MOVSB within it does:
// for k from 0 to count - 1 in turn, the byte read at source + k is written
// at destination + k, both wrapping within the window. Each read loads the
// latches and each write goes through the write mode and Map Mask, so in
// write mode 1 this is the latch copy of all four planes.
void VideoCopy(uint16_t source, uint16_t destination, uint16_t count);

// Says where the plain writes that follow land: every VideoWrite and
// VideoWrite16 from now until the next VideoWriteSpan, the next VideoCopy or
// the next wait (a read of Input Status 1, a BIOS call, PlatformIdle) writes
// within the `count` bytes from `offset`, wrapping within the window. It
// changes nothing in video memory. A drawing loop says it once, before it
// starts, so that a backend can know which part of video memory was written
// without watching every byte (the emulated PC's display then compares only
// the rows that can have changed); a backend may ignore it.
void VideoWriteSpan(uint16_t offset, uint16_t count);

// ---------------------------------------------------------------- BIOS calls

// The registers of a software interrupt. esbx stands for the real-mode far
// pointer ES:BX where a service takes one (int 15h function 83h: the event
// flag byte); the backend turns it into whatever address form it needs.
struct BiosRegs {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  volatile uint8_t* esbx;
  uint8_t carry;  // CF after the call
  uint8_t zero;   // ZF after the call
};

// Issues software interrupt `vector` (10h, 15h or 16h) with the given
// registers, which hold the results afterwards.
void BiosInterrupt(uint8_t vector, BiosRegs& regs);

// Tells the machine that the caller is polling for something only the
// outside world can change (a timer flag). A PC does nothing here; a backend
// may move its clock on or sleep until the next event instead of letting the
// caller spin.
void PlatformIdle();

// ------------------------------------------------------------ the processor

// 0 below an 80286, 1 for an 80286, 2 for an 80386 or later.
uint8_t ProcessorClass();

// ------------------------------------------------------- output, exit, heap

// Writes bytes unchanged to standard output (DOS handle 1).
void PlatformWrite(const char* bytes, uint16_t count);

// Ends the process at once with an exit code, from any depth of the intro's
// calls. It never returns, and nothing of the intro runs afterwards: no
// statement after the call, no caller's. The intro's frames hold nothing to
// clean up (no destructors), so a backend may leave them as it likes: the
// emulated PC throws through them (for it the modules are compiled so that
// exceptions pass, though they use none) and catches it where it started
// the program; a DOS backend ends the process through
// int 21h function 4Ch; a browser backend may throw a JavaScript exception
// that its page catches.
[[noreturn]] void PlatformExit(uint8_t code);

// Takes a block of exactly `size` bytes from the fixed heap, or returns null
// when the heap has no such block (or size is 0).
uint8_t* HeapAlloc(uint16_t size);

// Gives back a block taken by HeapAlloc, with the size it was taken with.
void HeapFree(uint8_t* block, uint16_t size);

// The backend's inline definitions of the hot calls above.
#include "platform_inline.h"
