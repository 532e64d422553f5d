// The bytes a terminal in raw mode sends for keys, as the keys of a PC with
// a US keyboard: characters as they are, DEL for Backspace, CR for Enter,
// escape sequences for the cursor and function keys.
#include "frontends/terminal/terminal_keys.h"

namespace player {

namespace {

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
    case 3:  // Ctrl+C and Ctrl+Z, which raw mode leaves to the program
      return Key{KeyAction::Interrupt, 3, 0x2E};
    case 26:
      return Key{KeyAction::Suspend, 26, 0x2C};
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

}  // namespace player
