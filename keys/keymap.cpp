// US keyboard layout, as the BIOS of a PC reports it through int 16h: the
// character a key types with the shift state, and the key's set-1 scan code.
#include "keys/keymap.h"

namespace keys {

namespace {

// A key of the main block that types a character: its unshifted and
// shifted character and its scan code.
struct TypingKey {
  uint8_t plain;
  uint8_t shifted;
  uint8_t scan;
  std::string_view position;
};

// The typing keys of a US keyboard, in scan-code order, with the names of
// their places.
constexpr TypingKey TypingKeys[] = {
    {'1', '!', 0x02, "Digit1"},      {'2', '@', 0x03, "Digit2"},
    {'3', '#', 0x04, "Digit3"},      {'4', '$', 0x05, "Digit4"},
    {'5', '%', 0x06, "Digit5"},      {'6', '^', 0x07, "Digit6"},
    {'7', '&', 0x08, "Digit7"},      {'8', '*', 0x09, "Digit8"},
    {'9', '(', 0x0A, "Digit9"},      {'0', ')', 0x0B, "Digit0"},
    {'-', '_', 0x0C, "Minus"},       {'=', '+', 0x0D, "Equal"},
    {'q', 'Q', 0x10, "KeyQ"},        {'w', 'W', 0x11, "KeyW"},
    {'e', 'E', 0x12, "KeyE"},        {'r', 'R', 0x13, "KeyR"},
    {'t', 'T', 0x14, "KeyT"},        {'y', 'Y', 0x15, "KeyY"},
    {'u', 'U', 0x16, "KeyU"},        {'i', 'I', 0x17, "KeyI"},
    {'o', 'O', 0x18, "KeyO"},        {'p', 'P', 0x19, "KeyP"},
    {'[', '{', 0x1A, "BracketLeft"}, {']', '}', 0x1B, "BracketRight"},
    {'a', 'A', 0x1E, "KeyA"},        {'s', 'S', 0x1F, "KeyS"},
    {'d', 'D', 0x20, "KeyD"},        {'f', 'F', 0x21, "KeyF"},
    {'g', 'G', 0x22, "KeyG"},        {'h', 'H', 0x23, "KeyH"},
    {'j', 'J', 0x24, "KeyJ"},        {'k', 'K', 0x25, "KeyK"},
    {'l', 'L', 0x26, "KeyL"},        {';', ':', 0x27, "Semicolon"},
    {'\'', '"', 0x28, "Quote"},      {'`', '~', 0x29, "Backquote"},
    {'\\', '|', 0x2B, "Backslash"},  {'z', 'Z', 0x2C, "KeyZ"},
    {'x', 'X', 0x2D, "KeyX"},        {'c', 'C', 0x2E, "KeyC"},
    {'v', 'V', 0x2F, "KeyV"},        {'b', 'B', 0x30, "KeyB"},
    {'n', 'N', 0x31, "KeyN"},        {'m', 'M', 0x32, "KeyM"},
    {',', '<', 0x33, "Comma"},       {'.', '>', 0x34, "Period"},
    {'/', '?', 0x35, "Slash"},       {' ', ' ', 0x39, "Space"},
};

const TypingKey* FindTypingKey(uint8_t plain) {
  for (const TypingKey& key : TypingKeys) {
    if (key.plain == plain) return &key;
  }
  return nullptr;
}

bool IsLetter(uint8_t c) {
  return c >= 'a' && c <= 'z';
}

// A key without a character of its own, or one whose character does not
// depend on Shift: the name of its place, its character (0 for none) and
// its scan code.
struct OtherKey {
  std::string_view position;
  uint8_t code;
  uint8_t scan;
};

constexpr OtherKey OtherKeys[] = {
    {"Enter", 13, 0x1C},
    {"Escape", 27, 0x01},
    {"Backspace", 8, 0x0E},
    {"Tab", 9, 0x0F},
    {"F1", 0, 0x3B},
    {"F2", 0, 0x3C},
    {"F3", 0, 0x3D},
    {"F4", 0, 0x3E},
    {"F5", 0, 0x3F},
    {"F6", 0, 0x40},
    {"F7", 0, 0x41},
    {"F8", 0, 0x42},
    {"F9", 0, 0x43},
    {"F10", 0, 0x44},
    {"F11", 0, 0x57},
    {"F12", 0, 0x58},
    {"ArrowUp", 0, 0x48},
    {"ArrowDown", 0, 0x50},
    {"ArrowLeft", 0, 0x4B},
    {"ArrowRight", 0, 0x4D},
    {"Home", 0, 0x47},
    {"End", 0, 0x4F},
    {"PageUp", 0, 0x49},
    {"PageDown", 0, 0x51},
    {"Insert", 0, 0x52},
    {"Delete", 0, 0x53},
    {"ShiftLeft", 0, 0x2A},
    {"ShiftRight", 0, 0x36},
    {"ControlLeft", 0, 0x1D},
    {"ControlRight", 0, 0x1D},
    {"AltLeft", 0, 0x38},
    {"AltRight", 0, 0x38},
    {"CapsLock", 0, 0x3A},
    {"NumLock", 0, 0x45},
    {"ScrollLock", 0, 0x46},
    {"NumpadEnter", 13, 0x1C},
    {"NumpadDivide", '/', 0x35},
    {"NumpadMultiply", '*', 0x37},
    {"NumpadSubtract", '-', 0x4A},
    {"NumpadAdd", '+', 0x4E},
};

// The keypad keys that type a digit or the point with Num Lock on, and
// move the cursor without it.
struct KeypadKey {
  std::string_view position;
  uint8_t code;
  uint8_t scan;
};

constexpr KeypadKey KeypadKeys[] = {
    {"Numpad7", '7', 0x47},       {"Numpad8", '8', 0x48},
    {"Numpad9", '9', 0x49},       {"Numpad4", '4', 0x4B},
    {"Numpad5", '5', 0x4C},       {"Numpad6", '6', 0x4D},
    {"Numpad1", '1', 0x4F},       {"Numpad2", '2', 0x50},
    {"Numpad3", '3', 0x51},       {"Numpad0", '0', 0x52},
    {"NumpadDecimal", '.', 0x53},
};

// Ctrl with a key of the main block: the control codes a PC gives, 0 for
// the keys that have none.
uint8_t ControlCode(uint8_t plain) {
  if (IsLetter(plain)) return static_cast<uint8_t>(plain - 'a' + 1);
  switch (plain) {
    case '[':
      return 27;
    case '\\':
      return 28;
    case ']':
      return 29;
    case '6':
      return 30;
    case '-':
      return 31;
    default:
      return 0;
  }
}

}  // namespace

Key KeyFromPosition(std::string_view position, Modifiers mods,
                    FrontEndKeys own) {
  const bool enter = position == "Enter" || position == "NumpadEnter";
  if (own.fullscreen && (position == "F11" || (mods.alt && enter))) {
    return Key{KeyAction::ToggleFullscreen, 0, 0};
  }
  // Desktops take PrintScreen for their own tools; Ctrl+F5, as DOS
  // emulators have it, is left alone.
  if (own.screenshot &&
      (position == "PrintScreen" || (mods.ctrl && position == "F5"))) {
    return Key{KeyAction::SaveScreenshot, 0, 0};
  }

  if (position == "Pause") {
    // With Ctrl it is Break, for which the BIOS puts a word of zero into
    // the buffer.
    return mods.ctrl ? Press(0, 0) : Key{KeyAction::Pause, 0, 0};
  }
  for (const TypingKey& key : TypingKeys) {
    if (key.position == position) {
      // Ctrl+C and Ctrl+Z do in the window what they do in a terminal.
      if (mods.ctrl && !mods.alt && key.plain == 'c') {
        return Key{KeyAction::Interrupt, 3, key.scan};
      }
      if (mods.ctrl && !mods.alt && key.plain == 'z') {
        return Key{KeyAction::Suspend, 26, key.scan};
      }
      if (mods.alt) return Press(0, key.scan);
      if (mods.ctrl) return Press(ControlCode(key.plain), key.scan);
      bool upper = mods.shift;
      if (IsLetter(key.plain) && mods.caps) upper = !upper;
      return Press(upper ? key.shifted : key.plain, key.scan);
    }
  }
  for (const KeypadKey& key : KeypadKeys) {
    if (key.position == position) {
      // Shift inverts Num Lock on the keypad, as on a PC.
      const bool digits = mods.num != mods.shift;
      return Press(digits && !mods.ctrl && !mods.alt ? key.code : 0, key.scan);
    }
  }
  for (const OtherKey& key : OtherKeys) {
    if (key.position == position) {
      uint8_t code = key.code;
      if (mods.alt) code = 0;
      if (mods.ctrl && position == "Enter") code = 10;
      if (mods.ctrl && position == "Backspace") code = 127;
      return Press(code, key.scan);
    }
  }
  // Keys a PC keyboard does not have (media keys and the like).
  return Press(0, 0);
}

std::string_view TypingPosition(uint8_t plain) {
  const TypingKey* key = FindTypingKey(plain);
  return key != nullptr ? key->position : std::string_view();
}

bool IsModifierPosition(std::string_view position) {
  constexpr std::string_view Modifiers[] = {
      "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight",
      "AltLeft",   "AltRight",   "MetaLeft",    "MetaRight",
      "CapsLock",  "NumLock",    "ScrollLock",
  };
  for (std::string_view m : Modifiers) {
    if (m == position) return true;
  }
  return false;
}

PlacedKey KeyTyping(uint8_t code) {
  constexpr Modifiers Ctrl{false, true, false, false, false};
  for (const TypingKey& key : TypingKeys) {
    if (key.plain == code) return {key.position, {}};
    if (key.shifted == code) return {key.position, {true}};
  }
  switch (code) {
    case 8:
      return {"Backspace", {}};
    case 9:
      return {"Tab", {}};
    case 13:
      return {"Enter", {}};
    case 27:
      return {"Escape", {}};
    case 10:
      return {"Enter", Ctrl};
    case 127:
      return {"Backspace", Ctrl};
    case 0:  // a PC types NUL with Ctrl+2
      return {"Digit2", Ctrl};
    default:
      break;
  }
  // The other control codes: Ctrl with the key whose control code it is.
  for (const TypingKey& key : TypingKeys) {
    if (ControlCode(key.plain) == code) {
      return {key.position, Ctrl};
    }
  }
  return {};
}

}  // namespace keys
