// Planar mode, the three pages in video memory, page flips on the retrace and
// latch copies.
#pragma once

#include <stdint.h>

// Page offsets in video memory; a page is 200 lines of 80 bytes per plane.
constexpr uint16_t PageA = 0x0000;
constexpr uint16_t PageB = 0x3F00;
constexpr uint16_t BackdropPage = 0x7E00;
constexpr uint16_t BytesPerLine = 80;
constexpr uint16_t PageBytes = 16000;

// The BIOS video mode that was active when EnterPlanarMode ran.
extern uint8_t SavedMode;
// Offset of the page that drawing addresses; always a multiple of 16.
extern uint16_t DrawPage;
// Which way the next FlipPages goes: 0 shows PageA, 1 shows PageB.
extern uint8_t PageToggle;

bool HasColorVga();
void EnterPlanarMode();
void LeavePlanarMode();
void WaitRetrace();
void ShowPage(uint16_t offset);
void SetDrawPage(uint16_t offset);
void FlipPages();
void CopyToDrawPage(uint16_t source, uint16_t destination, uint16_t count);
void CopyVideo(uint16_t source, uint16_t destination, uint16_t count);
