// Text scripts and the three glyph streams that turn them into pixel columns.
#pragma once

#include <stdint.h>

#include "glyphs/font.h"

// Glyph codes and the control codes below, read by index from 0.
typedef uint8_t TextScript;
constexpr uint8_t ScriptWrap = 0x00;
constexpr uint8_t ScriptSpacing = 0x05;
constexpr uint8_t ScriptStop = 0x0D;

// The cursor state of one stream.
struct GlyphStream {
  const TextScript* script;
  const Font* font;
  uint16_t limit;
  uint16_t height;
  uint16_t pos;
  uint16_t cursor;
  uint8_t width;
  uint8_t colInGlyph;
  uint8_t gap;
  uint8_t spacing;
  uint8_t stopSeen;
};

// The stream into the draw page of planar video memory (the backdrop).
extern GlyphStream ScreenText;
// The stream into a row-major bitmap whose rows are `limit` bytes (the logo).
extern GlyphStream BitmapText;
// The stream into a column-major strip of `height`-byte columns (scroller).
extern GlyphStream StripText;

// Each Begin starts its stream at the script's first glyph; each Draw passes
// columns from x while x < limit, and returns early after a 0x0D.

// Starts ScreenText on a script and an unpacked font.
void BeginScreenText(const TextScript* script, const Font* font,
                     uint16_t limit);
// Draws into DrawPage; offset is the page byte of the text's top line at
// column 0. Leaves the sequencer index at the Map Mask.
void DrawScreenText(uint16_t x, uint16_t offset);
// Starts BitmapText; limit is also the bitmap's row length.
void BeginBitmapText(const TextScript* script, const Font* font,
                     uint16_t limit);
// Draws into a bitmap; offset is the byte of column 0's top pixel.
// Background pixels are stored as 0.
void DrawBitmapText(uint8_t* bitmap, uint16_t x, uint16_t offset);
// Starts StripText.
void BeginStripText(const TextScript* script, const Font* font, uint16_t limit);
// Draws into a strip; offset is the byte where this call's first column
// begins, whatever x is.
void DrawStripText(uint8_t* strip, uint16_t x, uint16_t offset);
