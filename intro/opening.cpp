// The opening stages: the backdrop of small repeated text, the logo rendered
// into LogoBitmap, its 151-frame squash and stretch, and the bake of the last
// frame into the backdrop.
#include "glyphs/font.h"
#include "glyphs/resources/resources.h"
#include "glyphs/streams.h"
#include "intro/intro.h"
#include "intro/stages.h"
#include "intro/waves.h"
#include "vga/pages.h"
#include "vga/stretch.h"

// Loop variables of the stages: the backdrop row or zoom frame, and the page
// offset of the current backdrop row.
static uint16_t Counter = 0;
static uint16_t RowOffset = 0;

// The backdrop's layout: 22 rows of text, nine lines apart.
static const uint16_t BackdropRows = 22;
static const uint16_t BackdropRowStep = 9 * BytesPerLine;

// The logo's place and the zoom's length.
static const int16_t LogoLeft = 50;
static const uint16_t ZoomFrames = 151;
static const uint8_t ZoomStartPhase = 200;

// Draws the backdrop text into BackdropPage, shows PageA and copies the
// backdrop into both visible pages.
void BuildBackdrop() {
  LoadFont(SmallFont, FontSlot, 0);
  SetDrawPage(BackdropPage);
  // Without a font (a heap too small for it) the backdrop stays black.
  if (FontSlot != nullptr) {
    BeginScreenText(BackdropScript, FontSlot, 320);
    RowOffset = 0;
    for (Counter = 0; Counter < BackdropRows; ++Counter) {
      DrawScreenText(0, RowOffset);
      RowOffset = static_cast<uint16_t>(RowOffset + BackdropRowStep);
    }
    FreeFont(FontSlot);
  }
  ShowPage(PageA);
  SetDrawPage(PageA);
  CopyVideo(BackdropPage, PageA, PageBytes);
  CopyVideo(BackdropPage, PageB, PageBytes);
}

// Renders the logo text once into LogoBitmap.
void RenderLogo() {
  LoadFont(LogoFont, FontSlot, 100);
  if (FontSlot == nullptr) return;  // the logo stays transparent
  BeginBitmapText(LogoScript, FontSlot, LogoWidth);
  DrawBitmapText(LogoBitmap, 0, 0);
  FreeFont(FontSlot);
}

// 151 frames of the logo over the backdrop, one per retrace: its height and the
// widening of each line follow SwingTable as Phase advances.
void ZoomLogo() {
  Phase = ZoomStartPhase;
  for (Counter = 0; Counter < ZoomFrames; ++Counter) {
    FlipPages();
    CopyToDrawPage(BackdropPage, 0, PageBytes);
    const int16_t swing = SwingTable[Phase];
    // The top line is (s + 40) div 2; times 80 as shifts, with no multiply
    // in the frame loop.
    const uint16_t top = static_cast<uint16_t>(swing + 40) >> 1;
    const uint16_t rowOffset = static_cast<uint16_t>((top << 6) + (top << 4));
    StretchLogo(LogoBitmap, LogoLeft, rowOffset, LogoWidth, LogoHeight,
                static_cast<uint16_t>(swing + 60), &SwingTable[Phase]);
    Phase = static_cast<uint8_t>(Phase + 4);
  }
}

// Makes the page drawn last the backdrop, and copies it into the shown page, so
// that all three pages hold the last frame.
void BakeLogo() {
  if (PageToggle == 0) {
    CopyVideo(PageA, BackdropPage, PageBytes);
    CopyVideo(BackdropPage, PageB, PageBytes);
  } else {
    CopyVideo(PageB, BackdropPage, PageBytes);
    CopyVideo(BackdropPage, PageA, PageBytes);
  }
}
