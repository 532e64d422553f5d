// What every backend of platform.h must do as a PC does, checked through the
// interface alone: the planar video memory with its Map Mask, Read Map
// Select, write mode 1, word writes and block copies; the DAC's
// auto-increment, by single writes and by blocks; the mode query of int 10h;
// the heap; the processor class. Written as the intro's modules are
// (freestanding, no exceptions), so that each backend's own build runs it:
// the emulated PC, the browser build under node, INTRO.COM's build in
// DOSBox. It writes one line for each check that fails and a last line with
// the count, and ends with exit code 0 when all passed, 1 otherwise.
#include "tests/platform/conformance/conformance.h"

#include "platform/platform.h"
#include "vga/registers.h"

namespace {

// Checks run and failed so far.
uint16_t Checks = 0;
uint16_t Failures = 0;

// Writes a text of at most 80 characters and CR LF.
void WriteLine(const char* text) {
  char line[82];
  uint16_t length = 0;
  while (text[length] != 0 && length < 80) {
    line[length] = text[length];
    ++length;
  }
  line[length] = '\r';
  line[length + 1] = '\n';
  PlatformWrite(line, static_cast<uint16_t>(length + 2));
}

// Counts a check, and names it when it failed.
void Check(bool passed, const char* what) {
  ++Checks;
  if (passed) return;
  ++Failures;
  WriteLine(what);
}

void SetRegister(uint16_t indexPort, uint8_t index, uint8_t value) {
  PortOut(indexPort, index);
  PortOut(static_cast<uint16_t>(indexPort + 1), value);
}

// The byte of plane `plane` at `offset`, through Read Map Select.
uint8_t PlaneByte(uint8_t plane, uint16_t offset) {
  SetRegister(GraphicsIndex, GcReadMapSelect, plane);
  return VideoRead(offset);
}

// Function 0Fh of int 10h: AX as it answers, the mode in AL.
uint16_t QueryMode() {
  BiosRegs regs = {};
  regs.ax = 0x0F00;
  BiosInterrupt(VideoInterrupt, regs);
  return regs.ax;
}

void SetMode(uint8_t mode) {
  BiosRegs regs = {};
  regs.ax = mode;
  BiosInterrupt(VideoInterrupt, regs);
}

// Mode 13h unchained: chain-4 and odd/even off, all planes enabled.
void EnterUnchainedMode() {
  SetMode(Mode13h);
  SetRegister(SequencerIndex, SeqMemoryMode, 0x06);
  SetRegister(SequencerIndex, SeqMapMask, 0x0F);
}

// Sets write mode `mode` (0 or 1), keeping the other Graphics Mode bits.
void SetWriteMode(uint8_t mode) {
  PortOut(GraphicsIndex, GcGraphicsMode);
  const uint8_t value = PortIn(GraphicsData);
  PortOut(GraphicsData, static_cast<uint8_t>((value & ~0x03) | mode));
}

void CheckWordWrites() {
  // The low byte at the offset, the high byte after it, in every plane.
  VideoWrite16(0x1234, 0xBBAA);
  bool ordered = true;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    ordered = ordered && PlaneByte(plane, 0x1234) == 0xAA &&
              PlaneByte(plane, 0x1235) == 0xBB;
  }
  Check(ordered, "VideoWrite16: low byte at the offset, high byte after it");
  // The word at the window's last byte wraps to its first.
  VideoWrite16(0xFFFF, 0x2211);
  Check(PlaneByte(2, 0xFFFF) == 0x11 && PlaneByte(2, 0x0000) == 0x22,
        "VideoWrite16: a word at FFFFh wraps to offset 0");
}

void CheckPlanes() {
  // The Map Mask chooses the planes a write reaches.
  VideoWrite16(0x0100, 0x0000);
  SetRegister(SequencerIndex, SeqMapMask, 0x04);
  VideoWrite(0x0100, 0x5A);
  SetRegister(SequencerIndex, SeqMapMask, 0x0F);
  Check(PlaneByte(0, 0x0100) == 0 && PlaneByte(1, 0x0100) == 0 &&
            PlaneByte(2, 0x0100) == 0x5A && PlaneByte(3, 0x0100) == 0,
        "Map Mask 04h: a write reaches plane 2 alone");
  // Bits 4 to 7 of the Map Mask enable nothing of their own.
  SetRegister(SequencerIndex, SeqMapMask, 0x21);
  VideoWrite(0x0101, 0x77);
  SetRegister(SequencerIndex, SeqMapMask, 0x0F);
  Check(PlaneByte(0, 0x0101) == 0x77 && PlaneByte(1, 0x0101) == 0,
        "Map Mask 21h: a write reaches plane 0 alone");
}

void CheckLatchCopy() {
  // Four planes of one byte, copied by a read and a write in write mode 1.
  for (uint8_t plane = 0; plane < 4; ++plane) {
    SetRegister(SequencerIndex, SeqMapMask, static_cast<uint8_t>(1 << plane));
    VideoWrite(0x0200, static_cast<uint8_t>(0x10 + plane));
  }
  SetRegister(SequencerIndex, SeqMapMask, 0x0F);
  SetWriteMode(1);
  VideoRead(0x0200);
  VideoWrite(0x0300, 0x00);
  SetWriteMode(0);
  bool copied = true;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    copied = copied && PlaneByte(plane, 0x0300) == 0x10 + plane;
  }
  Check(copied, "write mode 1: the latches of all four planes are copied");
}

// Writes `bytes` at `offset` on, wrapping, in all four planes (write mode 0).
void Fill(uint16_t offset, const uint8_t* bytes, uint16_t count) {
  SetRegister(SequencerIndex, SeqMapMask, 0x0F);
  for (uint16_t k = 0; k < count; ++k)
    VideoWrite(static_cast<uint16_t>(offset + k), bytes[k]);
}

// Whether plane `plane` holds `bytes` from `offset` on, wrapping.
bool Holds(uint8_t plane, uint16_t offset, const uint8_t* bytes,
           uint16_t count) {
  for (uint16_t k = 0; k < count; ++k) {
    if (PlaneByte(plane, static_cast<uint16_t>(offset + k)) != bytes[k])
      return false;
  }
  return true;
}

void CheckBlockCopy() {
  // A copy goes forward byte by byte: onto its own source one byte on, the
  // first byte repeats; one byte back, the bytes move down.
  const uint8_t four[4] = {1, 2, 3, 4};
  Fill(0x0400, four, 4);
  SetWriteMode(1);
  VideoCopy(0x0400, 0x0401, 3);
  SetWriteMode(0);
  const uint8_t repeated[4] = {1, 1, 1, 1};
  Check(Holds(3, 0x0400, repeated, 4),
        "VideoCopy: one byte on, the first byte repeats");
  Fill(0x0500, four, 4);
  SetWriteMode(1);
  VideoCopy(0x0501, 0x0500, 3);
  SetWriteMode(0);
  const uint8_t moved[4] = {2, 3, 4, 4};
  Check(Holds(0, 0x0500, moved, 4), "VideoCopy: one byte back, bytes move");
  // Both ends wrap within the window; the latches end with the last byte
  // read, as a write in write mode 1 after the copy shows.
  Fill(0xFFFE, four, 4);
  SetWriteMode(1);
  VideoCopy(0xFFFE, 0x7FFE, 4);
  VideoWrite(0x0600, 0);
  SetWriteMode(0);
  Check(Holds(1, 0x7FFE, four, 4), "VideoCopy: the source wraps at 64 KB");
  Check(PlaneByte(2, 0x0600) == 4, "VideoCopy: the latches hold the last byte");
  Fill(0x0700, four, 4);
  SetWriteMode(1);
  VideoCopy(0x0700, 0xFFFE, 4);
  SetWriteMode(0);
  Check(Holds(2, 0xFFFE, four, 4), "VideoCopy: the destination wraps at 64 KB");
  // In write mode 0 each byte read (the plane Read Map Select names) is
  // written through the Map Mask.
  const uint8_t other[4] = {9, 9, 9, 9};
  Fill(0x0800, other, 4);
  SetRegister(SequencerIndex, SeqMapMask, 0x04);
  SetRegister(GraphicsIndex, GcReadMapSelect, 0);
  VideoCopy(0x0700, 0x0800, 4);
  SetRegister(SequencerIndex, SeqMapMask, 0x0F);
  Check(Holds(2, 0x0800, four, 4) && Holds(1, 0x0800, other, 4),
        "VideoCopy: in write mode 0, through the Map Mask");
}

// Whether the DAC's entries from `first` on (wrapping) hold `components`.
bool DacHolds(uint8_t first, const uint8_t* components, uint16_t count) {
  PortOut(DacReadIndex, first);
  bool same = true;
  for (uint16_t k = 0; k < count; ++k)
    same = PortIn(DacData) == components[k] && same;
  return same;
}

void CheckDac() {
  // Three components an entry, the index moving on after the third.
  PortOut(DacWriteIndex, 5);
  const uint8_t written[6] = {1, 2, 3, 60, 61, 62};
  for (uint8_t v : written) PortOut(DacData, v);
  Check(DacHolds(5, written, 6), "DAC: entries 5 and 6 read back as written");
}

void CheckDacBlock() {
  // Blocks of writes, as that many single writes: from an entry's start
  // past entry 255 to entry 0; from where single writes left an entry to
  // the middle of another, which single writes complete.
  const uint8_t whole[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  PortOut(DacWriteIndex, 253);
  PortOutBytes(DacData, whole, 12);
  Check(DacHolds(253, whole, 12),
        "PortOutBytes: DAC entries 253 to 0, from an entry's start");
  PortOut(DacWriteIndex, 254);
  PortOut(DacData, 20);
  const uint8_t middle[7] = {21, 22, 30, 31, 32, 40, 41};
  PortOutBytes(DacData, middle, 7);
  PortOut(DacData, 42);
  const uint8_t entries[9] = {20, 21, 22, 30, 31, 32, 40, 41, 42};
  Check(DacHolds(254, entries, 9),
        "PortOutBytes: DAC entries 254 to 0, from an entry's middle");
}

// Function 0Fh of int 10h: the mode in AL and its columns in AH, 40 in
// mode 13h and 80 in the colour text mode.
void CheckModeQuery(uint8_t mode, uint8_t columns, const char* what) {
  SetMode(mode);
  Check(QueryMode() == (columns << 8 | mode), what);
}

void CheckHeap(uint16_t heapBytes) {
  uint8_t* a = HeapAlloc(7040);
  uint8_t* b = HeapAlloc(5120);
  Check(a != nullptr && b != nullptr, "heap: two work buffers");
  if (a != nullptr && b != nullptr) {
    Check(b >= a + 7040 || a >= b + 5120, "heap: blocks do not overlap");
    for (uint16_t k = 0; k < 5120; ++k) b[k] = 0xEE;
    a[7039] = 0x11;
    Check(a[7039] == 0x11 && b[0] == 0xEE, "heap: blocks keep their bytes");
    HeapFree(b, 5120);
    uint8_t* c = HeapAlloc(5120);
    Check(c != nullptr, "heap: a block given back can be taken again");
    if (c != nullptr) HeapFree(c, 5120);
  }
  if (a != nullptr) HeapFree(a, 7040);
  Check(HeapAlloc(0) == nullptr, "heap: no block of 0 bytes");
  // All of a free heap is one block: a block that fills its gap exactly
  // (here the whole heap) is given.
  uint8_t* whole = HeapAlloc(heapBytes);
  Check(whole != nullptr, "heap: one block of the whole heap's size");
  if (whole != nullptr) {
    Check(HeapAlloc(1) == nullptr, "heap: no byte left beside the whole");
    whole[0] = 0x22;
    whole[heapBytes - 1] = 0x33;
    HeapFree(whole, heapBytes);
  }
}

// The count as decimal digits.
void WriteCount(char* text, uint16_t count) {
  char digits[6];
  uint16_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + count % 10);
    count = static_cast<uint16_t>(count / 10);
  } while (count != 0);
  while (n > 0) *text++ = digits[--n];
  *text = 0;
}

}  // namespace

void RunConformance(uint16_t heapBytes) {
  Check(ProcessorClass() <= 2, "the processor class is 0, 1 or 2");
  const uint8_t savedMode = static_cast<uint8_t>(QueryMode());

  EnterUnchainedMode();
  CheckWordWrites();
  CheckPlanes();
  CheckLatchCopy();
  CheckBlockCopy();
  CheckDac();
  CheckDacBlock();
  CheckModeQuery(Mode13h, 40, "int 10h 0Fh: mode 13h, 40 columns");
  CheckModeQuery(0x03, 80, "int 10h 0Fh: mode 03h, 80 columns");
  SetMode(savedMode);
  CheckHeap(heapBytes);

  char line[64] = "platform conformance: ";
  WriteCount(line + 22, Checks);
  char* end = line + 22;
  while (*end != 0) ++end;
  const char* tail = Failures == 0 ? " checks passed" : " checks, some failed";
  while (*tail != 0) *end++ = *tail++;
  *end = 0;
  WriteLine(line);
  PlatformExit(Failures == 0 ? 0 : 1);
}
