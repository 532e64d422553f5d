// Font unpacking: a packed FontResource becomes a Font of one palette index
// per pixel in a block from the heap, with a vertical colour ramp per glyph.
#include "glyphs/font.h"

#include "platform/platform.h"

// The little-endian 16-bit value at byte `at` of a font.
static uint16_t Read16(const uint8_t* bytes, uint16_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Copies the header and unpacks the pixels. Pixel i with packed value v > 0
// becomes (colorBase + v + i mod height) mod 256; v = 0 stays 0. The packed
// bits are read from the least significant end of each byte, a value taking
// bits from the next byte when it straddles two.
void LoadFont(const FontResource* resource, Font*& destination,
              uint8_t colorBase) {
  destination = nullptr;
  const uint16_t count = Read16(resource, FontPixelCountOffset);
  Font* font = HeapAlloc(static_cast<uint16_t>(count + FontHeaderSize));
  destination = font;
  if (font == nullptr) return;

  for (uint16_t i = 0; i < FontHeaderSize; ++i) font[i] = resource[i];

  const uint8_t height = resource[FontHeightOffset];
  const uint8_t bits = resource[FontBitsPerPixelOffset];
  const uint16_t valueMask = static_cast<uint16_t>((1u << bits) - 1);
  const uint8_t* packed = resource + FontHeaderSize;
  uint8_t* pixel = font + FontHeaderSize;

  // The bit reader: unused bits at the bottom of a 16-bit accumulator. A
  // byte is taken only when the held bits do not make a whole value, so no
  // byte beyond the last needed one is read.
  uint16_t held = 0;
  uint8_t heldBits = 0;
  // i mod height, kept as a running row within the current column.
  uint16_t row = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (heldBits < bits) {
      held = static_cast<uint16_t>(held | *packed++ << heldBits);
      heldBits = static_cast<uint8_t>(heldBits + 8);
    }
    const uint16_t value = held & valueMask;
    held = static_cast<uint16_t>(held >> bits);
    heldBits = static_cast<uint8_t>(heldBits - bits);

    const uint16_t color = static_cast<uint16_t>(colorBase + value + row);
    pixel[i] = value == 0 ? 0 : static_cast<uint8_t>(color);
    if (++row == height) row = 0;
  }
}

// Gives back the pixelCount + 537 bytes of a font, the count read from the
// font's own header.
void FreeFont(Font* font) {
  const uint16_t count = Read16(font, FontPixelCountOffset);
  HeapFree(font, static_cast<uint16_t>(count + FontHeaderSize));
}
