// The colours the terminal front end sends: 24-bit where the terminal says
// it has them (COLORTERM is truecolor or 24bit), else the 256-colour
// palette that nearly every terminal has, its 6 x 6 x 6 cube and its 24
// greys (the 16 system colours before them vary by terminal and are never
// used), dithered. INTRO_COLORS (24bit or 256) forces either.
#pragma once

#include <cstdint>
#include <string>

namespace frontends::terminal {

enum class ColourDepth {
  Full,     // 24-bit: SGR 38;2;r;g;b
  Palette,  // 256 colours: SGR 38;5;n
};

// The depth for these values of COLORTERM and INTRO_COLORS (null where
// unset). An INTRO_COLORS of any other value is as if unset.
ColourDepth ChooseColourDepth(const char* colorterm, const char* forced);

// The palette colour for `rgb` at pixel (x, y) of the terminal's picture,
// by an ordered dither in OKLab, a space where distances follow what the
// eye sees: each colour mixes its nearest palette colour with at most one
// other, chosen among the next three nearest, whose mix (counting a share
// of its pattern's own contrast) comes closest to the colour; the second
// colour takes its share (to the nearest 16th) of each 4 x 4 block in the
// order of a Bayer matrix. A colour on or very near a palette colour is
// that colour alone. The choice depends on the colour and the position
// alone: a still picture stays still.
uint8_t DitheredPaletteColour(uint32_t rgb, int x, int y);

// A colour in OKLab: lightness, then the green-red and blue-yellow axes.
struct Oklab {
  float l, a, b;
};
// `rgb` (0xRRGGBB, sRGB) in OKLab.
Oklab ToOklab(uint32_t rgb);
// The colour (0xRRGGBB) of palette index `index`, 16 to 255.
uint32_t PaletteRgb(int index);

// What the terminal is sent for `rgb` at pixel (x, y) of its picture at
// `depth`: the colour itself at Full, the dithered palette index at
// Palette. Equal values look the same.
uint32_t TerminalColour(uint32_t rgb, ColourDepth depth, int x, int y);

// Appends the SGR sequence that sets the foreground (or `background`) to
// `colour`, a value of TerminalColour at `depth`.
void AppendColour(std::string& out, bool background, uint32_t colour,
                  ColourDepth depth);

}  // namespace frontends::terminal
