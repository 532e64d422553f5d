// Planar mode, pages and latch copies.
//
// The display shows one page while drawing goes to another; a page is shown
// by writing the CRTC start address, which the VGA takes over at the next
// vertical retrace. Whole pages and bands are restored by latch copies: in
// write mode 1 one byte read and one byte write move four pixels.
#include "vga/pages.h"

#include "platform/platform.h"
#include "vga/registers.h"

uint8_t SavedMode = 0;
uint16_t DrawPage = PageA;
uint8_t PageToggle = 0;

// Asks the BIOS for the display combination: true only for a VGA with an analog
// colour display.
bool HasColorVga() {
  BiosRegs regs = {};
  regs.ax = 0x1A00;
  BiosInterrupt(VideoInterrupt, regs);
  return (regs.ax & 0xFF) == 0x1A && (regs.bx & 0xFF) == 0x08;
}

// Read-modify-write of one indexed register: keeps the bits not named.
static void ChangeRegister(uint16_t indexPort, uint8_t index, uint8_t clear,
                           uint8_t set) {
  PortOut(indexPort, index);
  const uint16_t dataPort = static_cast<uint16_t>(indexPort + 1);
  const uint8_t value = PortIn(dataPort);
  PortOut(dataPort, static_cast<uint8_t>((value & ~clear) | set));
}

// Saves the current mode, sets mode 13h and unchains it: four planes, 80 bytes
// a line, all of video memory cleared to colour 0, PageA shown.
void EnterPlanarMode() {
  BiosRegs regs = {};
  regs.ax = 0x0F00;
  BiosInterrupt(VideoInterrupt, regs);
  SavedMode = static_cast<uint8_t>(regs.ax & 0xFF);

  regs = {};
  regs.ax = Mode13h;
  BiosInterrupt(VideoInterrupt, regs);

  // Chain-4 off, odd/even off: an offset addresses one byte of every plane.
  ChangeRegister(SequencerIndex, SeqMemoryMode, 0x08, 0x04);

  // All four planes are enabled after the mode set: 32,768 word writes
  // clear all 256 KB.
  uint16_t offset = DrawPage;
  for (uint16_t k = 0; k < 32768; ++k) {
    VideoWrite16(offset, 0);
    offset = static_cast<uint16_t>(offset + 2);
  }

  // Doubleword addressing off, byte mode on.
  ChangeRegister(CrtcIndex, CrtcUnderline, 0x40, 0x00);
  ChangeRegister(CrtcIndex, CrtcModeControl, 0x00, 0x40);
}

// Sets the video mode that was active before EnterPlanarMode.
void LeavePlanarMode() {
  BiosRegs regs = {};
  regs.ax = SavedMode;
  BiosInterrupt(VideoInterrupt, regs);
}

// Polls Input Status 1 until a retrace is not under way, then until one begins:
// returns at the start of a vertical retrace.
void WaitRetrace() {
  while (PortIn(InputStatus1) & StatusVerticalRetrace) {
  }
  while (!(PortIn(InputStatus1) & StatusVerticalRetrace)) {
  }
}

// Shows the page at offset from the next frame on, and returns at the start of
// the retrace that takes it over.
void ShowPage(uint16_t offset) {
  PortOut(CrtcIndex, CrtcStartLow);
  PortOut(CrtcData, static_cast<uint8_t>(offset));
  PortOut(CrtcIndex, CrtcStartHigh);
  PortOut(CrtcData, static_cast<uint8_t>(offset >> 8));
  WaitRetrace();
}

// Makes offset, with its low four bits cleared, the page drawing goes to.
void SetDrawPage(uint16_t offset) {
  DrawPage = static_cast<uint16_t>(offset & 0xFFF0);
}

// Shows the page drawn last and draws into the other one.
void FlipPages() {
  if (PageToggle == 0) {
    ShowPage(PageA);
    SetDrawPage(PageB);
  } else {
    ShowPage(PageB);
    SetDrawPage(PageA);
  }
  PageToggle ^= 1;
}

// Latch copy of count bytes per plane from source to destination, both absolute
// offsets; leaves the Map Mask at 0Fh and write mode 0.
static void LatchCopy(uint16_t source, uint16_t destination, uint16_t count) {
  PortOut(SequencerIndex, SeqMapMask);
  PortOut(SequencerData, 0x0F);
  ChangeRegister(GraphicsIndex, GcGraphicsMode, 0x03, 0x01);
  VideoCopy(source, destination, count);
  ChangeRegister(GraphicsIndex, GcGraphicsMode, 0x01, 0x00);
}

// Latch copy into the draw page: destination is relative to DrawPage.
void CopyToDrawPage(uint16_t source, uint16_t destination, uint16_t count) {
  LatchCopy(source, static_cast<uint16_t>(DrawPage + destination), count);
}

// Latch copy between absolute offsets.
void CopyVideo(uint16_t source, uint16_t destination, uint16_t count) {
  LatchCopy(source, destination, count);
}
