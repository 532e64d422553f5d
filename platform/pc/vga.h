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
  // The components written to the current entry so far, red in bits 0-7,
  // green in 8-15; one word, so that collecting them never reads back bytes
  // just stored.
  uint32_t dacPending;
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

// Port reads other than Input Status 1, which the machine's clock answers.
uint8_t VgaPortIn(uint16_t port);

// ------------------------------------------------------------- port writes
//
// Inline, so that a write to a constant port (every one the intro makes)
// becomes the few stores of its own case once the call is inlined.

constexpr uint8_t SeqMapMask = 0x02;
constexpr uint8_t SeqMemoryMode = 0x04;
constexpr uint8_t GcReadMapSelect = 0x04;
constexpr uint8_t GcGraphicsMode = 0x05;

// The four-byte write mask of each Map Mask value: 0xFF in the byte of
// every plane the value enables.
inline constexpr uint32_t PlaneMasks[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF,
    0x00FFFF00, 0x00FFFFFF, 0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF,
    0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

// Recomputes the fields derived from the sequencer's registers.
inline void DeriveSequencer() {
  vga.planeMask = PlaneMasks[vga.seq[SeqMapMask] & 15];
  vga.chain4 = (vga.seq[SeqMemoryMode] & 0x08) != 0;
}

// Recomputes the fields derived from the graphics controller's registers.
inline void DeriveGraphics() {
  vga.readShift = static_cast<uint8_t>(8 * (vga.gc[GcReadMapSelect] & 3));
  vga.writeMode = vga.gc[GcGraphicsMode] & 3;
}

// Recomputes every derived field.
inline void Derive() {
  DeriveSequencer();
  DeriveGraphics();
}

// A port write other than to Input Status 1's address.
inline void VgaPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C4:
      vga.seqIndex = value;
      break;
    case 0x3C5:
      vga.seq[vga.seqIndex & 7] = value;
      DeriveSequencer();
      break;
    case 0x3CE:
      vga.gcIndex = value;
      break;
    case 0x3CF:
      vga.gc[vga.gcIndex & 15] = value;
      DeriveGraphics();
      break;
    case 0x3D4:
      vga.crtcIndex = value;
      break;
    case 0x3D5:
      vga.crtc[vga.crtcIndex & 31] = value;
      break;
    case 0x3C7:
      vga.dacReadIndex = value;
      vga.dacReadStep = 0;
      break;
    case 0x3C8:
      vga.dacWriteIndex = value;
      vga.dacWriteStep = 0;
      vga.dacPending = 0;
      break;
    case 0x3C9:
      // The three components of an entry are collected and stored together,
      // then the index moves on.
      if (vga.dacWriteStep < 2) {
        vga.dacPending |= static_cast<uint32_t>(value & 0x3F)
                          << (8 * vga.dacWriteStep);
        ++vga.dacWriteStep;
      } else {
        uint8_t* entry = &vga.dac[3 * vga.dacWriteIndex];
        entry[0] = static_cast<uint8_t>(vga.dacPending);
        entry[1] = static_cast<uint8_t>(vga.dacPending >> 8);
        entry[2] = value & 0x3F;
        vga.dacPending = 0;
        vga.dacWriteStep = 0;
        ++vga.dacWriteIndex;
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
