// fontsheet: draws the three built-in fonts into one PNG, for people to look
// at the drawings as the intro shows them.
//
//   fontsheet OUT.png
//
// Each font is unpacked by the program's own LoadFont with the colour base its
// caller uses (LogoFont 100, SmallFont 0, ScrollFont 200) on an emulated PC's
// heap, and its palette indices are coloured through BuiltInPalette. From top
// to bottom: LogoFont's glyphs in code order, each on a lighter cell the size
// of its glyph box, then "MORV! '94" set as the logo is (one blank column
// between glyphs); SmallFont's glyphs, "MORV! '94" and a few rows of the
// backdrop's repeated signature; ScrollFont's glyphs and two lines of text.
// The sheet is enlarged by a whole factor with nearest-neighbour scaling.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "glyphs/font.h"
#include "glyphs/resources/resources.h"
#include "picture/png.h"
#include "platform/pc/machine.h"
#include "vga/palette.h"

namespace {

constexpr int Scale = 3;
constexpr int Margin = 8;    // around the sheet, in font pixels
constexpr int CellGap = 4;   // between glyph cells
constexpr int BlockGap = 6;  // between the rows of the sheet
constexpr int SheetBackground = -1;
constexpr int CellBackground = -2;
const uint8_t SheetRgb[3] = {8, 8, 12};
const uint8_t CellRgb[3] = {26, 26, 38};

// The sheet before colouring: palette indices, or one of the backgrounds.
struct Sheet {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;
};

uint16_t Word(const Font* font, int at) {
  return static_cast<uint16_t>(font[at] | font[at + 1] << 8);
}

int GlyphWidth(const Font* font, uint8_t code) {
  return Word(font, FontGlyphsOffset + 4 * code) & 0xFF;
}

bool HasGlyph(const Font* font, uint8_t code) {
  return code < 128 && Word(font, FontGlyphsOffset + 4 * code + 2) != NoGlyph;
}

// Draws glyph `code` with its top-left corner at (x, y); background pixels
// become `background` unless it is SheetBackground (left as they are).
// Returns the glyph's width.
int DrawGlyph(Sheet& sheet, const Font* font, uint8_t code, int x, int y,
              int background) {
  const int height = font[FontHeightOffset];
  const int width = GlyphWidth(font, code);
  const int offset = Word(font, FontGlyphsOffset + 4 * code + 2);
  for (int column = 0; column < width; ++column) {
    for (int row = 0; row < height; ++row) {
      const int px = x + column, py = y + row;
      if (px < 0 || px >= sheet.width || py < 0 || py >= sheet.height) continue;
      const uint8_t value = font[offset + column * height + row];
      if (value != 0 || background != SheetBackground) {
        sheet.pixels[py * sheet.width + px] = value != 0 ? value : background;
      }
    }
  }
  return width;
}

// Width of all glyphs side by side on cells.
int CellsWidth(const Font* font) {
  int width = 0;
  for (int code = 0; code < 128; ++code) {
    if (HasGlyph(font, code)) width += GlyphWidth(font, code) + CellGap;
  }
  return width - CellGap;
}

// Width of `text` set with one blank column between glyphs.
int TextWidth(const Font* font, const std::string& text) {
  int width = -1;
  for (const char c : text) {
    if (HasGlyph(font, c)) width += GlyphWidth(font, c) + 1;
  }
  return width;
}

// Every glyph in code order, each on its own cell.
void DrawCells(Sheet& sheet, const Font* font, int y) {
  int x = Margin;
  for (int code = 0; code < 128; ++code) {
    if (!HasGlyph(font, code)) continue;
    x += DrawGlyph(sheet, font, code, x, y, CellBackground) + CellGap;
  }
}

// `text` with one blank column between glyphs, its top-left corner at (x, y).
// Returns the column after the text.
int DrawText(Sheet& sheet, const Font* font, const std::string& text, int x,
             int y) {
  for (const char c : text) {
    if (!HasGlyph(font, c)) {
      std::fprintf(stderr, "fontsheet: no glyph for '%c'\n", c);
      continue;
    }
    x += DrawGlyph(sheet, font, c, x, y, SheetBackground) + 1;
  }
  return x;
}

// Rows of the backdrop's signature text, cut at `columns` and carried on into
// the next row, each row `lineStep` pixels below the one before.
void DrawBackdropRows(Sheet& sheet, const Font* font, int y, int rows,
                      int columns, int lineStep) {
  const std::string text = "MORV! '94 ";
  const int height = font[FontHeightOffset];
  // The text laid out as one long band of columns, then cut into rows.
  std::vector<std::vector<uint8_t>> band;
  size_t next = 0;
  while (band.size() < static_cast<size_t>(rows * columns)) {
    const uint8_t code = text[next++ % text.size()];
    if (!band.empty()) band.emplace_back(height, 0);
    const int offset = Word(font, FontGlyphsOffset + 4 * code + 2);
    for (int column = 0; column < GlyphWidth(font, code); ++column) {
      band.emplace_back(font + offset + column * height,
                        font + offset + (column + 1) * height);
    }
  }
  for (int row = 0; row < rows; ++row) {
    for (int x = 0; x < columns; ++x) {
      const std::vector<uint8_t>& column = band[row * columns + x];
      for (int r = 0; r < height; ++r) {
        if (column[r] != 0) {
          sheet.pixels[(y + row * lineStep + r) * sheet.width + Margin + x] =
              column[r];
        }
      }
    }
  }
}

// Colours the sheet, enlarges it and writes it as an RGB PNG.
bool WriteSheet(const Sheet& sheet, const char* path, std::string& error) {
  uint32_t colours[picture::DacEntries];
  picture::MakeColours(BuiltInPalette, picture::ColourOrder::Argb, colours);
  picture::PngImage image;
  image.width = sheet.width * Scale;
  image.height = sheet.height * Scale;
  image.drawRow = [&sheet, &colours](int y, uint8_t* line) {
    for (int x = 0; x < sheet.width * Scale; ++x, line += 3) {
      const int value = sheet.pixels[(y / Scale) * sheet.width + x / Scale];
      if (value == SheetBackground) {
        std::copy(SheetRgb, SheetRgb + 3, line);
      } else if (value == CellBackground) {
        std::copy(CellRgb, CellRgb + 3, line);
      } else {
        const picture::Rgb c =
            picture::UnpackColour(colours[value], picture::ColourOrder::Argb);
        line[0] = c.red;
        line[1] = c.green;
        line[2] = c.blue;
      }
    }
  };
  return picture::WritePng(path, image, error);
}

// The fonts' code writes nothing; whatever the machine outputs is dropped.
struct NoOutput final : pc::Observer {
  void Output(const char*, size_t) override {}
};

// Lays out the three fonts, unpacked, into one sheet.
Sheet DrawSheet(const Font* logo, const Font* small, const Font* scroll) {
  const std::string signature = "MORV! '94";
  const std::string scrollLines[] = {
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.",
      "MORV! '94: \"0123456789\" (A-Z), OK?"};
  constexpr int BackdropRows = 4, BackdropColumns = 320, BackdropStep = 9;
  const int logoHeight = logo[FontHeightOffset];
  const int smallHeight = small[FontHeightOffset];
  const int scrollHeight = scroll[FontHeightOffset];

  Sheet sheet;
  int widest =
      std::max({CellsWidth(logo), TextWidth(logo, signature), CellsWidth(small),
                BackdropColumns, CellsWidth(scroll)});
  for (const std::string& line : scrollLines) {
    widest = std::max(widest, TextWidth(scroll, line));
  }
  sheet.width = widest + 2 * Margin;
  sheet.height = Margin + 2 * (logoHeight + BlockGap) +
                 2 * (smallHeight + BlockGap) + BackdropRows * BackdropStep +
                 2 * BlockGap + 3 * (scrollHeight + BlockGap) + Margin;
  sheet.pixels.assign(sheet.width * sheet.height, SheetBackground);

  int y = Margin;
  DrawCells(sheet, logo, y);
  y += logoHeight + BlockGap;
  DrawText(sheet, logo, signature, Margin, y);
  y += logoHeight + 2 * BlockGap;
  DrawCells(sheet, small, y);
  y += smallHeight + BlockGap;
  DrawText(sheet, small, signature, Margin, y);
  y += smallHeight + BlockGap;
  DrawBackdropRows(sheet, small, y, BackdropRows, BackdropColumns,
                   BackdropStep);
  y += BackdropRows * BackdropStep + BlockGap;
  DrawCells(sheet, scroll, y);
  y += scrollHeight + BlockGap;
  for (const std::string& line : scrollLines) {
    DrawText(sheet, scroll, line, Margin, y);
    y += scrollHeight + BlockGap;
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fontsheet OUT.png\n");
    return 2;
  }
  // The fonts are unpacked on a freshly powered-on PC, into its heap, and
  // drawn before the run ends.
  std::optional<Sheet> sheet;
  NoOutput output;
  pc::Run({}, output, [&sheet] {
    Font* logo = nullptr;
    Font* small = nullptr;
    Font* scroll = nullptr;
    LoadFont(LogoFont, logo, 100);
    LoadFont(SmallFont, small, 0);
    LoadFont(ScrollFont, scroll, 200);
    if (logo == nullptr || small == nullptr || scroll == nullptr) return;
    sheet = DrawSheet(logo, small, scroll);
    FreeFont(scroll);
    FreeFont(small);
    FreeFont(logo);
  });
  if (!sheet) {
    std::fprintf(stderr, "fontsheet: the fonts do not fit in the heap\n");
    return 1;
  }
  std::string error;
  if (!WriteSheet(*sheet, argv[1], error)) {
    std::fprintf(stderr, "fontsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
