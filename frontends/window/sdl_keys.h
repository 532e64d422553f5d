// SDL's key events on the US keyboard of keys/keymap.h: an SDL keycode names
// the key's place, and SDL's modifier bits give the shift state; the
// window's keys::Keyboard does the rest.
#pragma once

#include <cstdint>
#include <string_view>

#include "keys/keymap.h"

namespace frontends::window {

// The place of the key an SDL_Keycode names; empty for a key that a PC
// keyboard does not have.
std::string_view SdlPlace(int32_t keycode);
// The shift state that SDL_Keymod bits give.
keys::Modifiers SdlModifiers(uint16_t mod);

}  // namespace frontends::window
