// The emulated VGA's mode sets and port reads; the memory path and the port
// writes are inline, in include/platform_inline.h.
//
// What is modelled is what the intro relies on: write modes 0 and 1 through
// the Map Mask, read mode 0 through Read Map Select, the latches, chain-4
// on or off, the CRTC start address (latched by the machine at each retrace)
// and the DAC with its three-access auto-increment. The other registers are
// stored and read back but change nothing: mode 13h leaves set/reset, the bit
// mask, rotation and the logical function neutral, and the intro never
// changes them.
#include "platform/pc/vga.h"

#include <cstring>

#include "platform/pc/machine.h"

namespace pc {

Vga vga;

void VgaReset() {
  std::memset(&vga, 0, sizeof vga);
  VgaSetTextMode();
}

// A mode set starts from all sequencer, graphics and CRTC registers at 0.
static void ClearRegisters() {
  std::memset(vga.seq, 0, sizeof vga.seq);
  std::memset(vga.gc, 0, sizeof vga.gc);
  std::memset(vga.crtc, 0, sizeof vga.crtc);
}

void VgaSetTextMode() {
  ClearRegisters();
  vga.seq[SeqMapMask] = 0x03;
  vga.seq[SeqMemoryMode] = 0x02;
  vga.gc[GcGraphicsMode] = 0x10;
  vga.gc[0x06] = 0x0E;
  vga.gc[0x08] = 0xFF;
  vga.crtc[0x13] = 0x28;
  vga.crtc[0x14] = 0x1F;
  vga.crtc[0x17] = 0xA3;
  Derive();
}

void VgaSetMode13h() {
  // The register values a BIOS leaves for mode 13h, as far as they matter:
  // all planes enabled, chain-4, write and read mode 0, 256-colour shift,
  // bit mask FFh, no set/reset or rotation, start address 0, offset 40.
  ClearRegisters();
  vga.seq[0x00] = 0x03;
  vga.seq[0x01] = 0x01;
  vga.seq[SeqMapMask] = 0x0F;
  vga.seq[SeqMemoryMode] = 0x0E;
  vga.gc[GcGraphicsMode] = 0x40;
  vga.gc[0x06] = 0x05;
  vga.gc[0x07] = 0x0F;
  vga.gc[0x08] = 0xFF;
  vga.crtc[0x13] = 0x28;
  vga.crtc[0x14] = 0x40;
  vga.crtc[0x17] = 0xA3;
  std::memset(vga.vram, 0, sizeof vga.vram);
  vga.latch = 0;
  // The mode set reprograms the DAC; no picture is sampled before the
  // program uploads its own palette, so the default colours are not kept.
  std::memset(vga.dac, 0, sizeof vga.dac);
  vga.dacWriteIndex = vga.dacReadIndex = 0;
  vga.dacWriteStep = vga.dacReadStep = 0;
  vga.dacPending = 0;
  Derive();
}

uint8_t VgaPortIn(uint16_t port) {
  switch (port) {
    case 0x3C4:
      return vga.seqIndex;
    case 0x3C5:
      return vga.seq[vga.seqIndex & 7];
    case 0x3CE:
      return vga.gcIndex;
    case 0x3CF:
      return vga.gc[vga.gcIndex & 15];
    case 0x3D4:
      return vga.crtcIndex;
    case 0x3D5:
      return vga.crtc[vga.crtcIndex & 31];
    case 0x3C8:
      return vga.dacWriteIndex;
    case 0x3C9: {
      const uint8_t value = vga.dac[3 * vga.dacReadIndex + vga.dacReadStep];
      if (++vga.dacReadStep == 3) {
        vga.dacReadStep = 0;
        ++vga.dacReadIndex;
      }
      return value;
    }
    default:
      return 0xFF;
  }
}

}  // namespace pc
