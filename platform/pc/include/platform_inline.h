// The emulated PC's hot platform calls: the port accesses and the video-memory
// window, defined inline so that a drawing loop compiles to the VGA's own
// register, latch and plane-mask work. Included at the end of
// platform/platform.h, so it is compiled into the intro's modules, in their
// dialect: C++17, freestanding, no exceptions, no RTTI. Only <stdint.h>, and
// nothing here throws; the out-of-line calls it makes may.
//
// The VGA's state is kept in separate objects, not one struct: video memory,
// the latches, the registers, the fields the memory path reads, the DAC.
// A store into video memory then cannot, as far as the compiler knows,
// change a register or a derived field, so a drawing loop keeps those in
// registers of its own and is compiled once for each write mode and mask
// instead of reloading them for every byte.
#pragma once

#include <stdint.h>

namespace pc {

// ------------------------------------------------------------------ the VGA

// Video memory, plane-packed: plane p of offset o is bits 8p..8p+7 of
// vram[o], so a latch load is one read and a masked write one and-or.
extern uint32_t vram[65536];

// The four latches, loaded from all planes by every read.
extern uint32_t latch;

// The sequencer, graphics controller and CRTC: the registers each block's
// index selects.
struct VgaRegisters {
  uint8_t seq[8];
  uint8_t gc[16];
  uint8_t crtc[32];
};
extern VgaRegisters vgaRegisters;

// The three index registers, apart from the registers they select: a store
// into a selected register then cannot change an index, as far as the
// compiler knows, so a loop that writes one data port over and over (a
// plane's Map Mask for each column) looks its register up once.
struct VgaIndices {
  uint8_t seq;
  uint8_t gc;
  uint8_t crtc;
};
extern VgaIndices vgaIndices;

// What the memory path reads, derived from the registers whenever one of
// them is written.
struct MemoryPath {
  uint32_t planeMask;  // 0xFF in each byte whose plane the Map Mask enables
  uint8_t readShift;   // 8 * Read Map Select
  uint8_t writeMode;   // Graphics Mode bits 1-0
  bool chain4;         // Memory Mode bit 3
  // Whether a write to one plane is a single byte's store: write mode 0,
  // chain-4 off.
  bool byteStores;
  // The one plane that a write reaches, when a write is a single byte's
  // store (write mode 0, chain-4 off, one plane enabled); NoBytePlane
  // otherwise.
  uint8_t bytePlane;
};
constexpr uint8_t NoBytePlane = 0xFF;
extern MemoryPath memoryPath;

// The DAC: 256 entries of 6-bit red, green, blue.
extern uint8_t dac[768];

// Whether video memory, and the DAC's entries, may have changed since the
// display's last sample: set by every write to them, cleared by the machine
// as it makes a sample, so that the display can tell a picture that cannot
// have changed without comparing it. Objects of their own, so that a drawing
// loop's setting of one is a single store after the loop.
extern bool vramWritten;
extern bool dacWritten;

// Where video memory may have been written since the display's last sample,
// for the display to compare only the rows that can have changed: a bit for
// each granule of 16 words, or everything. A plain write (VideoWrite) only
// sets vramWritten, a single store after a drawing loop; what it wrote is
// put down when its span ends (PutDownWrites): as the span the loop said it
// writes in (VideoWriteSpan), or as everything when it said none. A latch
// copy puts down its own range.
constexpr uint32_t WrittenGranuleWords = 16;
constexpr uint32_t WrittenGranules = 65536 / WrittenGranuleWords;
struct WrittenSpans {
  uint64_t granules[WrittenGranules / 64];
  bool everything;
  // The words of `granules` that can have a bit set: first to end.
  uint16_t firstWord;
  uint16_t endWord;
};
extern WrittenSpans written;

// Whether anything is put down at all.
inline bool AnyWritten() {
  return written.everything || written.firstWord < written.endWord;
}

// The span the plain writes since the last VideoWriteSpan land in, while
// `open`.
struct DeclaredSpan {
  uint16_t offset;
  uint16_t count;
  bool open;
};
extern DeclaredSpan declaredSpan;

// Puts down `count` words from `offset`, wrapping within the window.
void MarkWritten(uint16_t offset, uint32_t count);
// Puts down the plain writes since the span began, with vramWritten set,
// and clears it.
void PutDownPlainWrites();

// Puts down the plain writes since the span began (none when vramWritten is
// clear) and ends the span: called at every declaration, latch copy, wait
// and sample, the call only when something is to be put down.
inline void PutDownWrites() {
  if (vramWritten) PutDownPlainWrites();
  declaredSpan.open = false;
}

// The DAC's port state.
struct DacPorts {
  // The components written to the entry at the write index so far, red in
  // bits 0-7 and green in 8-15, and their count in bits 24-31: one word, so
  // that a write reads and stores one field and collecting never reads back
  // bytes just stored.
  uint32_t collected;
  uint8_t writeIndex;
  uint8_t readIndex;
  uint8_t readStep;  // components read from the current entry so far
};
extern DacPorts dacPorts;

// The count of components in DacPorts::collected: one step.
constexpr uint32_t DacStep = 1u << 24;

// ------------------------------------------------- what every access checks

// Non-zero when the machine has something pending before the next port
// read: another thread has left something in its inbox (a keystroke, a
// request to end), or an event is due at the present instant. Read and
// written with the atomic builtins, so that a port read checks one byte.
extern uint8_t pending;

// Brings the machine up to the clock's present: takes what the inbox holds
// and processes every event due by now. Ends the run (it throws) when a
// request to end is among them.
void CatchUp();

// Brings the machine up to its present before a port read: in the usual
// case, nothing due and nothing sent, one load and a branch.
inline void Sync() {
  if (__atomic_load_n(&pending, __ATOMIC_RELAXED) != 0) CatchUp();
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

// The plane of each Map Mask value that enables exactly one.
inline constexpr uint8_t OnePlane[16] = {
    NoBytePlane, 0,           1,           NoBytePlane,
    2,           NoBytePlane, NoBytePlane, NoBytePlane,
    3,           NoBytePlane, NoBytePlane, NoBytePlane,
    NoBytePlane, NoBytePlane, NoBytePlane, NoBytePlane,
};

// Recomputes MemoryPath::bytePlane from the Map Mask's value `mapMask`.
inline void DeriveBytePlane(uint8_t mapMask) {
  memoryPath.bytePlane =
      memoryPath.byteStores ? OnePlane[mapMask & 15] : NoBytePlane;
}

// Recomputes MemoryPath::byteStores, and bytePlane with it.
inline void DeriveByteStores() {
  memoryPath.byteStores = memoryPath.writeMode == 0 && !memoryPath.chain4;
  DeriveBytePlane(vgaRegisters.seq[SeqMapMask]);
}

// Stores a sequencer register and the fields derived from it.
inline void WriteSequencer(uint8_t index, uint8_t value) {
  vgaRegisters.seq[index & 7] = value;
  if ((index & 7) == SeqMapMask) {
    memoryPath.planeMask = PlaneMasks[value & 15];
    DeriveBytePlane(value);
  } else if ((index & 7) == SeqMemoryMode) {
    memoryPath.chain4 = (value & 0x08) != 0;
    DeriveByteStores();
  }
}

// Stores a graphics controller register and the fields derived from it.
inline void WriteGraphics(uint8_t index, uint8_t value) {
  vgaRegisters.gc[index & 15] = value;
  if ((index & 15) == GcReadMapSelect) {
    memoryPath.readShift = static_cast<uint8_t>(8 * (value & 3));
  } else if ((index & 15) == GcGraphicsMode) {
    memoryPath.writeMode = value & 3;
    DeriveByteStores();
  }
}

// Writes to the DAC's data port, `count` of them in turn, with the port's
// state kept in registers between them. The three components of an entry
// are collected and stored together, then the index moves on; whole entries
// are copied as they are.
inline void WriteDacData(const uint8_t* bytes, uint16_t count) {
  uint32_t collected = dacPorts.collected;
  uint8_t index = dacPorts.writeIndex;
  bool stored = false;
  uint16_t k = 0;
  // From an entry's start, whole entries up to the last one of the DAC go
  // straight in, three components each.
  if (collected == 0) {
    const uint32_t entries =
        count / 3u < 256u - index ? count / 3u : 256u - index;
    uint8_t* entry = &dac[3 * index];
    for (uint32_t i = 0; i < 3 * entries; ++i) entry[i] = bytes[i] & 0x3F;
    k = static_cast<uint16_t>(3 * entries);
    index = static_cast<uint8_t>(index + entries);
    stored = entries != 0;
  }
  for (; k < count; ++k) {
    const uint32_t component = bytes[k] & 0x3Fu;
    if (collected < 2 * DacStep) {
      collected = (collected | component << (collected >> 21)) + DacStep;
    } else {
      uint8_t* entry = &dac[3 * index];
      entry[0] = static_cast<uint8_t>(collected);
      entry[1] = static_cast<uint8_t>(collected >> 8);
      entry[2] = static_cast<uint8_t>(component);
      collected = 0;
      ++index;
      stored = true;
    }
  }
  dacPorts.collected = collected;
  dacPorts.writeIndex = index;
  if (stored) dacWritten = true;
}

// A port write; Input Status 1's address takes none.
inline void VgaPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C4:
      vgaIndices.seq = value;
      break;
    case 0x3C5:
      WriteSequencer(vgaIndices.seq, value);
      break;
    case 0x3CE:
      vgaIndices.gc = value;
      break;
    case 0x3CF:
      WriteGraphics(vgaIndices.gc, value);
      break;
    case 0x3D4:
      vgaIndices.crtc = value;
      break;
    case 0x3D5:
      vgaRegisters.crtc[vgaIndices.crtc & 31] = value;
      break;
    case 0x3C7:
      dacPorts.readIndex = value;
      dacPorts.readStep = 0;
      break;
    case 0x3C8:
      dacPorts.writeIndex = value;
      dacPorts.collected = 0;
      break;
    case 0x3C9:
      WriteDacData(&value, 1);
      break;
    default:
      break;
  }
}

// A write of any kind but a single plane's byte store: several planes
// through the Map Mask, write mode 1, chain-4. Out of line, so that a loop
// that stores to one plane (the stretcher, the composite) stays small enough
// for the compiler to unroll and to specialise for its plane; the other
// writes are few (the backdrop, clears, text) or latch copies (VideoCopy).
[[gnu::noinline, gnu::cold]] void WriteMasked(uint16_t offset, uint8_t value);

}  // namespace pc

// ------------------------------------------------------- the platform calls

inline uint8_t PortIn(uint16_t port) {
  pc::Sync();
  if (port == 0x3DA) return pc::ReadInputStatus();
  return pc::VgaPortIn(port);
}

// A port write takes no Sync. The clock moves only in waits, and no port
// write makes an event due, so nothing falls due at a write that the next
// read, BIOS call or wait would not see at the same virtual moment; and
// what another thread sends (a keystroke, a request to end) changes nothing
// that a write does. So a drawing loop's port writes (a plane's Map Mask
// for each column) are a few stores, and the compiler keeps the VGA's
// state in registers across them, where a possible call to CatchUp would
// make it load everything again after each.
inline void PortOut(uint16_t port, uint8_t value) {
  pc::VgaPortOut(port, value);
}

inline void PortOutBytes(uint16_t port, const uint8_t* bytes, uint16_t count) {
  if (port == 0x3C9) {
    pc::WriteDacData(bytes, count);
    return;
  }
  for (uint16_t k = 0; k < count; ++k) pc::VgaPortOut(port, bytes[k]);
}

inline uint8_t VideoRead(uint16_t offset) {
  using pc::memoryPath;
  pc::latch = pc::vram[offset];
  // Chain-4: the low two address bits choose the plane.
  const uint8_t shift = memoryPath.chain4
                            ? static_cast<uint8_t>(8 * (offset & 3))
                            : memoryPath.readShift;
  return static_cast<uint8_t>(pc::latch >> shift);
}

inline void VideoWrite(uint16_t offset, uint8_t value) {
  using pc::memoryPath;
  pc::vramWritten = true;
#ifndef NDEBUG
  // A write outside the span its loop said it writes in would go unseen
  // by the display's comparison: caught in the checked builds.
  if (pc::declaredSpan.open &&
      static_cast<uint16_t>(offset - pc::declaredSpan.offset) >=
          pc::declaredSpan.count)
    __builtin_trap();
#endif
  // One plane enabled (the stretcher, the composite): that plane's byte of
  // the word, which is byte p of it in memory.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  if (memoryPath.bytePlane != pc::NoBytePlane) {
    uint8_t* const plane =
        reinterpret_cast<uint8_t*>(pc::vram) + memoryPath.bytePlane;
    plane[uintptr_t{4} * offset] = value;
    return;
  }
  // Any other write, out of line.
  pc::WriteMasked(offset, value);
}

inline void VideoWrite16(uint16_t offset, uint16_t value) {
  VideoWrite(offset, static_cast<uint8_t>(value));
  VideoWrite(static_cast<uint16_t>(offset + 1),
             static_cast<uint8_t>(value >> 8));
}

inline void VideoWriteSpan(uint16_t offset, uint16_t count) {
  pc::PutDownWrites();
  pc::declaredSpan = {offset, count, true};
}

inline void VideoCopy(uint16_t source, uint16_t destination, uint16_t count) {
  using pc::memoryPath;
  pc::PutDownWrites();
  // The latch copy of all four planes (write mode 1, every plane enabled,
  // chain-4 off) within the window, where no byte is written before it is
  // read (the destination below the source, or apart from it): each word is
  // replaced by its source's, which a memmove does at once. The latches end
  // with the last source word, which no write reaches before its read.
  const uint32_t sourceEnd = uint32_t{source} + count;
  const uint32_t destinationEnd = uint32_t{destination} + count;
  if (count != 0 && memoryPath.writeMode == 1 &&
      memoryPath.planeMask == 0xFFFFFFFFu && !memoryPath.chain4 &&
      sourceEnd <= 65536 && destinationEnd <= 65536 &&
      (destination <= source || destination >= sourceEnd)) {
    pc::latch = pc::vram[sourceEnd - 1];
    __builtin_memmove(&pc::vram[destination], &pc::vram[source],
                      4 * static_cast<uint32_t>(count));
    pc::MarkWritten(destination, count);
    return;
  }
  for (uint16_t k = 0; k < count; ++k) {
    VideoWrite(static_cast<uint16_t>(destination + k),
               VideoRead(static_cast<uint16_t>(source + k)));
  }
  if (pc::vramWritten) {
    pc::vramWritten = false;
    pc::MarkWritten(destination, count);
  }
}
