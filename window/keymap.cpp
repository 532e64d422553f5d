// US keyboard layout, as the BIOS of a PC reports it through int 16h: the
// character a key types with the shift state, and the key's set-1 scan code.
#include "window/keymap.h"

#include <SDL_keycode.h>

namespace window {

namespace {

// A key of the main block that types a character: its unshifted and
// shifted character and its scan code.
struct TypingKey {
  uint8_t plain;
  uint8_t shifted;
  uint8_t scan;
};

// The typing keys of a US keyboard, in scan-code order.
constexpr TypingKey TypingKeys[] = {
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09},
    {'9', '(', 0x0A},  {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D},
    {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12},  {'r', 'R', 0x13},
    {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16},  {'i', 'I', 0x17},
    {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21},
    {'g', 'G', 0x22},  {'h', 'H', 0x23}, {'j', 'J', 0x24},  {'k', 'K', 0x25},
    {'l', 'L', 0x26},  {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D},  {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30}, {'n', 'N', 0x31},  {'m', 'M', 0x32},
    {',', '<', 0x33},  {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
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
// depend on Shift: its SDL keycode, its character (0 for none) and scan code.
struct OtherKey {
  int32_t keycode;
  uint8_t code;
  uint8_t scan;
};

constexpr OtherKey OtherKeys[] = {
    {SDLK_RETURN, 13, 0x1C},
    {SDLK_ESCAPE, 27, 0x01},
    {SDLK_BACKSPACE, 8, 0x0E},
    {SDLK_TAB, 9, 0x0F},
    {SDLK_F1, 0, 0x3B},
    {SDLK_F2, 0, 0x3C},
    {SDLK_F3, 0, 0x3D},
    {SDLK_F4, 0, 0x3E},
    {SDLK_F5, 0, 0x3F},
    {SDLK_F6, 0, 0x40},
    {SDLK_F7, 0, 0x41},
    {SDLK_F8, 0, 0x42},
    {SDLK_F9, 0, 0x43},
    {SDLK_F10, 0, 0x44},
    {SDLK_F12, 0, 0x58},
    {SDLK_UP, 0, 0x48},
    {SDLK_DOWN, 0, 0x50},
    {SDLK_LEFT, 0, 0x4B},
    {SDLK_RIGHT, 0, 0x4D},
    {SDLK_HOME, 0, 0x47},
    {SDLK_END, 0, 0x4F},
    {SDLK_PAGEUP, 0, 0x49},
    {SDLK_PAGEDOWN, 0, 0x51},
    {SDLK_INSERT, 0, 0x52},
    {SDLK_DELETE, 0, 0x53},
    {SDLK_LSHIFT, 0, 0x2A},
    {SDLK_RSHIFT, 0, 0x36},
    {SDLK_LCTRL, 0, 0x1D},
    {SDLK_RCTRL, 0, 0x1D},
    {SDLK_LALT, 0, 0x38},
    {SDLK_RALT, 0, 0x38},
    {SDLK_CAPSLOCK, 0, 0x3A},
    {SDLK_NUMLOCKCLEAR, 0, 0x45},
    {SDLK_SCROLLLOCK, 0, 0x46},
    {SDLK_KP_ENTER, 13, 0x1C},
    {SDLK_KP_DIVIDE, '/', 0x35},
    {SDLK_KP_MULTIPLY, '*', 0x37},
    {SDLK_KP_MINUS, '-', 0x4A},
    {SDLK_KP_PLUS, '+', 0x4E},
};

// The keypad keys that type a digit or the point with Num Lock on, and
// move the cursor without it.
struct KeypadKey {
  int32_t keycode;
  uint8_t code;
  uint8_t scan;
};

constexpr KeypadKey KeypadKeys[] = {
    {SDLK_KP_7, '7', 0x47}, {SDLK_KP_8, '8', 0x48},      {SDLK_KP_9, '9', 0x49},
    {SDLK_KP_4, '4', 0x4B}, {SDLK_KP_5, '5', 0x4C},      {SDLK_KP_6, '6', 0x4D},
    {SDLK_KP_1, '1', 0x4F}, {SDLK_KP_2, '2', 0x50},      {SDLK_KP_3, '3', 0x51},
    {SDLK_KP_0, '0', 0x52}, {SDLK_KP_PERIOD, '.', 0x53},
};

constexpr Key Press(uint8_t code, uint8_t scan) {
  return Key{KeyAction::Keystroke, code, scan};
}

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

// Escape sequences of the cursor and function keys: the final byte of
// "ESC [ x" / "ESC O x", or the number of "ESC [ n ~", and the key's scan.
struct Sequence {
  uint8_t final;
  int number;
  uint8_t scan;
};

constexpr Sequence Sequences[] = {
    {'A', 0, 0x48},  {'B', 0, 0x50},  {'C', 0, 0x4D},  {'D', 0, 0x4B},
    {'H', 0, 0x47},  {'F', 0, 0x4F},  {'P', 0, 0x3B},  {'Q', 0, 0x3C},
    {'R', 0, 0x3D},  {'S', 0, 0x3E},  {'~', 1, 0x47},  {'~', 2, 0x52},
    {'~', 3, 0x53},  {'~', 4, 0x4F},  {'~', 5, 0x49},  {'~', 6, 0x51},
    {'~', 7, 0x47},  {'~', 8, 0x4F},  {'~', 11, 0x3B}, {'~', 12, 0x3C},
    {'~', 13, 0x3D}, {'~', 14, 0x3E}, {'~', 15, 0x3F}, {'~', 17, 0x40},
    {'~', 18, 0x41}, {'~', 19, 0x42}, {'~', 20, 0x43}, {'~', 21, 0x44},
    {'~', 23, 0x57}, {'~', 24, 0x58},
};

uint8_t SequenceScan(uint8_t final, int number) {
  for (const Sequence& s : Sequences) {
    if (s.final == final && s.number == number) return s.scan;
  }
  return 0;
}

// A single byte from the terminal, outside an escape sequence.
Key KeyFromByte(uint8_t byte) {
  switch (byte) {
    case 3:
      return Key{KeyAction::Interrupt, 3, 0x2E};
    case 8:
    case 127:  // what terminals send for Backspace
      return Press(8, 0x0E);
    case 9:
      return Press(9, 0x0F);
    case 13:
      return Press(13, 0x1C);
    case 27:
      return Press(27, 0x01);
    default:
      return Press(byte, ScanForCharacter(byte));
  }
}

}  // namespace

Key KeyFromSdl(int32_t keycode, uint16_t mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  const bool num = (mod & KMOD_NUM) != 0;

  if (keycode == SDLK_F11 || (alt && keycode == SDLK_RETURN) ||
      (alt && keycode == SDLK_KP_ENTER)) {
    return Key{KeyAction::ToggleFullscreen, 0, 0};
  }
  if (keycode == SDLK_PRINTSCREEN) return Key{KeyAction::SaveScreenshot, 0, 0};

  if (keycode >= 0 && keycode < 128) {
    if (const TypingKey* key = FindTypingKey(static_cast<uint8_t>(keycode))) {
      if (alt) return Press(0, key->scan);
      if (ctrl) return Press(ControlCode(key->plain), key->scan);
      bool upper = shift;
      if (IsLetter(key->plain) && caps) upper = !upper;
      return Press(upper ? key->shifted : key->plain, key->scan);
    }
  }
  for (const KeypadKey& key : KeypadKeys) {
    if (key.keycode == keycode) {
      // Shift inverts Num Lock on the keypad, as on a PC.
      const bool digits = num != shift;
      return Press(digits && !ctrl && !alt ? key.code : 0, key.scan);
    }
  }
  for (const OtherKey& key : OtherKeys) {
    if (key.keycode == keycode) {
      uint8_t code = key.code;
      if (alt) code = 0;
      if (ctrl && keycode == SDLK_RETURN) code = 10;
      if (ctrl && keycode == SDLK_BACKSPACE) code = 127;
      return Press(code, key.scan);
    }
  }
  // Keys a PC keyboard does not have (media keys and the like).
  return Press(0, 0);
}

bool IsModifierKey(int32_t keycode) {
  switch (keycode) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

uint8_t ScanForCharacter(uint8_t code) {
  for (const TypingKey& key : TypingKeys) {
    if (key.plain == code || key.shifted == code) return key.scan;
  }
  switch (code) {
    case 8:
      return 0x0E;
    case 9:
      return 0x0F;
    case 10:
    case 13:
      return 0x1C;
    case 27:
      return 0x01;
    case 28:
      return 0x2B;
    case 29:
      return 0x1B;
    case 30:
      return 0x07;
    case 31:
      return 0x0C;
    case 127:
      return 0x0E;
    default:
      break;
  }
  if (code >= 1 && code <= 26) {
    return FindTypingKey(static_cast<uint8_t>('a' + code - 1))->scan;
  }
  return 0;
}

size_t KeysFromTerminal(const uint8_t* bytes, size_t count, bool final,
                        std::vector<Key>& keys) {
  size_t i = 0;
  while (i < count) {
    const uint8_t byte = bytes[i];
    if (byte == 27) {
      if (i + 1 == count) {
        if (!final) return i;
        keys.push_back(KeyFromByte(27));
        return count;
      }
      const uint8_t next = bytes[i + 1];
      if (next == '[' || next == 'O') {
        // A control sequence: parameters and intermediates, then one final
        // byte from 0x40 to 0x7E.
        size_t j = i + 2;
        int number = 0;
        while (j < count && bytes[j] >= 0x20 && bytes[j] <= 0x3F) {
          if (bytes[j] >= '0' && bytes[j] <= '9' && number < 1000) {
            number = number * 10 + (bytes[j] - '0');
          } else if (bytes[j] == ';') {
            break;  // modifiers follow; the key is in the first number
          }
          ++j;
        }
        while (j < count && bytes[j] >= 0x20 && bytes[j] <= 0x3F) ++j;
        if (j == count) {
          if (!final) return i;
          keys.push_back(Press(0, 0));
          return count;
        }
        const uint8_t last = bytes[j];
        keys.push_back(Press(0, last == '~' ? SequenceScan('~', number)
                                            : SequenceScan(last, 0)));
        i = j + 1;
        continue;
      }
      // Escape and a character: what terminals send for Alt with a key,
      // which gives no character on a PC.
      if (next >= 0x20 && next < 0x7F) {
        keys.push_back(Press(0, ScanForCharacter(next)));
        i += 2;
        continue;
      }
      keys.push_back(KeyFromByte(27));
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      // A character of UTF-8 beyond ASCII: no key of a US keyboard types
      // it. Its continuation bytes go with it.
      size_t j = i + 1;
      while (j < count && (bytes[j] & 0xC0) == 0x80) ++j;
      keys.push_back(Press(0, 0));
      i = j;
      continue;
    }
    keys.push_back(KeyFromByte(byte));
    ++i;
  }
  return count;
}

uint32_t TypematicRepeat::TakeDue(uint32_t now) {
  uint32_t due = 0;
  while (held && static_cast<int32_t>(now - nextAt) >= 0) {
    ++due;
    nextAt += PeriodMs;
  }
  return due;
}

int32_t TypematicRepeat::MillisToNext(uint32_t now) const {
  if (!held) return -1;
  const int32_t wait = static_cast<int32_t>(nextAt - now);
  return wait > 0 ? wait : 0;
}

}  // namespace window
