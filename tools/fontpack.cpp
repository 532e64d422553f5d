// fontpack: packs the text-art fonts into FontResource bytes at build time.
//
//   fontpack OUT.cpp FONT.txt...
//
// Writes one C++ file that defines `const FontResource <stem>[size] = {...};`
// for each FONT.txt (the array is named after the file's stem) and includes
// "glyphs/resources/resources.h", so a font whose size differs from the size
// declared there fails to compile.
//
// The text-art format, line by line:
//   - blank lines are ignored; outside a glyph's rows a line starting with '#'
//     is a comment, except a line of two or more characters made only of '#'
//     and '.': that is taken for a stray art row (a glyph with too many rows)
//     and rejected;
//   - `height N` (1 to 255) once, before the first glyph;
//   - `glyph 0xHH name` starts a glyph, codes in ascending order, below 0x80
//     and never a control code of the scripts (0x00, 0x05, 0x0D); the name is
//     free text;
//   - the next N lines are the glyph's rows, top row first, each exactly
//     `width` characters: '#' for ink, '.' for background. The width (1 to
//     255) is the length of those lines, all equal.
//
// The resource: the 537-byte header (magic, height, 128 GlyphEntry records of
// width and offset, pixelCount, bitsPerPixel 1), then the glyphs back to back
// in ascending code order from offset 537, each column-major with the top row
// first, packed one bit per pixel with pixel i in bit i mod 8 of byte i div 8.
// pixelCount must be a multiple of 8 so that the last byte is full.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int HeaderSize = 537;
constexpr int GlyphCount = 128;
constexpr int MaxPixelCount = 64998;  // 537 + pixelCount fits in 16 bits
const char Magic[] = "A K-V-D-R FONT!";

// One glyph as drawn: its code and its rows, top first.
struct Glyph {
  int code = 0;
  std::vector<std::string> rows;
};

// One font file as read.
struct ArtFont {
  std::string name;  // the file's stem, used as the array name
  int height = 0;
  std::vector<Glyph> glyphs;
};

// Reports a fault in the input, naming file and line, and stops the tool.
[[noreturn]] void Fail(const std::string& file, int line,
                       const std::string& message) {
  if (line > 0) {
    std::fprintf(stderr, "fontpack: %s:%d: %s\n", file.c_str(), line,
                 message.c_str());
  } else {
    std::fprintf(stderr, "fontpack: %s: %s\n", file.c_str(), message.c_str());
  }
  std::exit(1);
}

// True for a line of two or more characters, all '#' or '.'.
bool LooksLikeArtRow(const std::string& line) {
  return line.size() >= 2 && line.find_first_not_of("#.") == std::string::npos;
}

// The file name without directories and extension.
std::string Stem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// True when `name` can stand as a C++ identifier.
bool IsIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// Parses `0xH` or `0xHH` into a code; -1 when it is not of that form.
int ParseCode(const std::string& text) {
  if (text.size() < 3 || text.size() > 4 || text.compare(0, 2, "0x") != 0 ||
      text.find_first_not_of("0123456789abcdefABCDEF", 2) !=
          std::string::npos) {
    return -1;
  }
  return static_cast<int>(std::strtol(text.c_str() + 2, nullptr, 16));
}

// Reads and checks one text-art file.
ArtFont ReadArt(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot open");
  ArtFont font;
  font.name = Stem(path);
  if (!IsIdentifier(font.name)) {
    Fail(path, 0, "file stem '" + font.name + "' is not a C++ identifier");
  }
  std::string line;
  int lineNo = 0;
  int rowsWanted = 0;  // rows still to come for the glyph being read
  int glyphLine = 0;   // line of the `glyph` directive being read
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (rowsWanted > 0) {
      Glyph& glyph = font.glyphs.back();
      const int row = font.height - rowsWanted;
      if (line.empty() || line.find_first_not_of("#.") != std::string::npos) {
        Fail(path, lineNo,
             "expected row " + std::to_string(row + 1) + " of " +
                 std::to_string(font.height) + " of the glyph of line " +
                 std::to_string(glyphLine) + " ('#' and '.' only), found '" +
                 line + "'");
      }
      if (row > 0 && line.size() != glyph.rows[0].size()) {
        Fail(path, lineNo,
             "ragged glyph: row " + std::to_string(row + 1) + " is " +
                 std::to_string(line.size()) + " wide, row 1 is " +
                 std::to_string(glyph.rows[0].size()));
      }
      if (line.size() > 255) Fail(path, lineNo, "glyph wider than 255");
      glyph.rows.push_back(line);
      --rowsWanted;
      continue;
    }
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (LooksLikeArtRow(line)) {
        Fail(path, lineNo,
             "art row outside a glyph (more than " +
                 std::to_string(font.height) +
                 " rows?); a comment needs text other than '#' and '.'");
      }
      continue;
    }
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "height") {
      if (font.height != 0) Fail(path, lineNo, "second `height`");
      int height = 0;
      std::string rest;
      if (!(words >> height) || (words >> rest) || height < 1 || height > 255) {
        Fail(path, lineNo, "`height` wants one number from 1 to 255");
      }
      font.height = height;
    } else if (keyword == "glyph") {
      if (font.height == 0) Fail(path, lineNo, "`glyph` before `height`");
      std::string codeText, name;
      words >> codeText;
      std::getline(words >> std::ws, name);
      const int code = ParseCode(codeText);
      if (code < 0 || name.empty()) {
        Fail(path, lineNo, "expected `glyph 0xHH name`");
      }
      if (code >= GlyphCount) {
        Fail(path, lineNo, "code " + codeText + " is not below 0x80");
      }
      if (code == 0x00 || code == 0x05 || code == 0x0D) {
        Fail(path, lineNo,
             "code " + codeText + " is a script control code and has no glyph");
      }
      if (!font.glyphs.empty() && code <= font.glyphs.back().code) {
        Fail(path, lineNo,
             "code " + codeText + " is not above the previous glyph's code");
      }
      font.glyphs.push_back(Glyph{code, {}});
      rowsWanted = font.height;
      glyphLine = lineNo;
    } else {
      Fail(path, lineNo, "unknown line '" + line + "'");
    }
  }
  if (rowsWanted > 0) {
    Fail(path, lineNo,
         "file ends after " + std::to_string(font.height - rowsWanted) +
             " of the " + std::to_string(font.height) +
             " rows of the glyph of line " + std::to_string(glyphLine));
  }
  if (font.height == 0) Fail(path, lineNo, "no `height` line");
  if (font.glyphs.empty()) Fail(path, lineNo, "no glyphs");
  return font;
}

// Builds the FontResource bytes of a font that ReadArt accepted.
std::vector<uint8_t> Pack(const ArtFont& font, const std::string& path) {
  long columns = 0;
  for (const Glyph& glyph : font.glyphs) columns += glyph.rows[0].size();
  const long pixelCount = columns * font.height;
  if (pixelCount > MaxPixelCount) {
    Fail(path, 0,
         "pixelCount " + std::to_string(pixelCount) + " is above 64998");
  }
  if (pixelCount % 8 != 0) {
    Fail(path, 0,
         "pixelCount " + std::to_string(pixelCount) + " (" +
             std::to_string(columns) + " columns of " +
             std::to_string(font.height) +
             ") is not a multiple of 8, so the last packed byte is not full");
  }

  std::vector<uint8_t> bytes(HeaderSize + pixelCount / 8, 0);
  auto put16 = [&](int at, unsigned value) {
    bytes[at] = value & 0xFF;
    bytes[at + 1] = (value >> 8) & 0xFF;
  };
  bytes[0] = sizeof Magic - 1;
  for (size_t i = 0; i + 1 < sizeof Magic; ++i) bytes[1 + i] = Magic[i];
  bytes[16] = static_cast<uint8_t>(font.height);
  for (int code = 0; code < GlyphCount; ++code) {
    put16(17 + 4 * code, 0);
    put16(17 + 4 * code + 2, 0xFFFF);
  }
  put16(529, pixelCount & 0xFFFF);
  put16(531, 0);
  bytes[533] = 2;
  bytes[534] = 1;  // bits per pixel
  bytes[535] = 2;
  bytes[536] = 0;

  long pixel = 0;  // index in the pixel area
  for (const Glyph& glyph : font.glyphs) {
    const int width = static_cast<int>(glyph.rows[0].size());
    put16(17 + 4 * glyph.code, width);
    put16(17 + 4 * glyph.code + 2, HeaderSize + pixel);
    for (int column = 0; column < width; ++column) {
      for (int row = 0; row < font.height; ++row, ++pixel) {
        if (glyph.rows[row][column] == '#') {
          bytes[HeaderSize + pixel / 8] |= 1 << (pixel % 8);
        }
      }
    }
  }
  return bytes;
}

// Appends the definition of one font's array to the generated source.
void WriteArray(std::ostream& out, const ArtFont& font,
                const std::vector<uint8_t>& bytes) {
  long columns = 0;
  for (const Glyph& glyph : font.glyphs) columns += glyph.rows[0].size();
  out << "\n// " << font.name << ": height " << font.height << ", "
      << font.glyphs.size() << " glyphs, " << columns << " columns, "
      << bytes.size() << " bytes.\n";
  // The bound is stated, not left to the initializer: a bound left out would
  // be taken from the declaration in resources.h and zero-fill a short font.
  out << "const FontResource " << font.name << "[" << bytes.size() << "] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
    out << (i % 12 == 0 ? "\n    " : " ") << hex;
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fontpack OUT.cpp FONT.txt...\n");
    return 2;
  }
  std::ostringstream source;
  source << "// Generated by fontpack from the text-art fonts; do not edit.\n"
         << "#include \"glyphs/resources/resources.h\"\n";
  for (int i = 2; i < argc; ++i) {
    const ArtFont font = ReadArt(argv[i]);
    WriteArray(source, font, Pack(font, argv[i]));
  }
  // Written only once every font has been read, so a failed run leaves no
  // half-made file behind for the build to pick up.
  std::ofstream out(argv[1], std::ios::binary);
  out << source.str();
  out.close();
  if (!out) {
    std::fprintf(stderr, "fontpack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
