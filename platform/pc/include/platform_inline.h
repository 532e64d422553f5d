// The emulated PC's hot platform calls: the port accesses and the video-memory
// window, defined inline so that a drawing loop compiles to the VGA's own
// register, latch and plane-mask work. Included at the end of
// platform/platform.h, so it is compiled into the intro's modules, in their
// dialect: C++17, freestanding, no exceptions, no RTTI. Only <stdint.h>, and
// nothing here throws; the out-of-line calls it makes may.
#pragma once

#include <stdint.h>

namespace pc {

// ------------------------------------------------------------------ the VGA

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

// ------------------------------------------------- what every access checks

// The machine's state that every port access looks at.
struct HotState {
  // The virtual clock, in dot clocks since power-on. It moves only in waits.
  uint64_t now;
  // The time of the next event: nothing is due before it.
  uint64_t dueAt;
  // Non-zero while another thread has left something in the machine's inbox
  // (a keystroke, a request to end). Written and read with the atomic
  // builtins; the inbox itself is behind a lock in the slow path.
  uint8_t inboxPending;
};
extern HotState hot;

// Takes what the inbox holds and processes every event due by now. Ends the
// run (it throws) when a request to end is among them.
void SyncSlow();

// Brings the machine up to its present before a port access: in the usual
// case, nothing due and nothing sent, a load and two compares.
inline void Sync() {
  if (__atomic_load_n(&hot.inboxPending, __ATOMIC_RELAXED) != 0 ||
      hot.now >= hot.dueAt) {
    SyncSlow();
  }
}

// Input Status 1: the retrace bit, waiting for its change when polled.
uint8_t ReadInputStatus();
// Every other port read.
uint8_t VgaPortIn(uint16_t port);

// ------------------------------------------------------------- port writes
//
// A write to a constant port (every one the intro makes) becomes the few
// stores of its own case.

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

// A port write; Input Status 1's address takes none.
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

// ------------------------------------------------------- the platform calls

inline uint8_t PortIn(uint16_t port) {
  pc::Sync();
  if (port == 0x3DA) return pc::ReadInputStatus();
  return pc::VgaPortIn(port);
}

inline void PortOut(uint16_t port, uint8_t value) {
  pc::Sync();
  pc::VgaPortOut(port, value);
}

inline uint8_t VideoRead(uint16_t offset) {
  using pc::vga;
  vga.latch = vga.vram[offset];
  // Chain-4: the low two address bits choose the plane.
  const uint8_t shift =
      vga.chain4 ? static_cast<uint8_t>(8 * (offset & 3)) : vga.readShift;
  return static_cast<uint8_t>(vga.latch >> shift);
}

inline void VideoWrite(uint16_t offset, uint8_t value) {
  using pc::vga;
  uint32_t mask = vga.planeMask;
  if (vga.chain4) mask &= 0xFFu << (8 * (offset & 3));
  const uint32_t data = vga.writeMode == 1 ? vga.latch : value * 0x01010101u;
  uint32_t& word = vga.vram[offset];
  // With all four planes enabled (latch copies, clears) the word is simply
  // replaced: no read of the old planes is needed.
  if (mask == 0xFFFFFFFFu) {
    word = data;
  } else {
    word = (word & ~mask) | (data & mask);
  }
}

inline void VideoWrite16(uint16_t offset, uint16_t value) {
  VideoWrite(offset, static_cast<uint8_t>(value));
  VideoWrite(static_cast<uint16_t>(offset + 1),
             static_cast<uint8_t>(value >> 8));
}
