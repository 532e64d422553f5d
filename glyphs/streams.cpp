// The glyph streams: a text script turned into pixel columns of a font, one
// column at a time, kept in place between draw calls. The three streams share
// one stepping routine; only where a column goes differs.
#include "glyphs/streams.h"

#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/registers.h"

// The stream that draws into planar video memory (the backdrop).
GlyphStream ScreenText;
// The stream that draws into a row-major bitmap (the logo).
GlyphStream BitmapText;
// The stream that draws into a column-major strip (the scroller).
GlyphStream StripText;

// Where a stream's columns go.
enum ColumnSink : uint8_t { ToScreen, ToBitmap, ToStrip };

// The little-endian 16-bit value at byte `at` of a font.
static uint16_t Read16(const uint8_t* bytes, uint16_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Makes glyph `code` the current one: its first column and its width (the low
// byte of its GlyphEntry's width).
static void SelectGlyph(GlyphStream& stream, uint8_t code) {
  const uint16_t entry = static_cast<uint16_t>(FontGlyphsOffset + 4 * code);
  stream.cursor = Read16(stream.font, static_cast<uint16_t>(entry + 2));
  stream.width = stream.font[entry];
}

// Starts a stream at the script's first glyph, with no gap before it. Only a
// single leading 0x05 n is interpreted; it sets the spacing of later glyphs.
static void BeginStream(GlyphStream& stream, const TextScript* script,
                        const Font* font, uint16_t limit) {
  stream.script = script;
  stream.font = font;
  stream.limit = limit;
  stream.colInGlyph = 0;
  stream.pos = 0;
  stream.gap = 0;
  stream.spacing = 0;
  stream.height = Read16(font, FontHeightOffset);
  uint8_t code = script[0];
  if (code == ScriptSpacing) {
    stream.spacing = script[1];
    stream.pos = 2;
    code = script[2];
  }
  SelectGlyph(stream, code);
}

// Moves on to the next glyph of the script, passing any wrap, spacing and
// stop codes on the way. The new glyph gets `spacing` blank columns before
// it, or none when a stop was passed.
static void SwitchGlyph(GlyphStream& stream) {
  const TextScript* script = stream.script;
  stream.colInGlyph = 0;
  ++stream.pos;
  uint8_t code = script[stream.pos];
  stream.stopSeen = 0;
  for (;;) {
    if (code == ScriptStop) {
      stream.stopSeen = 1;
      ++stream.pos;
    } else if (code == ScriptWrap) {
      stream.pos = 0;
    } else if (code == ScriptSpacing) {
      stream.spacing = script[static_cast<uint16_t>(stream.pos + 1)];
      stream.pos = static_cast<uint16_t>(stream.pos + 2);
    } else {
      break;
    }
    code = script[stream.pos];
  }
  SelectGlyph(stream, code);
  stream.gap = stream.spacing;
  if (stream.stopSeen) stream.gap = 0;
}

// Passes columns from x while x < limit, blank ones for a pending gap and
// otherwise the current glyph's next column, which the sink writes. Returns
// at the limit, or at once after a glyph switch that passed a stop code.
//   ToScreen: pixel r of column x to DrawPage + offset + x/4 + 80r in plane
//             x mod 4; zeros skipped.
//   ToBitmap: pixel r to target[offset + x + limit*r]; zeros stored as 0.
//   ToStrip:  pixel r of the k-th column passed in this call to
//             target[offset + height*k + r]; zeros skipped.
static void DrawStream(GlyphStream& stream, ColumnSink sink, uint8_t* target,
                       uint16_t x, uint16_t offset) {
  if (x >= stream.limit) return;
  // The sequencer index stays at the Map Mask for the whole call; each
  // screen column then writes only the mask's data port.
  if (sink == ToScreen) PortOut(SequencerIndex, SeqMapMask);
  const uint16_t height = stream.height;
  uint16_t stripAt = offset;
  for (;;) {
    if (stream.gap > 0) {
      --stream.gap;
    } else {
      const uint8_t* column = stream.font + stream.cursor;
      if (sink == ToScreen) {
        PortOut(SequencerData, static_cast<uint8_t>(1 << (x & 3)));
        uint16_t at = static_cast<uint16_t>(DrawPage + offset + (x >> 2));
        for (uint16_t r = 0; r < height; ++r) {
          if (column[r] != 0) VideoWrite(at, column[r]);
          at = static_cast<uint16_t>(at + BytesPerLine);
        }
      } else if (sink == ToBitmap) {
        uint16_t at = static_cast<uint16_t>(offset + x);
        for (uint16_t r = 0; r < height; ++r) {
          target[at] = column[r];
          at = static_cast<uint16_t>(at + stream.limit);
        }
      } else {
        uint16_t at = stripAt;
        for (uint16_t r = 0; r < height; ++r) {
          if (column[r] != 0) target[at] = column[r];
          at = static_cast<uint16_t>(at + 1);
        }
      }
      stream.cursor = static_cast<uint16_t>(stream.cursor + height);
      ++stream.colInGlyph;
      if (stream.colInGlyph >= stream.width) {
        SwitchGlyph(stream);
        if (stream.stopSeen) return;
      }
    }
    ++x;
    stripAt = static_cast<uint16_t>(stripAt + height);
    if (x >= stream.limit) return;
  }
}

// Starts ScreenText on a script and font; columns are drawn while x < limit.
void BeginScreenText(const TextScript* script, const Font* font,
                     uint16_t limit) {
  BeginStream(ScreenText, script, font, limit);
}

// Draws ScreenText from column x into the draw page; offset is the page byte
// of the text's top line at column 0.
void DrawScreenText(uint16_t x, uint16_t offset) {
  DrawStream(ScreenText, ToScreen, nullptr, x, offset);
}

// Starts BitmapText; limit is also the bitmap's row length in bytes.
void BeginBitmapText(const TextScript* script, const Font* font,
                     uint16_t limit) {
  BeginStream(BitmapText, script, font, limit);
}

// Draws BitmapText from column x; offset is the bitmap byte of column 0's top
// pixel.
void DrawBitmapText(uint8_t* bitmap, uint16_t x, uint16_t offset) {
  DrawStream(BitmapText, ToBitmap, bitmap, x, offset);
}

// Starts StripText; columns are drawn while x < limit.
void BeginStripText(const TextScript* script, const Font* font,
                    uint16_t limit) {
  BeginStream(StripText, script, font, limit);
}

// Draws StripText from column x; the call's first column begins at strip
// byte offset, each further one height bytes on.
void DrawStripText(uint8_t* strip, uint16_t x, uint16_t offset) {
  DrawStream(StripText, ToStrip, strip, x, offset);
}
