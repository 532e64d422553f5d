// The emulated VGA: four planes of video memory with their latches, the
// sequencer, graphics controller and CRTC registers behind their index and
// data ports, and the colour DAC. Its state and the hot accesses are in
// platform_inline.h; here are the mode sets and what the machine reads.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace pc {

// Power-on state, then what the BIOS mode set leaves for mode 13h or for a
// text mode.
void VgaReset();
// Forgets what was put down as written, once the display has sampled it.
void ClearWritten();
void VgaSetMode13h();
void VgaSetTextMode();

// The start address the CRTC registers hold now.
inline uint16_t VgaStartAddress() {
  return static_cast<uint16_t>(vgaRegisters.crtc[0x0C] << 8 |
                               vgaRegisters.crtc[0x0D]);
}

// Recomputes every field of the memory path from the registers.
inline void Derive() {
  WriteSequencer(SeqMapMask, vgaRegisters.seq[SeqMapMask]);
  WriteSequencer(SeqMemoryMode, vgaRegisters.seq[SeqMemoryMode]);
  WriteGraphics(GcReadMapSelect, vgaRegisters.gc[GcReadMapSelect]);
  WriteGraphics(GcGraphicsMode, vgaRegisters.gc[GcGraphicsMode]);
}

}  // namespace pc
