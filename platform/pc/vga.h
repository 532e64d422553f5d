// The emulated VGA: four planes of video memory with their latches, the
// sequencer, graphics controller and CRTC registers behind their index and
// data ports, and the colour DAC.
#pragma once

#include <cstdint>

namespace pc {

struct Vga {
  // Video memory, plane-packed: plane p of offset o is bits 8p..8p+7 of
  // vram[o], so a latch load is one read and a masked write one and-or.
  uint32_t vram[65536];
  // The four latches, loaded from all planes by every read.
  uint32_t latch;

  uint8_t seqIndex;
  uint8_t seq[8];
  uint8_t gcIndex;
  uint8_t gc[16];
  uint8_t crtcIndex;
  uint8_t crtc[32];

  // Derived from the registers above whenever they are written.
  uint32_t planeMask;  // 0xFF in each byte whose plane the Map Mask enables
  uint8_t readShift;   // 8 * Read Map Select
  uint8_t writeMode;   // Graphics Mode bits 1-0
  bool chain4;         // Memory Mode bit 3

  // The DAC: 256 entries of 6-bit red, green, blue, and its port state.
  uint8_t dac[768];
  uint8_t dacWriteIndex;
  uint8_t dacReadIndex;
  uint8_t dacWriteStep;  // components written to the current entry so far
  uint8_t dacReadStep;   // components read from the current entry so far
  uint8_t dacPending[3];
};

// The one VGA of the running machine.
extern Vga vga;

// Power-on state, then what the BIOS mode set leaves for mode 13h or for a
// text mode.
void VgaReset();
void VgaSetMode13h();
void VgaSetTextMode();

// The start address the CRTC registers hold now.
inline uint16_t VgaStartAddress() {
  return static_cast<uint16_t>(vga.crtc[0x0C] << 8 | vga.crtc[0x0D]);
}

// Port accesses other than Input Status 1, which the machine's clock answers.
uint8_t VgaPortIn(uint16_t port);
void VgaPortOut(uint16_t port, uint8_t value);

}  // namespace pc
