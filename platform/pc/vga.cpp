// The emulated VGA's mode sets, port reads and the writes of more than one
// plane's byte; the rest of the memory path and the port writes are inline,
// in include/platform_inline.h.
//
// What is modelled is what the intro relies on: write modes 0 and 1 through
// the Map Mask, read mode 0 through Read Map Select, the latches, chain-4
// on or off, the CRTC start address (latched by the machine at each retrace)
// and the DAC with its three-access auto-increment. The other registers are
// stored and read back but change nothing: mode 13h leaves set/reset, the bit
// mask, rotation and the logical function neutral, and the intro never
// changes them.
#include "platform/pc/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/machine.h"

namespace pc {

uint32_t vram[65536];
uint32_t latch;
VgaRegisters vgaRegisters;
VgaIndices vgaIndices;
MemoryPath memoryPath;
uint8_t dac[768];
DacPorts dacPorts;
bool vramWritten = true;
bool dacWritten = true;
WrittenSpans written{{}, true, 0, 0};
DeclaredSpan declaredSpan;

// Sets the bits of granules first to last.
static void SetGranules(uint32_t first, uint32_t last) {
  uint64_t* const bits = written.granules;
  const uint32_t a = first / 64, b = last / 64;
  if (written.firstWord >= written.endWord) {
    written.firstWord = static_cast<uint16_t>(a);
    written.endWord = static_cast<uint16_t>(b + 1);
  } else {
    written.firstWord =
        static_cast<uint16_t>(std::min<uint32_t>(written.firstWord, a));
    written.endWord =
        static_cast<uint16_t>(std::max<uint32_t>(written.endWord, b + 1));
  }
  const uint64_t low = ~uint64_t{0} << (first % 64);
  const uint64_t high = ~uint64_t{0} >> (63 - last % 64);
  if (a == b) {
    bits[a] |= low & high;
    return;
  }
  bits[a] |= low;
  for (uint32_t k = a + 1; k < b; ++k) bits[k] = ~uint64_t{0};
  bits[b] |= high;
}

void MarkWritten(uint16_t offset, uint32_t count) {
  if (count == 0) return;
  if (count >= 65536 - WrittenGranuleWords) {
    written.everything = true;
    return;
  }
  // Granules first to last, the part past the window's end from its start.
  const uint32_t first = offset / WrittenGranuleWords;
  const uint32_t last = (offset + count - 1) / WrittenGranuleWords;
  SetGranules(first, std::min(last, WrittenGranules - 1));
  if (last >= WrittenGranules) SetGranules(0, last - WrittenGranules);
}

void PutDownPlainWrites() {
  vramWritten = false;
  if (declaredSpan.open) {
    MarkWritten(declaredSpan.offset, declaredSpan.count);
  } else {
    written.everything = true;
  }
}

void ClearWritten() {
  if (!AnyWritten()) return;
  std::fill(written.granules + written.firstWord,
            written.granules + written.endWord, uint64_t{0});
  written.everything = false;
  written.firstWord = written.endWord = 0;
}

// Video memory, the latches, the DAC and its ports back to 0, which counts
// as a write of both for the display.
static void ClearMemoryAndDac() {
  std::memset(vram, 0, sizeof vram);
  latch = 0;
  std::memset(dac, 0, sizeof dac);
  dacPorts = {};
  vramWritten = dacWritten = true;
  written.everything = true;
}

void VgaReset() {
  ClearMemoryAndDac();
  vgaRegisters = {};
  vgaIndices = {};
  VgaSetTextMode();
}

// A mode set starts from all sequencer, graphics and CRTC registers at 0.
static void ClearRegisters() {
  std::memset(vgaRegisters.seq, 0, sizeof vgaRegisters.seq);
  std::memset(vgaRegisters.gc, 0, sizeof vgaRegisters.gc);
  std::memset(vgaRegisters.crtc, 0, sizeof vgaRegisters.crtc);
}

void VgaSetTextMode() {
  ClearRegisters();
  vgaRegisters.seq[SeqMapMask] = 0x03;
  vgaRegisters.seq[SeqMemoryMode] = 0x02;
  vgaRegisters.gc[GcGraphicsMode] = 0x10;
  vgaRegisters.gc[0x06] = 0x0E;
  vgaRegisters.gc[0x08] = 0xFF;
  vgaRegisters.crtc[0x13] = 0x28;
  vgaRegisters.crtc[0x14] = 0x1F;
  vgaRegisters.crtc[0x17] = 0xA3;
  Derive();
}

void VgaSetMode13h() {
  // The register values a BIOS leaves for mode 13h, as far as they matter:
  // all planes enabled, chain-4, write and read mode 0, 256-colour shift,
  // bit mask FFh, no set/reset or rotation, start address 0, offset 40.
  ClearRegisters();
  vgaRegisters.seq[0x00] = 0x03;
  vgaRegisters.seq[0x01] = 0x01;
  vgaRegisters.seq[SeqMapMask] = 0x0F;
  vgaRegisters.seq[SeqMemoryMode] = 0x0E;
  vgaRegisters.gc[GcGraphicsMode] = 0x40;
  vgaRegisters.gc[0x06] = 0x05;
  vgaRegisters.gc[0x07] = 0x0F;
  vgaRegisters.gc[0x08] = 0xFF;
  vgaRegisters.crtc[0x13] = 0x28;
  vgaRegisters.crtc[0x14] = 0x40;
  vgaRegisters.crtc[0x17] = 0xA3;
  // The mode set reprograms the DAC; no picture is sampled before the
  // program uploads its own palette, so the default colours are not kept.
  ClearMemoryAndDac();
  Derive();
}

void WriteMasked(uint16_t offset, uint8_t value) {
  uint32_t mask = memoryPath.planeMask;
  if (memoryPath.chain4) mask &= 0xFFu << (8 * (offset & 3));
  const uint32_t data = memoryPath.writeMode == 1 ? latch : value * 0x01010101u;
  uint32_t& word = vram[offset];
  // With all four planes enabled (clears) the word is simply replaced: no
  // read of the old planes is needed.
  if (mask == 0xFFFFFFFFu) {
    word = data;
  } else {
    word = (word & ~mask) | (data & mask);
  }
}

uint8_t VgaPortIn(uint16_t port) {
  switch (port) {
    case 0x3C4:
      return vgaIndices.seq;
    case 0x3C5:
      return vgaRegisters.seq[vgaIndices.seq & 7];
    case 0x3CE:
      return vgaIndices.gc;
    case 0x3CF:
      return vgaRegisters.gc[vgaIndices.gc & 15];
    case 0x3D4:
      return vgaIndices.crtc;
    case 0x3D5:
      return vgaRegisters.crtc[vgaIndices.crtc & 31];
    case 0x3C8:
      return dacPorts.writeIndex;
    case 0x3C9: {
      const uint8_t value = dac[3 * dacPorts.readIndex + dacPorts.readStep];
      if (++dacPorts.readStep == 3) {
        dacPorts.readStep = 0;
        ++dacPorts.readIndex;
      }
      return value;
    }
    default:
      return 0xFF;
  }
}

}  // namespace pc
