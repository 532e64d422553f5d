// Font resources (glyph pixels packed at a few bits per pixel) and their
// unpacked form (one palette index per pixel), with the same 537-byte header.
#pragma once

#include <stdint.h>

// A font is addressed as bytes at fixed offsets, little-endian.
typedef uint8_t FontResource;
typedef uint8_t Font;

constexpr uint16_t FontHeightOffset = 16;
constexpr uint16_t FontGlyphsOffset = 17;
constexpr uint16_t FontPixelCountOffset = 529;
constexpr uint16_t FontBitsPerPixelOffset = 534;
constexpr uint16_t FontHeaderSize = 537;
constexpr uint16_t NoGlyph = 0xFFFF;

// Unpacks a resource into a new block from the heap; destination is null
// when the heap has no room.
void LoadFont(const FontResource* resource, Font*& destination,
              uint8_t colorBase);
// Gives back a font's block, its size taken from its own header.
void FreeFont(Font* font);
