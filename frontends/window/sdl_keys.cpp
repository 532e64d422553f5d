/*
 * Turns SDL's key data into the terms of keys/keymap.h, keeping no state of its own. A keycode is
 * first tried as an ASCII character through keys::TypingPosition, and the table is searched only
 * when that gives nothing. Modifier bits are translated separately.
 */
#include "frontends/window/sdl_keys.h"

#include <SDL_keycode.h>

namespace frontends::window {

namespace {

// The keys that type no character of the main block, by SDL keycode.
struct SdlKeyPlace {
  int32_t keycode;
  // Refers to a string literal, so a view returned from the table stays valid for the whole run.
  std::string_view position;
};

constexpr SdlKeyPlace SdlPlaces[] = {
    {SDLK_RETURN, "Enter"},
    {SDLK_ESCAPE, "Escape"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_TAB, "Tab"},
    {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},
    {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},
    {SDLK_F10, "F10"},
    {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},
    {SDLK_PRINTSCREEN, "PrintScreen"},
    {SDLK_PAUSE, "Pause"},
    {SDLK_UP, "ArrowUp"},
    {SDLK_DOWN, "ArrowDown"},
    {SDLK_LEFT, "ArrowLeft"},
    {SDLK_RIGHT, "ArrowRight"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_PAGEUP, "PageUp"},
    {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},
    {SDLK_LSHIFT, "ShiftLeft"},
    {SDLK_RSHIFT, "ShiftRight"},
    {SDLK_LCTRL, "ControlLeft"},
    {SDLK_RCTRL, "ControlRight"},
    {SDLK_LALT, "AltLeft"},
    {SDLK_RALT, "AltRight"},
    {SDLK_MODE, "AltRight"},  // AltGr, where the layout makes it a key apart
    {SDLK_LGUI, "MetaLeft"},
    {SDLK_RGUI, "MetaRight"},
    {SDLK_CAPSLOCK, "CapsLock"},
    {SDLK_NUMLOCKCLEAR, "NumLock"},
    {SDLK_SCROLLLOCK, "ScrollLock"},
    {SDLK_KP_ENTER, "NumpadEnter"},
    {SDLK_KP_DIVIDE, "NumpadDivide"},
    {SDLK_KP_MULTIPLY, "NumpadMultiply"},
    {SDLK_KP_MINUS, "NumpadSubtract"},
    {SDLK_KP_PLUS, "NumpadAdd"},
    {SDLK_KP_7, "Numpad7"},
    {SDLK_KP_8, "Numpad8"},
    {SDLK_KP_9, "Numpad9"},
    {SDLK_KP_4, "Numpad4"},
    {SDLK_KP_5, "Numpad5"},
    {SDLK_KP_6, "Numpad6"},
    {SDLK_KP_1, "Numpad1"},
    {SDLK_KP_2, "Numpad2"},
    {SDLK_KP_3, "Numpad3"},
    {SDLK_KP_0, "Numpad0"},
    {SDLK_KP_PERIOD, "NumpadDecimal"},
};

}  // namespace

// The typing keys' keycodes are their characters on the person's layout;
// the other keys come from the table.
std::string_view SdlPlace(int32_t keycode) {
  // The range check must come before the cast to uint8_t: SDLK_F1 is 0x4000003A and would
  // otherwise be cut to 0x3A, a colon.
  if (keycode >= 0 && keycode < 128) {
    const std::string_view typing =
        keys::TypingPosition(static_cast<uint8_t>(keycode));
    // Enter (13), Escape (27) and Delete (127) are below 128 too, so an empty answer here falls
    // through to the table.
    if (!typing.empty()) return typing;
  }
  for (const SdlKeyPlace& place : SdlPlaces) {
    if (place.keycode == keycode) return place.position;
  }
  // A letter beyond ASCII ends here: é is keycode 233, which is neither below 128 nor in the
  // table.
  return {};
}

// Each mask covers the left and right key, so either one sets the flag. The values are matched by
// position, so their order must follow the fields of keys::Modifiers: 0x1001 (left Shift, Num
// Lock) gives true, false, false, false, true.
keys::Modifiers SdlModifiers(uint16_t mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
          (mod & KMOD_ALT) != 0, (mod & KMOD_CAPS) != 0, (mod & KMOD_NUM) != 0};
}

}  // namespace frontends::window
