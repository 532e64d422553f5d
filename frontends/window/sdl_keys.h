// SDL's key events on the US keyboard of keys/keymap.h: an SDL keycode names
// the key's place, and SDL's modifier bits give the shift state.
#pragma once

#include <cstdint>

#include "keys/keymap.h"

namespace player {

// An SDL key press: `keycode` is an SDL_Keycode, `mod` its SDL_Keymod bits.
Key KeyFromSdl(int32_t keycode, uint16_t mod);

// True for the keys that only modify others (Shift, Ctrl, Alt, GUI, the
// lock keys): they do not start the typematic repeat.
bool IsModifierKey(int32_t keycode);

}  // namespace player
