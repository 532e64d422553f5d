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

extern GlyphStream ScreenText;
extern GlyphStream BitmapText;
extern GlyphStream StripText;

void BeginScreenText(const TextScript* script, const Font* font,
                     uint16_t limit);
void DrawScreenText(uint16_t x, uint16_t offset);
void BeginBitmapText(const TextScript* script, const Font* font,
                     uint16_t limit);
void DrawBitmapText(uint8_t* bitmap, uint16_t x, uint16_t offset);
void BeginStripText(const TextScript* script, const Font* font,
                    uint16_t limit);
void DrawStripText(uint8_t* strip, uint16_t x, uint16_t offset);
