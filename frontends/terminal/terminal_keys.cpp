// The bytes a terminal in raw mode sends for keys, as the keys of a PC with
// a US keyboard: characters as the keys that type them, DEL for Backspace,
// CR for Enter, escape sequences for the cursor and function keys.
#include "frontends/terminal/terminal_keys.h"

namespace frontends::terminal {

namespace {

using keys::PlacedKey;

// Escape sequences of the cursor and function keys: the final byte of
// "ESC [ x" / "ESC O x", or the number of "ESC [ n ~", and the key's place.
struct Sequence {
  uint8_t final;
  int number;
  std::string_view place;
};

constexpr Sequence Sequences[] = {
    {'A', 0, "ArrowUp"},   {'B', 0, "ArrowDown"}, {'C', 0, "ArrowRight"},
    {'D', 0, "ArrowLeft"}, {'H', 0, "Home"},      {'F', 0, "End"},
    {'P', 0, "F1"},        {'Q', 0, "F2"},        {'R', 0, "F3"},
    {'S', 0, "F4"},        {'~', 1, "Home"},      {'~', 2, "Insert"},
    {'~', 3, "Delete"},    {'~', 4, "End"},       {'~', 5, "PageUp"},
    {'~', 6, "PageDown"},  {'~', 7, "Home"},      {'~', 8, "End"},
    {'~', 11, "F1"},       {'~', 12, "F2"},       {'~', 13, "F3"},
    {'~', 14, "F4"},       {'~', 15, "F5"},       {'~', 17, "F6"},
    {'~', 18, "F7"},       {'~', 19, "F8"},       {'~', 20, "F9"},
    {'~', 21, "F10"},      {'~', 23, "F11"},      {'~', 24, "F12"},
};

// The key of a sequence; no place for one a PC keyboard has no key for.
PlacedKey SequenceKey(uint8_t final, int number) {
  for (const Sequence& s : Sequences) {
    if (s.final == final && s.number == number) return {s.place, {}};
  }
  return {};
}

// A single byte from the terminal, outside an escape sequence.
PlacedKey KeyFromByte(uint8_t byte) {
  // What terminals send for Backspace; Ctrl+Backspace is out of reach.
  if (byte == 127) return {"Backspace", {}};
  return keys::KeyTyping(byte);
}

}  // namespace

size_t KeysFromTerminal(const uint8_t* bytes, size_t count, bool final,
                        std::vector<PlacedKey>& typed) {
  size_t i = 0;
  while (i < count) {
    const uint8_t byte = bytes[i];
    if (byte == 27) {
      if (i + 1 == count) {
        if (!final) return i;
        typed.push_back(KeyFromByte(27));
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
          typed.push_back({});
          return count;
        }
        const uint8_t last = bytes[j];
        if (last < 0x40 || last > 0x7E) {
          // No final byte: a control byte (Ctrl+C, Escape, Enter) or a
          // character beyond ASCII breaks the sequence off, which gives no
          // key, and is read as itself.
          i = j;
          continue;
        }
        typed.push_back(last == '~' ? SequenceKey('~', number)
                                    : SequenceKey(last, 0));
        i = j + 1;
        continue;
      }
      // Escape and a character: what terminals send for Alt with a key,
      // which gives no character on a PC.
      if (next >= 0x20 && next < 0x7F) {
        PlacedKey key = keys::KeyTyping(next);
        key.mods.alt = true;
        typed.push_back(key);
        i += 2;
        continue;
      }
      typed.push_back(KeyFromByte(27));
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      // A character of UTF-8 beyond ASCII: no key of a US keyboard types
      // it. Its continuation bytes go with it.
      size_t j = i + 1;
      while (j < count && (bytes[j] & 0xC0) == 0x80) ++j;
      typed.push_back({});
      i = j;
      continue;
    }
    typed.push_back(KeyFromByte(byte));
    ++i;
  }
  return count;
}

}  // namespace frontends::terminal
