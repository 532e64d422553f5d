// The bytes a terminal in raw mode sends for keys, turned into the keys of
// the PC's US keyboard (keymap.h), with no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keys/keymap.h"

namespace player {

// Turns bytes read from a terminal in raw mode into keys, appending them to
// `keys`. Returns how many bytes were used. A lone Escape at the end may be
// the start of a sequence still on its way: unless `final` is set, it is
// left unused so that the caller can wait briefly for the rest.
size_t KeysFromTerminal(const uint8_t* bytes, size_t count, bool final,
                        std::vector<Key>& keys);

}  // namespace player
