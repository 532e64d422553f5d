// Keys as a PC with a US keyboard gives them to the BIOS: a character code
// and a scan code for every keystroke, for a key named by its place on the
// keyboard (as browsers name them). The front ends map their own key events
// onto these places: SDL's in frontends/window/sdl_keys.h, a terminal's
// bytes in frontends/terminal/terminal_keys.h, the page's KeyboardEvent.code
// as it is; keyboard.h then gives them time (the typematic repeat, a
// modifier pressed alone). All are pure functions so that a table of cases
// can check them without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keys {

// What a key does in the front end.
enum class KeyAction {
  Keystroke,         // goes to the intro's keyboard buffer
  ToggleFullscreen,  // Alt+Enter, F11: handled by the window itself
  SaveScreenshot,    // PrintScreen, Ctrl+F5: handled by the window itself
  Interrupt,         // Ctrl+C: ends the run at once
  Suspend,           // Ctrl+Z: suspends the run as a shell's job
  Pause,             // Pause: holds the machine (pc::PressPause)
  None,              // nothing at all (a key the window ignores)
};

struct Key {
  KeyAction action;
  uint8_t code;  // BIOS character code, 0 for keys without a character
  uint8_t scan;  // BIOS scan code (set 1), 0 where the key has none
};

// A keystroke for the intro's keyboard buffer.
constexpr Key Press(uint8_t code, uint8_t scan) {
  return Key{KeyAction::Keystroke, code, scan};
}

// The shift state of a key press.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps = false;  // Caps Lock on
  bool num = false;   // Num Lock on
};

// A key by the name of its place, and the shift state it is pressed with.
struct PlacedKey {
  std::string_view place;
  Modifiers mods;
};

// The keys that a front end takes for itself rather than passing them on to
// the intro. Where it has no such use for them, they are keystrokes.
struct FrontEndKeys {
  bool fullscreen = true;  // F11, Alt+Enter
  bool screenshot = true;  // PrintScreen, Ctrl+F5
};

// A key press by the name of the key's place on a US keyboard, as the W3C's
// UI Events name them for KeyboardEvent.code: "KeyA", "Digit1", "Minus",
// "Enter", "F1", "ArrowUp", "Numpad7", "ShiftLeft" and so on. `own` says
// which keys the front end takes for itself.
Key KeyFromPosition(std::string_view position, Modifiers mods,
                    FrontEndKeys own = {});

// The place of the typing key whose unshifted character is `plain`, empty
// when no key of the main block types it.
std::string_view TypingPosition(uint8_t plain);

// True for the places of the keys that only modify others (Shift, Ctrl,
// Alt, the logo keys, the lock keys): they do not start the typematic
// repeat.
bool IsModifierPosition(std::string_view position);

// The key of a US keyboard and the shift state that type the character
// `code`: letters of either case, digits and punctuation with or without
// Shift, the control codes as a PC types them (Enter, Tab, Backspace,
// Escape, Ctrl with a letter or a punctuation key); an empty place when no
// key types it.
PlacedKey KeyTyping(uint8_t code);

}  // namespace keys
