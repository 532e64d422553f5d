// The platform on a PC under DOS in real mode: the BIOS through its
// software interrupts, standard output and exit through DOS, and the
// processor class from the FLAGS register.
#include "platform/platform.h"

namespace {

// The flag byte of the last event wait asked for (int 15h, AX = 8300h).
volatile uint8_t* EventFlag = nullptr;

// One software interrupt with the registers of regs. ES is DS throughout (a
// .COM has one segment), so ES:BX is the flag byte's offset in BX. BP and ES
// are saved around the call and SI and DI counted lost: some BIOSes change
// them.
template <uint8_t Vector>
void Interrupt(BiosRegs& regs) {
  uint16_t ax = regs.ax;
  uint16_t bx = regs.bx;
  uint16_t cx = regs.cx;
  uint16_t dx = regs.dx;
  if (regs.esbx != nullptr) {
    bx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(regs.esbx));
  }
  bool carry;
  bool zero;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%es\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "int %[vector]\n\t"
      "popw %%es\n\t"
      "popl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry), "=@ccz"(zero)
      : [vector] "i"(Vector)
      : "esi", "edi", "memory");
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.carry = carry;
  regs.zero = zero;
}

}  // namespace

void BiosInterrupt(uint8_t vector, BiosRegs& regs) {
  switch (vector) {
    case 0x10:
      Interrupt<0x10>(regs);
      break;
    case 0x15:
      if (regs.ax == 0x8300) EventFlag = regs.esbx;
      Interrupt<0x15>(regs);
      break;
    case 0x16:
      Interrupt<0x16>(regs);
      break;
    default:
      break;
  }
}

// Sleeps until the next interrupt: the timer's flag and the keyboard buffer
// change only in one. The caller polls the event wait's flag, which the
// BIOS sets in the real-time clock's interrupt and then stops that
// interrupt; had it been set between the caller's test and the hlt, the
// processor would sleep on to the next timer tick, up to 55 ms. So the flag
// is tested once more with interrupts off, and STI; HLT leaves no gap: an
// interrupt taken after STI waits for the instruction that follows it.
void PlatformIdle() {
  if (EventFlag == nullptr) {
    asm volatile("hlt");
    return;
  }
  asm volatile("cli" : : : "memory");
  if (*EventFlag == 0) {
    asm volatile("sti\n\thlt" : : : "memory");
  } else {
    asm volatile("sti" : : : "memory");
  }
}

// The start-up's ProbeProcessor (start.S), the 8086 code that asks the
// question before any of this runs: bits 12 to 15 of FLAGS, stuck at 1 below
// the 286, stuck at 0 on a 286 in real mode, free from the 386 on. It is
// reached with a 16-bit near call and changes only AX; the answer is the
// same at every call.
uint8_t ProcessorClass() {
  uint16_t processorClass;
  asm volatile("callw ProbeProcessor" : "=a"(processorClass) : : "cc");
  return static_cast<uint8_t>(processorClass);
}

// DOS function 40h on handle 1, so redirection works; repeated until all is
// written or DOS writes nothing (a full disk).
void PlatformWrite(const char* bytes, uint16_t count) {
  while (count > 0) {
    uint16_t ax = 0x4000;
    bool failed;
    asm volatile(
        "int $0x21"
        : "+a"(ax), "=@ccc"(failed)
        : "b"(uint16_t{1}), "c"(count),
          "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes)))
        : "memory");
    if (failed || ax == 0 || ax > count) return;
    bytes += ax;
    count = static_cast<uint16_t>(count - ax);
  }
}

// DOS function 4Ch: ends the program with the code; DOS closes its handles.
void PlatformExit(uint8_t code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
  __builtin_unreachable();
}
