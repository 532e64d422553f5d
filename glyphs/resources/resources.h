// The built-in fonts and text scripts, stored in the program.
#pragma once

#include <stdint.h>

#include "glyphs/font.h"
#include "glyphs/streams.h"

// Each font's size counts its 537-byte header: SmallFont has 580 - 537 = 43 bytes of packed
// pixels.
constexpr uint16_t LogoFontBytes = 1357;
constexpr uint16_t SmallFontBytes = 580;
constexpr uint16_t ScrollFontBytes = 1631;
// Two spacing bytes, nine characters, the stop and the closing zero: 2 + 9 + 1 + 1 = 13.
constexpr uint16_t LogoScriptBytes = 13;
constexpr uint16_t BackdropScriptBytes = 13;
constexpr uint16_t ScrollScriptBytes = 439;

extern const FontResource LogoFont[LogoFontBytes];
extern const FontResource SmallFont[SmallFontBytes];
extern const FontResource ScrollFont[ScrollFontBytes];
extern const TextScript LogoScript[LogoScriptBytes];
extern const TextScript BackdropScript[BackdropScriptBytes];
extern const TextScript ScrollScript[ScrollScriptBytes];
