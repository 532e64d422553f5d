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
// by an ordered (Bayer) dither: each channel is one of the two cube levels
// around it, the upper one at a share of the pixels of each 4 x 4 block
// that grows with the channel's place between them, so that a smooth ramp
// keeps its steps between the cube's few colours. A colour that is nearly
// grey (each channel within 8 of the channels' mean) has the mean dithered
// between the two neutral colours around it instead, of the cube and the
// grey ramp, which lie closer together. The choice depends on the colour and
// the position alone: a still picture stays still.
uint8_t DitheredPaletteColour(uint32_t rgb, int x, int y);

// What the terminal is sent for `rgb` at pixel (x, y) of its picture at
// `depth`: the colour itself at Full, the dithered palette index at
// Palette. Equal values look the same.
uint32_t TerminalColour(uint32_t rgb, ColourDepth depth, int x, int y);

// Appends the SGR sequence that sets the foreground (or `background`) to
// `colour`, a value of TerminalColour at `depth`.
void AppendColour(std::string& out, bool background, uint32_t colour,
                  ColourDepth depth);

}  // namespace frontends::terminal
