// The three glyph streams on small hand-made fonts: where Begin starts, how
// gaps, glyph switches, wraps, spacing and stops step across draw calls, and
// what each sink writes (and leaves alone).
#include "glyphs/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "glyphs/font.h"
#include "glyphs/resources/resources.h"
#include "platform/platform.h"
#include "tests/support/machines/test_machine.h"
#include "vga/pages.h"
#include "vga/registers.h"

namespace {

struct GlyphSpec {
  uint8_t code;
  uint8_t width;
};

// What a font pixel holds, given the glyph column's id (1, 2, ... over all
// glyph columns of the font in order) and the row.
using PixelRule = std::function<uint8_t(int id, int row)>;

// Every pixel of a column is its id: a column read back identifies itself.
uint8_t Solid(int id, int /*row*/) {
  return static_cast<uint8_t>(id);
}

// An unpacked Font made directly: the glyphs back to back from byte 537 in
// the order given, all other codes without a glyph.
std::vector<uint8_t> MakeFont(uint8_t height,
                              const std::vector<GlyphSpec>& glyphs,
                              const PixelRule& pixel = Solid) {
  std::vector<uint8_t> font(FontHeaderSize, 0);
  font[FontHeightOffset] = height;
  for (int code = 0; code < 128; ++code) {
    font[FontGlyphsOffset + 4 * code + 2] = 0xFF;
    font[FontGlyphsOffset + 4 * code + 3] = 0xFF;
  }
  int id = 0;
  for (const GlyphSpec& glyph : glyphs) {
    const int entry = FontGlyphsOffset + 4 * glyph.code;
    const auto offset = static_cast<uint16_t>(font.size());
    font[entry] = glyph.width;
    font[entry + 1] = 0;
    font[entry + 2] = static_cast<uint8_t>(offset);
    font[entry + 3] = static_cast<uint8_t>(offset >> 8);
    for (int k = 0; k < glyph.width; ++k) {
      ++id;
      for (int r = 0; r < height; ++r) font.push_back(pixel(id, r));
    }
  }
  const auto count = static_cast<uint32_t>(font.size() - FontHeaderSize);
  for (int b = 0; b < 4; ++b)
    font[FontPixelCountOffset + b] = static_cast<uint8_t>(count >> (8 * b));
  font[FontBitsPerPixelOffset] = 1;
  return font;
}

uint16_t GlyphOffset(const std::vector<uint8_t>& font, uint8_t code) {
  const int entry = FontGlyphsOffset + 4 * code;
  return static_cast<uint16_t>(font[entry + 2] | font[entry + 3] << 8);
}

// Expected column sequences, written out glyph by glyph: the id of each glyph
// column of a solid font, and -1 for a blank (untouched) column.
struct Columns {
  const std::vector<uint8_t>& font;
  std::vector<int> ids;

  Columns& Glyph(uint8_t code) {
    const int height = font[FontHeightOffset];
    const int width = font[FontGlyphsOffset + 4 * code];
    for (int k = 0; k < width; ++k)
      ids.push_back(font[GlyphOffset(font, code) + k * height]);
    return *this;
  }
  Columns& Glyphs(const std::string& text) {
    for (char c : text) Glyph(static_cast<uint8_t>(c));
    return *this;
  }
  Columns& Blank(int count) {
    ids.insert(ids.end(), count, -1);
    return *this;
  }
};

enum class Sink { Screen, Bitmap, Strip };
const Sink AllSinks[] = {Sink::Screen, Sink::Bitmap, Sink::Strip};

const char* NameOf(Sink sink) {
  return sink == Sink::Screen   ? "ScreenText"
         : sink == Sink::Bitmap ? "BitmapText"
                                : "StripText";
}

GlyphStream& StreamOf(Sink sink) {
  return sink == Sink::Screen   ? ScreenText
         : sink == Sink::Bitmap ? BitmapText
                                : StripText;
}

void Begin(Sink sink, const TextScript* script,
           const std::vector<uint8_t>& font, uint16_t limit) {
  if (sink == Sink::Screen) BeginScreenText(script, font.data(), limit);
  if (sink == Sink::Bitmap) BeginBitmapText(script, font.data(), limit);
  if (sink == Sink::Strip) BeginStripText(script, font.data(), limit);
}

// One draw call from column x into a cleared destination (PageA's top lines,
// a limit-wide bitmap, or a strip), read back column by column for x up to
// limit - 1 (strip: the k-th column passed). A column whose rows all hold the
// same non-zero value gives that value, an untouched one -1, any other -2.
std::vector<int> DrawAndRead(pc::TestMachine& machine, Sink sink, uint16_t x) {
  const GlyphStream& stream = StreamOf(sink);
  const int limit = stream.limit;
  const int height = stream.height;
  std::vector<uint8_t> buffer(static_cast<size_t>(limit * height), 0);
  std::function<uint8_t(int, int)> pixel;
  if (sink == Sink::Screen) {
    std::fill(machine.Vram(), machine.Vram() + 65536, 0u);
    DrawPage = PageA;
    DrawScreenText(x, 0);
    pixel = [&](int column, int row) {
      return pc::PixelAt(machine.Vram(), PageA, column, row);
    };
  } else if (sink == Sink::Bitmap) {
    DrawBitmapText(buffer.data(), x, 0);
    pixel = [&](int column, int row) {
      return buffer[static_cast<size_t>(column + limit * row)];
    };
  } else {
    DrawStripText(buffer.data(), x, 0);
    pixel = [&, x](int column, int row) {
      return buffer[static_cast<size_t>(height * (column - x) + row)];
    };
  }
  std::vector<int> columns;
  for (int column = x; column < limit; ++column) {
    const uint8_t top = pixel(column, 0);
    int id = top == 0 ? -1 : top;
    for (int row = 1; row < height; ++row)
      if (pixel(column, row) != top) id = -2;
    columns.push_back(id);
  }
  return columns;
}

// Puts the sequencer into the unchained layout ScreenText draws in.
void Unchain() {
  PortOut(SequencerIndex, SeqMemoryMode);
  PortOut(SequencerData, 0x06);
}

TEST(GlyphStreams, BeginTakesHeightAsSixteenBitsAndOnlyTheLeadingSpacing) {
  // Height byte 4 with GlyphEntry 0's width byte 1 above it: a font breaking
  // the rule that code 0 has no glyph shows the stream reads 16 bits there.
  auto font = MakeFont(4, {{'A', 3}, {'B', 2}});
  font[FontGlyphsOffset] = 1;
  font[FontGlyphsOffset + 4 * 'A' + 1] = 0x01;  // width 0x0103: 3 columns
  const TextScript spaced[] = {0x05, 0x07, 'A', 0x05, 0x02, 'B', 0x00};
  const TextScript plain[] = {'B', 'A', 0x00};
  for (Sink sink : AllSinks) {
    Begin(sink, spaced, font, 300);
    const GlyphStream& s = StreamOf(sink);
    EXPECT_EQ(s.script, spaced);
    EXPECT_EQ(s.font, font.data());
    EXPECT_EQ(s.limit, 300);
    EXPECT_EQ(s.height, 0x0104) << NameOf(sink);
    EXPECT_EQ(s.spacing, 7);
    EXPECT_EQ(s.pos, 2);
    EXPECT_EQ(s.gap, 0);
    EXPECT_EQ(s.colInGlyph, 0);
    EXPECT_EQ(s.cursor, 537);
    EXPECT_EQ(s.width, 3);
  }
  // Each stream keeps its own record: beginning another leaves it alone.
  for (Sink sink : AllSinks) {
    Begin(sink, spaced, font, 300);
    for (Sink other : AllSinks)
      if (other != sink) Begin(other, plain, font, 10);
    EXPECT_EQ(StreamOf(sink).script, spaced) << NameOf(sink);
    EXPECT_EQ(StreamOf(sink).limit, 300);
    // Without a leading 0x05 the first byte is the first glyph.
    Begin(sink, plain, font, 10);
    EXPECT_EQ(StreamOf(sink).spacing, 0);
    EXPECT_EQ(StreamOf(sink).pos, 0);
    EXPECT_EQ(StreamOf(sink).cursor, 537 + 3 * 4);
    EXPECT_EQ(StreamOf(sink).width, 2);
  }
}

// 0x05 0xFF: 255 blank columns before every glyph selected after it, until
// the next 0x05; the gaps and glyphs run on across calls of 130 columns (the
// first B, at columns 257 to 261, is cut by the edge at 260).
TEST(GlyphStreams, WideSpacingStandsBeforeEveryFollowingGlyphAcrossCalls) {
  pc::TestMachine machine;
  Unchain();
  const auto font = MakeFont(3, {{'A', 2}, {'B', 5}, {'C', 1}});
  const TextScript script[] = {0x05, 0x01, 'A', 0x05, 0xFF, 'B', 'C', 0x00};
  Columns expected{font, {}};
  expected.Glyph('A');
  while (expected.ids.size() < 1300) {
    expected.Blank(255).Glyph('B').Blank(255).Glyph('C');
    expected.Blank(1).Glyph('A');  // the wrap reads 05 01 again
  }
  expected.ids.resize(1300);
  for (Sink sink : AllSinks) {
    Begin(sink, script, font, 130);
    std::vector<int> drawn;
    for (int call = 0; call < 10; ++call) {
      const auto columns = DrawAndRead(machine, sink, 0);
      drawn.insert(drawn.end(), columns.begin(), columns.end());
    }
    EXPECT_EQ(drawn, expected.ids) << NameOf(sink);
  }
}

// A 0x0D ends the call as soon as the glyph behind it is selected, wherever x
// is; that glyph then starts the next call with no gap, the spacing set
// behind the stop applying from the glyph after it.
TEST(GlyphStreams, StopEndsTheCallAndTheNextStartsAtTheFollowingGlyph) {
  pc::TestMachine machine;
  Unchain();
  const auto font = MakeFont(2, {{'A', 2}, {'B', 3}, {'C', 1}, {'D', 2}});
  //                           0     1     2    3    4     5     6     7
  const TextScript script[] = {0x05, 0x02, 'A', 'B', 0x0D,
                               0x05, 0x03, 'C', 'D', 0x00};
  for (Sink sink : AllSinks) {
    SCOPED_TRACE(NameOf(sink));
    Begin(sink, script, font, 50);
    const GlyphStream& s = StreamOf(sink);

    Columns first{font, {}};
    first.Glyph('A').Blank(2).Glyph('B').Blank(50 - 7);
    EXPECT_EQ(DrawAndRead(machine, sink, 0), first.ids);
    EXPECT_EQ(s.stopSeen, 1);
    EXPECT_EQ(s.pos, 7);
    EXPECT_EQ(s.gap, 0);
    EXPECT_EQ(s.colInGlyph, 0);
    EXPECT_EQ(s.spacing, 3);
    EXPECT_EQ(s.cursor, GlyphOffset(font, 'C'));
    EXPECT_EQ(s.width, 1);

    // C at once, D after 3 blanks, the wrap's 05 02, A and B, and the stop.
    Columns second{font, {}};
    second.Glyph('C').Blank(3).Glyph('D').Blank(2).Glyph('A').Blank(2);
    second.Glyph('B').Blank(50 - 15);
    EXPECT_EQ(DrawAndRead(machine, sink, 0), second.ids);
    EXPECT_EQ(s.pos, 7);

    // From x 45 the limit ends the call inside D, and the next call goes on
    // with D's second column.
    Columns third{font, {}};
    third.Glyph('C').Blank(3).Glyph('D');
    third.ids.resize(5);
    EXPECT_EQ(DrawAndRead(machine, sink, 45), third.ids);
    EXPECT_EQ(s.stopSeen, 0);
    Columns fourth{font, {}};
    fourth.Glyph('D').Blank(2).Glyph('A');
    fourth.ids.erase(fourth.ids.begin());
    fourth.ids.resize(5);
    EXPECT_EQ(DrawAndRead(machine, sink, 45), fourth.ids);
  }
}

TEST(GlyphStreams, XAtOrPastTheLimitDrawsNothing) {
  pc::TestMachine machine;
  Unchain();
  const auto font = MakeFont(4, {{'A', 3}});
  const TextScript script[] = {0x05, 0x01, 'A', 0x00};
  for (Sink sink : AllSinks) {
    for (uint16_t x : {uint16_t{40}, uint16_t{41}, uint16_t{0xFFFF}}) {
      Begin(sink, script, font, 40);
      GlyphStream& s = StreamOf(sink);
      s.colInGlyph = 1;
      s.cursor = static_cast<uint16_t>(s.cursor + 4);
      const GlyphStream before = s;
      // The sequencer index is left elsewhere: a call that draws nothing
      // does not touch the VGA either.
      PortOut(SequencerIndex, SeqMemoryMode);
      std::vector<uint8_t> buffer(40 * 4, 0);
      std::fill(machine.Vram(), machine.Vram() + 65536, 0u);
      if (sink == Sink::Screen) DrawScreenText(x, 0);
      if (sink == Sink::Bitmap) DrawBitmapText(buffer.data(), x, 0);
      if (sink == Sink::Strip) DrawStripText(buffer.data(), x, 0);
      SCOPED_TRACE(std::string(NameOf(sink)) + " x " + std::to_string(x));
      EXPECT_EQ(s.pos, before.pos);
      EXPECT_EQ(s.cursor, before.cursor);
      EXPECT_EQ(s.width, before.width);
      EXPECT_EQ(s.colInGlyph, before.colInGlyph);
      EXPECT_EQ(s.gap, before.gap);
      EXPECT_EQ(s.spacing, before.spacing);
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 40 * 4);
      EXPECT_EQ(std::count(machine.Vram(), machine.Vram() + 65536, 0u), 65536);
      EXPECT_EQ(PortIn(SequencerIndex), SeqMemoryMode);
    }
  }
}

// Column 0 of A is 9, 0, 9, 0 from the top and column 1 is 0, 7, 0, 7.
TEST(GlyphStreams, BackgroundIsZeroInTheBitmapAndLeavesScreenAndStrip) {
  pc::TestMachine machine;
  Unchain();
  const auto font = MakeFont(4, {{'A', 2}}, [](int id, int row) {
    return static_cast<uint8_t>(id == 1 ? (row % 2 == 0 ? 9 : 0)
                                        : (row % 2 == 1 ? 7 : 0));
  });
  const TextScript script[] = {'A', 0x00};
  constexpr uint8_t E = 0xEE;

  std::vector<uint8_t> bitmap(2 * 4, E);
  BeginBitmapText(script, font.data(), 2);
  DrawBitmapText(bitmap.data(), 0, 0);
  EXPECT_EQ(bitmap, (std::vector<uint8_t>{9, 0, 0, 7, 9, 0, 0, 7}));

  std::vector<uint8_t> strip(2 * 4, E);
  BeginStripText(script, font.data(), 2);
  DrawStripText(strip.data(), 0, 0);
  EXPECT_EQ(strip, (std::vector<uint8_t>{9, E, 9, E, E, 7, E, 7}));

  std::fill(machine.Vram(), machine.Vram() + 65536, 0xEEEEEEEEu);
  DrawPage = PageB;
  BeginScreenText(script, font.data(), 2);
  DrawScreenText(0, 0);
  const uint8_t screen[4][2] = {{9, E}, {E, 7}, {9, E}, {E, 7}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(pc::PixelAt(machine.Vram(), PageB, x, y),
                x < 2 ? screen[y][x] : E)
          << x << "," << y;
}

// An ink pixel whose colour wrapped to 0 in LoadFont is background to the
// streams: colour base 255 makes row 0 of every ink column 0.
TEST(GlyphStreams, InkWhoseColourWrappedToZeroIsBackground) {
  pc::TestMachine machine;
  std::vector<uint8_t> resource(FontHeaderSize, 0);
  resource[FontHeightOffset] = 4;
  resource[FontGlyphsOffset + 4 * 'A'] = 2;         // 2 columns
  resource[FontGlyphsOffset + 4 * 'A' + 2] = 0x19;  // at 537 = 0x0219
  resource[FontGlyphsOffset + 4 * 'A' + 3] = 0x02;
  resource[FontPixelCountOffset] = 8;
  resource[FontBitsPerPixelOffset] = 1;
  resource.push_back(0xFF);  // all 8 pixels ink
  Font* font = nullptr;
  LoadFont(resource.data(), font, 255);
  ASSERT_NE(font, nullptr);
  const TextScript script[] = {'A', 0x00};
  std::vector<uint8_t> strip(8, 0xEE);
  BeginStripText(script, font, 2);
  DrawStripText(strip.data(), 0, 0);
  // Rows 0 to 3: 255 + 1 + r = 0, 1, 2, 3 (mod 256).
  EXPECT_EQ(strip, (std::vector<uint8_t>{0xEE, 1, 2, 3, 0xEE, 1, 2, 3}));
  FreeFont(font);
}

// The scroller's call: x 318, offset 5088 = 318 * 16, limit 320. Only the
// strip's last two columns, bytes 5088 to 5119, may change, and only where
// the glyph has ink. A (2 columns) and B (1) at spacing 1 make the calls
// meet blank columns in either place: A0 A1 | - B0 | - A0 | A1 - | B0 - | ...
TEST(GlyphStreams, StripCallAt318TouchesOnlyItsTwoColumnsAndOnlyWithInk) {
  pc::TestMachine machine;
  const auto font = MakeFont(16, {{'A', 2}, {'B', 1}}, [](int id, int row) {
    return static_cast<uint8_t>((row + id) % 3 == 0 ? 0 : 16 * id + row);
  });
  const TextScript script[] = {0x05, 0x01, 'A', 'B', 0x00};
  // Font columns: 0 and 1 are A's, 2 is B's; -1 is a blank column.
  const int sequence[] = {0, 1, -1, 2, -1, 0, 1, -1, 2, -1};
  constexpr uint8_t E = 0xEE;
  constexpr int Guard = 64;
  std::vector<uint8_t> memory(Guard + 5120 + Guard);
  uint8_t* strip = memory.data() + Guard;
  BeginStripText(script, font.data(), 320);
  for (int call = 0; call < 10; ++call) {
    std::fill(memory.begin(), memory.end(), E);
    DrawStripText(strip, 318, 5088);
    for (int b = -Guard; b < 5120 + Guard; ++b) {
      uint8_t expected = E;
      if (b >= 5088 && b < 5120) {
        const int k = (b - 5088) / 16;
        const int row = (b - 5088) % 16;
        const int column = sequence[(2 * call + k) % 10];
        if (column >= 0) {
          const uint8_t pixel = font[537 + 16 * column + row];
          if (pixel != 0) expected = pixel;
        }
      }
      ASSERT_EQ(strip[b], expected) << "call " << call << ", byte " << b;
    }
  }
}

// ScrollScript's cycle as its layout says: the message at spacing 1, 255
// blank columns, a space, 255 blank columns, a space, then "RESTART" at
// spacing 1, the same two wide spaces again, and after the wrap exactly one
// blank column before the message's first glyph. A font of one-column solid
// glyphs (the space inked too) makes every glyph and blank column visible.
TEST(GlyphStreams, ScrollScriptWrapsWithOneBlankColumnBeforeTheMessage) {
  pc::TestMachine machine;
  const std::string codes = " !\"'(),-.0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<GlyphSpec> glyphs;
  for (char c : codes) glyphs.push_back({static_cast<uint8_t>(c), 1});
  const auto font = MakeFont(1, glyphs);
  const std::string message(reinterpret_cast<const char*>(ScrollScript) + 2,
                            419);

  Columns expected{font, {}};
  expected.Glyph(static_cast<uint8_t>(message[0]));
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 1; i < message.size(); ++i)
      expected.Blank(1).Glyph(static_cast<uint8_t>(message[i]));
    expected.Blank(255).Glyph(' ').Blank(255).Glyph(' ');
    for (char c : std::string("RESTART"))
      expected.Blank(1).Glyph(static_cast<uint8_t>(c));
    expected.Blank(255).Glyph(' ').Blank(255).Glyph(' ');
    expected.Blank(1).Glyph(static_cast<uint8_t>(message[0]));
  }
  const size_t cycle = 419 + 418 + 2 * 256 + 14 + 2 * 256 + 1;
  ASSERT_EQ(expected.ids.size(), 2 * cycle + 1);

  BeginStripText(ScrollScript, font.data(), 4000);
  std::vector<uint8_t> strip(4000, 0);
  DrawStripText(strip.data(), 0, 0);
  std::vector<int> drawn;
  for (uint8_t pixel : strip) drawn.push_back(pixel == 0 ? -1 : pixel);
  drawn.resize(expected.ids.size());
  EXPECT_EQ(drawn, expected.ids);
}

// LogoScript's shape on a font with LogoFont's widths (the four letters
// 28 + 27 + 28 + 27 = 110): nine glyphs with one blank column between them
// fill columns 0 to 212 of a 220-column bitmap; the stop ends the call there
// and the wrap behind it puts the stream back on the first glyph.
TEST(GlyphStreams, LogoScriptShapeEndsItsCallAtColumn213) {
  pc::TestMachine machine;
  const auto font = MakeFont(4, {{' ', 16},
                                 {'!', 12},
                                 {'\'', 7},
                                 {'4', 32},
                                 {'9', 28},
                                 {'M', 28},
                                 {'O', 27},
                                 {'R', 28},
                                 {'V', 27}});
  Columns expected{font, {}};
  expected.Glyph('M');
  for (char c : std::string("ORV! '94")) {
    expected.Blank(1).Glyph(static_cast<uint8_t>(c));
  }
  ASSERT_EQ(expected.ids.size(), 213u);
  expected.Blank(7);

  BeginBitmapText(LogoScript, font.data(), 220);
  EXPECT_EQ(DrawAndRead(machine, Sink::Bitmap, 0), expected.ids);
  EXPECT_EQ(BitmapText.pos, 2);
  EXPECT_EQ(BitmapText.gap, 0);
  EXPECT_EQ(BitmapText.colInGlyph, 0);
  EXPECT_EQ(BitmapText.stopSeen, 1);
  EXPECT_EQ(BitmapText.cursor, GlyphOffset(font, 'M'));
  EXPECT_EQ(BitmapText.width, 28);
}

// The backdrop's 22 calls (x 0, offset 720 * row, limit 320, into
// BackdropPage) continue one another: virtual column 320 * row + x of one
// long line. Spacing 3 lets the right edge cut gaps as well as glyphs. The
// whole of video memory is compared, so stray planes or pages show too.
TEST(GlyphStreams, BackdropRowsContinueAcrossTheRightEdge) {
  pc::TestMachine machine;
  Unchain();
  const std::vector<GlyphSpec> glyphs = {{' ', 4}, {'!', 2}, {'\'', 3},
                                         {'4', 6}, {'9', 6}, {'M', 6},
                                         {'O', 5}, {'R', 6}, {'V', 5}};
  const auto font = MakeFont(8, glyphs, [](int id, int row) {
    return static_cast<uint8_t>((id * 7 + row * 3) % 5 == 0 ? 0
                                                            : 1 + row + id % 8);
  });
  const TextScript script[] = {0x05, 0x03, 'M', 'O', 'R', 'V', '!',
                               ' ',  '\'', '9', '4', ' ', 0x00};
  // The long line: the font byte index of each column's top pixel, or -1.
  std::vector<int> line;
  const std::string text = "MORV! '94 ";
  for (size_t i = 0; line.size() < 22 * 320; i = (i + 1) % text.size()) {
    if (!line.empty()) line.insert(line.end(), 3, -1);
    const auto code = static_cast<uint8_t>(text[i]);
    const int width = font[FontGlyphsOffset + 4 * code];
    for (int k = 0; k < width; ++k)
      line.push_back(GlyphOffset(font, code) + 8 * k);
  }
  int glyphCuts = 0;
  int gapCuts = 0;
  for (int row = 1; row < 22; ++row) {
    const int left = line[320 * row - 1];
    const int right = line[320 * row];
    if (left >= 0 && right == left + 8) ++glyphCuts;
    if (left < 0 && right < 0) ++gapCuts;
  }
  ASSERT_GT(glyphCuts, 0);
  ASSERT_GT(gapCuts, 0);

  std::fill(machine.Vram(), machine.Vram() + 65536, 0xEEEEEEEEu);
  std::vector<uint32_t> expected(machine.Vram(), machine.Vram() + 65536);
  int lastColumn = 0;
  for (int row = 0; row < 22; ++row) {
    for (int x = 0; x < 320; ++x) {
      const int top = line[320 * row + x];
      if (top < 0) continue;
      lastColumn = x;
      for (int r = 0; r < 8; ++r) {
        const uint8_t pixel = font[top + r];
        if (pixel == 0) continue;
        uint32_t& word = expected[BackdropPage + 80 * (9 * row + r) + x / 4];
        word = (word & ~(0xFFu << 8 * (x % 4))) | static_cast<uint32_t>(pixel)
                                                      << 8 * (x % 4);
      }
    }
  }

  DrawPage = BackdropPage;
  BeginScreenText(script, font.data(), 320);
  for (uint16_t row = 0; row < 22; ++row)
    DrawScreenText(0, static_cast<uint16_t>(720 * row));
  for (int offset = 0; offset < 65536; ++offset)
    ASSERT_EQ(machine.Vram()[offset], expected[offset]) << "offset " << offset;
  // The Map Mask is selected once and left at the last drawn column's plane.
  EXPECT_EQ(PortIn(SequencerIndex), SeqMapMask);
  EXPECT_EQ(machine.Sequencer(SeqMapMask), 1 << (lastColumn % 4));
}

}  // namespace
