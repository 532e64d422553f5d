// The built-in fonts and scripts against their published tables: sizes,
// header fields, every listed glyph width and offset, the script bytes, the
// colours the fonts unpack to, and what LogoScript and BackdropScript draw;
// and the glyph tables and drawing rules of the two signature fonts, whose
// letters are this drawing's.
#include "glyphs/resources/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "glyphs/font.h"
#include "glyphs/streams.h"
#include "platform/platform.h"
#include "tests/support/machines/test_machine.h"
#include "vga/pages.h"
#include "vga/registers.h"

namespace {

uint16_t Read16(const uint8_t* bytes, int at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
uint16_t WidthOf(const uint8_t* font, int code) {
  return Read16(font, FontGlyphsOffset + 4 * code);
}
uint16_t OffsetOf(const uint8_t* font, int code) {
  return Read16(font, FontGlyphsOffset + 4 * code + 2);
}

struct GlyphRow {
  uint8_t code;
  uint8_t width;
  uint16_t offset;
};

struct BuiltInFont {
  const char* name;
  const FontResource* resource;
  size_t bytes;
  uint8_t height;
  uint32_t pixelCount;
  uint32_t unpackedBytes;
  uint8_t colorBase;
  std::vector<GlyphRow> glyphs;
  // The four letters of MORV, whose widths only have a listed total.
  uint16_t lettersOffset;
  int lettersWidth;
};

const std::vector<BuiltInFont>& Fonts() {
  static const std::vector<BuiltInFont> fonts = {
      {"LogoFont",
       LogoFont,
       sizeof LogoFont,
       32,
       6560,
       7097,
       100,
       {{0x20, 16, 537},
        {0x21, 12, 1049},
        {0x27, 7, 1433},
        {0x34, 32, 1657},
        {0x39, 28, 2681}},
       3577,
       110},
      {"SmallFont",
       SmallFont,
       sizeof SmallFont,
       8,
       344,
       881,
       0,
       {{0x20, 4, 537},
        {0x21, 2, 569},
        {0x27, 3, 585},
        {0x34, 6, 609},
        {0x39, 6, 657}},
       705,
       22},
      {"ScrollFont",
       ScrollFont,
       sizeof ScrollFont,
       16,
       8752,
       9289,
       200,
       {{0x20, 8, 537},   {0x21, 5, 665},   {0x22, 10, 745},  {0x27, 5, 905},
        {0x28, 8, 985},   {0x29, 8, 1113},  {0x2C, 5, 1241},  {0x2D, 8, 1321},
        {0x2E, 5, 1449},  {0x30, 12, 1529}, {0x31, 9, 1721},  {0x32, 12, 1865},
        {0x33, 12, 2057}, {0x34, 12, 2249}, {0x35, 12, 2441}, {0x36, 12, 2633},
        {0x37, 12, 2825}, {0x38, 12, 3017}, {0x39, 12, 3209}, {0x3A, 5, 3401},
        {0x3F, 15, 3481}, {0x41, 12, 3721}, {0x42, 12, 3913}, {0x43, 12, 4105},
        {0x44, 12, 4297}, {0x45, 12, 4489}, {0x46, 12, 4681}, {0x47, 12, 4873},
        {0x48, 12, 5065}, {0x49, 5, 5257},  {0x4A, 12, 5337}, {0x4B, 13, 5529},
        {0x4C, 12, 5737}, {0x4D, 23, 5929}, {0x4E, 16, 6297}, {0x4F, 12, 6553},
        {0x50, 12, 6745}, {0x51, 12, 6937}, {0x52, 12, 7129}, {0x53, 12, 7321},
        {0x54, 13, 7513}, {0x55, 12, 7721}, {0x56, 16, 7913}, {0x57, 23, 8169},
        {0x58, 16, 8537}, {0x59, 15, 8793}, {0x5A, 16, 9033}},
       0,
       0},
  };
  return fonts;
}

// The codes that have a glyph in a font, ascending.
std::vector<uint8_t> GlyphCodes(const BuiltInFont& font) {
  std::set<uint8_t> codes;
  for (const GlyphRow& row : font.glyphs) codes.insert(row.code);
  if (font.lettersWidth > 0)
    for (char c : std::string("MORV")) codes.insert(static_cast<uint8_t>(c));
  return {codes.begin(), codes.end()};
}

TEST(BuiltInFonts, HeaderFieldsAndSizes) {
  for (const BuiltInFont& font : Fonts()) {
    SCOPED_TRACE(font.name);
    const uint8_t* r = font.resource;
    EXPECT_EQ(r[0], 15);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 1, 15),
              "A K-V-D-R FONT!");
    EXPECT_EQ(r[FontHeightOffset], font.height);
    uint32_t pixelCount = 0;
    for (int b = 0; b < 4; ++b)
      pixelCount |= static_cast<uint32_t>(r[FontPixelCountOffset + b]) << 8 * b;
    EXPECT_EQ(pixelCount, font.pixelCount);
    EXPECT_EQ(r[533], 2);
    EXPECT_EQ(r[FontBitsPerPixelOffset], 1);
    EXPECT_EQ(r[535], 2);
    EXPECT_EQ(r[536], 0);
    for (int code = 0; code < 128; ++code)
      EXPECT_EQ(WidthOf(r, code) >> 8, 0) << "code " << code;
    // The packed pixels fill their bytes exactly, one bit each.
    EXPECT_EQ(font.pixelCount % 8, 0u);
    EXPECT_EQ(font.bytes, FontHeaderSize + font.pixelCount / 8);
  }
  EXPECT_EQ(sizeof LogoFont, 1357u);
  EXPECT_EQ(sizeof SmallFont, 580u);
  EXPECT_EQ(sizeof ScrollFont, 1631u);
}

TEST(BuiltInFonts, GlyphWidthsAndOffsetsAsListed) {
  for (const BuiltInFont& font : Fonts()) {
    SCOPED_TRACE(font.name);
    const uint8_t* r = font.resource;
    for (const GlyphRow& row : font.glyphs) {
      EXPECT_EQ(WidthOf(r, row.code), row.width) << "code " << int{row.code};
      EXPECT_EQ(OffsetOf(r, row.code), row.offset) << "code " << int{row.code};
    }
    if (font.lettersWidth > 0) {
      // M, O, R, V lie back to back from the listed offset.
      int offset = font.lettersOffset;
      int total = 0;
      for (char c : std::string("MORV")) {
        EXPECT_EQ(OffsetOf(r, c), offset) << c;
        EXPECT_GE(WidthOf(r, c), 1) << c;
        offset += font.height * WidthOf(r, c);
        total += WidthOf(r, c);
      }
      EXPECT_EQ(total, font.lettersWidth);
    }
    const auto codes = GlyphCodes(font);
    for (int code = 0; code < 128; ++code) {
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
      EXPECT_EQ(WidthOf(r, code), 0) << "code " << code;
      EXPECT_EQ(OffsetOf(r, code), NoGlyph) << "code " << code;
    }
    // Back to back in ascending code order from 537, on whole columns, the
    // last ending at 537 + pixelCount.
    uint32_t next = FontHeaderSize;
    for (uint8_t code : codes) {
      EXPECT_EQ(OffsetOf(r, code), next) << "code " << int{code};
      EXPECT_EQ((OffsetOf(r, code) - FontHeaderSize) % font.height, 0);
      next = OffsetOf(r, code) + font.height * WidthOf(r, code);
    }
    EXPECT_EQ(next, FontHeaderSize + font.pixelCount);
  }
}

// Row r of every ink pixel has colour colorBase + 1 + r; everything else is 0.
// The space is all background, every other glyph has ink.
TEST(BuiltInFonts, UnpackIntoTheirColourRanges) {
  for (const BuiltInFont& font : Fonts()) {
    SCOPED_TRACE(font.name);
    pc::TestMachine machine;
    Font* unpacked = nullptr;
    LoadFont(font.resource, unpacked, font.colorBase);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(machine.HeapInUse(), font.unpackedBytes);
    EXPECT_EQ(std::memcmp(unpacked, font.resource, FontHeaderSize), 0);
    for (uint32_t i = 0; i < font.pixelCount; ++i) {
      const uint8_t pixel = unpacked[FontHeaderSize + i];
      if (pixel == 0) continue;
      ASSERT_EQ(pixel, font.colorBase + 1 + i % font.height) << "pixel " << i;
    }
    for (uint8_t code : GlyphCodes(font)) {
      const uint8_t* glyph = unpacked + OffsetOf(unpacked, code);
      const int size = font.height * WidthOf(unpacked, code);
      const bool ink = std::any_of(glyph, glyph + size,
                                   [](uint8_t pixel) { return pixel != 0; });
      EXPECT_EQ(ink, code != ' ') << "code " << int{code};
    }
    FreeFont(unpacked);
    EXPECT_EQ(machine.HeapInUse(), 0u);
  }
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(BuiltInScripts, BytesAsListed) {
  EXPECT_EQ(sizeof ScrollScript, 439u);
  EXPECT_EQ(sizeof BackdropScript, 13u);
  EXPECT_EQ(sizeof LogoScript, 13u);

  std::vector<uint8_t> backdrop = {0x05, 0x01};
  for (uint8_t c : Bytes("MORV! '94 ")) backdrop.push_back(c);
  backdrop.push_back(0x00);
  EXPECT_EQ(std::vector<uint8_t>(BackdropScript, BackdropScript + 13),
            backdrop);

  std::vector<uint8_t> logo = {0x05, 0x01};
  for (uint8_t c : Bytes("MORV! '94")) logo.push_back(c);
  logo.push_back(0x0D);
  logo.push_back(0x00);
  EXPECT_EQ(std::vector<uint8_t>(LogoScript, LogoScript + 13), logo);

  EXPECT_EQ(ScrollScript[0], 0x05);
  EXPECT_EQ(ScrollScript[1], 0x01);
  const std::string drawable =
      " !\"'(),-.0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 2; i < 2 + 419; ++i)
    EXPECT_NE(drawable.find(static_cast<char>(ScrollScript[i])),
              std::string::npos)
        << "message byte " << i - 2 << " is " << int{ScrollScript[i]};
  std::vector<uint8_t> tail = {0x05, 0xFF, 0x20, 0x20, 0x05, 0x01};
  for (uint8_t c : Bytes("RESTART")) tail.push_back(c);
  for (uint8_t c : {0x05, 0xFF, 0x20, 0x20, 0x00}) tail.push_back(c);
  EXPECT_EQ(std::vector<uint8_t>(ScrollScript + 421, ScrollScript + 439), tail);
}

// The glyph codes of a script, passing over its control codes.
std::vector<uint8_t> ScriptGlyphs(const TextScript* script, size_t bytes) {
  std::vector<uint8_t> codes;
  for (size_t i = 0; i < bytes; ++i) {
    if (script[i] == ScriptSpacing)
      ++i;
    else if (script[i] != ScriptStop && script[i] != ScriptWrap)
      codes.push_back(script[i]);
  }
  return codes;
}

TEST(BuiltInScripts, EveryGlyphCodeHasAGlyphInTheFontsDrawingIt) {
  struct Use {
    const char* name;
    const TextScript* script;
    size_t bytes;
    const FontResource* font;
  };
  const Use uses[] = {
      {"ScrollScript in ScrollFont", ScrollScript, sizeof ScrollScript,
       ScrollFont},
      {"BackdropScript in SmallFont", BackdropScript, sizeof BackdropScript,
       SmallFont},
      {"BackdropScript in LogoFont", BackdropScript, sizeof BackdropScript,
       LogoFont},
      {"LogoScript in LogoFont", LogoScript, sizeof LogoScript, LogoFont},
      {"LogoScript in SmallFont", LogoScript, sizeof LogoScript, SmallFont},
  };
  for (const Use& use : uses) {
    const auto codes = ScriptGlyphs(use.script, use.bytes);
    EXPECT_FALSE(codes.empty());
    for (uint8_t code : codes) {
      ASSERT_LT(code, 0x80) << use.name;
      EXPECT_NE(OffsetOf(use.font, code), NoGlyph)
          << use.name << ": code " << int{code};
      EXPECT_GE(WidthOf(use.font, code), 1)
          << use.name << ": code " << int{code};
    }
  }
}

// RenderLogo's call: LogoScript in LogoFont at colour base 100 into a
// 220 x 32 bitmap. The nine glyphs and eight blank columns take 110 + 95 + 8
// = 213 columns; the stop ends the call there, leaving 213 to 219 alone.
TEST(BuiltInScripts, LogoScriptFillsColumns0To212OfTheLogoBitmap) {
  pc::TestMachine machine;
  Font* font = nullptr;
  LoadFont(LogoFont, font, 100);
  ASSERT_NE(font, nullptr);
  constexpr uint8_t E = 0xEE;
  std::vector<uint8_t> bitmap(220 * 32, E);
  BeginBitmapText(LogoScript, font, 220);
  DrawBitmapText(bitmap.data(), 0, 0);

  int x = 0;
  const std::string text = "MORV! '94";
  for (size_t g = 0; g < text.size(); ++g) {
    if (g > 0) {
      for (int r = 0; r < 32; ++r)
        ASSERT_EQ(bitmap[x + 220 * r], E) << "blank column " << x;
      ++x;
    }
    const int code = static_cast<uint8_t>(text[g]);
    for (int k = 0; k < WidthOf(font, code); ++k, ++x)
      for (int r = 0; r < 32; ++r)
        ASSERT_EQ(bitmap[x + 220 * r], font[OffsetOf(font, code) + 32 * k + r])
            << text[g] << " column " << k << " row " << r;
  }
  EXPECT_EQ(x, 213);
  for (; x < 220; ++x)
    for (int r = 0; r < 32; ++r) ASSERT_EQ(bitmap[x + 220 * r], E);
  EXPECT_EQ(BitmapText.pos, 2);
  EXPECT_EQ(BitmapText.gap, 0);
  EXPECT_EQ(BitmapText.colInGlyph, 0);
  FreeFont(font);
}

// BuildBackdrop's calls: BackdropScript in SmallFont at colour base 0, 22
// rows 9 lines apart in BackdropPage. Read as one long line of 22 * 320
// columns, the text repeats every 57 columns (47 glyph columns and 10 blank
// ones), its first repetition starting with M at column 0.
TEST(BuiltInScripts, BackdropRowsRepeatEvery57Columns) {
  pc::TestMachine machine;
  PortOut(SequencerIndex, SeqMemoryMode);
  PortOut(SequencerData, 0x06);
  Font* font = nullptr;
  LoadFont(SmallFont, font, 0);
  ASSERT_NE(font, nullptr);
  std::fill(machine.Vram(), machine.Vram() + 65536, 0u);
  DrawPage = BackdropPage;
  BeginScreenText(BackdropScript, font, 320);
  for (uint16_t row = 0; row < 22; ++row)
    DrawScreenText(0, static_cast<uint16_t>(720 * row));

  auto pixel = [&](int column, int r) {
    return pc::PixelAt(machine.Vram(), BackdropPage, column % 320,
                       9 * (column / 320) + r);
  };
  // The first repetition, glyph by glyph with one blank column between.
  int x = 0;
  const std::string text = "MORV! '94 ";
  for (size_t g = 0; g < text.size(); ++g) {
    if (g > 0) {
      for (int r = 0; r < 8; ++r) ASSERT_EQ(pixel(x, r), 0) << x;
      ++x;
    }
    const int code = static_cast<uint8_t>(text[g]);
    for (int k = 0; k < WidthOf(font, code); ++k, ++x)
      for (int r = 0; r < 8; ++r)
        ASSERT_EQ(pixel(x, r), font[OffsetOf(font, code) + 8 * k + r])
            << text[g] << " column " << k << " row " << r;
  }
  EXPECT_EQ(x, 56);
  for (int column = 0; column + 57 < 22 * 320; ++column)
    for (int r = 0; r < 8; ++r)
      ASSERT_EQ(pixel(column + 57, r), pixel(column, r))
          << "column " << column << " row " << r;
  // The line between two rows of text stays clear.
  for (int row = 0; row < 22; ++row)
    for (int column = 0; column < 320; ++column)
      ASSERT_EQ(pc::PixelAt(machine.Vram(), BackdropPage, column, 9 * row + 8),
                0);
  FreeFont(font);
}

// -------------------------------------------------- the signature fonts

// One glyph of a signature font: its code and width.
struct GlyphSize {
  uint8_t code;
  uint16_t width;
};

struct SignatureFont {
  const char* name;
  const FontResource* bytes;
  uint16_t size;
  uint8_t height;
  uint32_t pixelCount;
  GlyphSize glyphs[9];
};

// The nine glyphs of both signature fonts; the letters' widths are this
// drawing's choice within their totals (110 and 22).
const SignatureFont SignatureFonts[] = {
    {"LogoFont",
     LogoFont,
     LogoFontBytes,
     32,
     6560,
     {{0x20, 16},
      {0x21, 12},
      {0x27, 7},
      {0x34, 32},
      {0x39, 28},
      {'M', 34},
      {'O', 24},
      {'R', 26},
      {'V', 26}}},
    {"SmallFont",
     SmallFont,
     SmallFontBytes,
     8,
     344,
     {{0x20, 4},
      {0x21, 2},
      {0x27, 3},
      {0x34, 6},
      {0x39, 6},
      {'M', 7},
      {'O', 5},
      {'R', 5},
      {'V', 5}}},
};

TEST(SignatureFonts, GlyphTableAsTheProgramStoresIt) {
  // Offsets of the first five glyphs, and of the letters' start, worked from
  // the widths: 537 + height x (sum of the widths before).
  const uint16_t logoOffsets[] = {537, 1049, 1433, 1657, 2681, 3577};
  const uint16_t smallOffsets[] = {537, 569, 585, 609, 657, 705};
  for (const SignatureFont& font : SignatureFonts) {
    SCOPED_TRACE(font.name);
    // The header's other fields are HeaderFieldsAndSizes's.
    const uint8_t* r = font.bytes;
    EXPECT_EQ(font.size, 537 + font.pixelCount / 8);

    const uint16_t* offsets = font.height == 32 ? logoOffsets : smallOffsets;
    uint32_t next = 537;  // where the next glyph must start
    int g = 0;
    for (int code = 0; code < 128; ++code) {
      const uint16_t width = WidthOf(r, code);
      const uint16_t offset = OffsetOf(r, code);
      if (g < 9 && font.glyphs[g].code == code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(width, font.glyphs[g].width);
        EXPECT_EQ(offset, next);
        if (g < 6) {
          EXPECT_EQ(offset, offsets[g]);
        }
        next += width * font.height;
        ++g;
      } else {
        EXPECT_EQ(width, 0) << "code " << code;
        EXPECT_EQ(offset, NoGlyph) << "code " << code;
      }
    }
    EXPECT_EQ(g, 9);
    EXPECT_EQ(next, 537 + font.pixelCount);  // the last glyph ends the area
  }
}

// Whether pixel (column, row) of glyph `code` is ink in the stored font.
bool Ink(const FontResource* font, uint8_t code, int column, int row) {
  const int height = font[16];
  const int offset = OffsetOf(font, code);
  const int pixel = offset - 537 + column * height + row;
  return (font[537 + pixel / 8] >> (pixel % 8)) & 1;
}

TEST(SignatureFonts, DrawingsKeepTheirLayoutRules) {
  for (const SignatureFont& font : SignatureFonts) {
    for (const GlyphSize& glyph : font.glyphs) {
      SCOPED_TRACE(std::string(font.name) + " glyph " +
                   std::to_string(glyph.code));
      int firstRow = font.height, lastRow = -1, blankColumns = 0;
      for (int x = 0; x < glyph.width; ++x) {
        bool any = false;
        for (int y = 0; y < font.height; ++y) {
          if (Ink(font.bytes, glyph.code, x, y)) {
            any = true;
            firstRow = std::min(firstRow, y);
            lastRow = std::max(lastRow, y);
          }
        }
        blankColumns += !any;
      }
      if (glyph.code == ' ') {
        EXPECT_EQ(blankColumns, glyph.width);  // the space is all background
      } else if (glyph.code == '\'') {
        // The apostrophe hangs from the top; in LogoFont within 6 rows.
        EXPECT_EQ(blankColumns, 0);
        EXPECT_EQ(firstRow, 0);
        EXPECT_LT(lastRow, font.height == 32 ? 6 : 4);
      } else {
        // No blank column inside a glyph: the scripts' spacing alone parts
        // the glyphs. Capitals, digits and '!' stand on the whole height, so
        // each row's colour of the ramp appears in them.
        EXPECT_EQ(blankColumns, 0);
        EXPECT_EQ(firstRow, 0);
        EXPECT_EQ(lastRow, font.height - 1);
      }
    }
  }
}

}  // namespace
