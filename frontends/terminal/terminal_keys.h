// The bytes a terminal in raw mode sends for keys, as the places of the keys
// of a PC's US keyboard (keys/keymap.h) and their shift state, for the
// terminal's keys::Keyboard; with no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keys/keymap.h"

namespace frontends::terminal {

// The keys a terminal leaves to the program: it has no fullscreen or
// screenshot of the intro's own, so F11 and PrintScreen are keystrokes.
constexpr keys::FrontEndKeys TerminalKeys{false, false};

// Turns bytes read from a terminal in raw mode into keys, appending them to
// `typed`. Returns how many bytes were used. A lone Escape at the end may be
// the start of a sequence still on its way: unless `final` is set, it is
// left unused so that the caller can wait briefly for the rest. A sequence
// ends at a byte from 0x40 to 0x7E; a control byte before that (Ctrl+C,
// Escape) breaks it off without a key and is read as itself.
size_t KeysFromTerminal(const uint8_t* bytes, size_t count, bool final,
                        std::vector<keys::PlacedKey>& typed);

}  // namespace frontends::terminal
