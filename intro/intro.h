// The intro driver: start-up checks, the work buffers, the fixed sequence of
// stages and the closing text.
#pragma once

#include <stdint.h>

#include "glyphs/font.h"

constexpr uint16_t LogoWidth = 220;
constexpr uint16_t LogoHeight = 32;
constexpr uint16_t LogoBitmapBytes = LogoWidth * LogoHeight;  // 7,040
constexpr uint16_t StripColumns = 320;
constexpr uint16_t StripRows = 16;
constexpr uint16_t ScrollStripBytes = StripColumns * StripRows;  // 5,120

// 220 x 32 logo pixels, row-major, 0 transparent.
extern uint8_t* LogoBitmap;
// 320 x 16 scroller pixels, column-major, 0 empty.
extern uint8_t* ScrollStrip;
// The one font that is unpacked at a time.
extern Font* FontSlot;
// The wave phase of the zoom and of the scroller; wraps modulo 256.
extern uint8_t Phase;

// Everything before the first stage: the checks, the work buffers, the
// planar mode and the palette. Ends the program as RunIntro would when a
// check fails or the heap has no room.
void StartIntro();

// The texts of the start-up's messages and the closing text, with C
// linkage so that a backend's start-up in assembly can write them as well.
// CreditLines ends with a null pointer.
extern "C" {
extern const char FailPrefix[];
extern const char ColorVgaMessage[];
extern const char ProcessorQuestion[];
extern const char OutOfMemoryMessage[];
extern const char* const CreditLines[];
}

[[noreturn]] void RunIntro();
[[noreturn]] void Fail(const char* message);
void PrintCredits();
