// INTRO.COM as the DOS build leaves it, for its tests: the values of its
// link map's symbols, and the image with a step of its start-up planted
// out, to show that a test fails without that step.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dos_image {

// The value of a symbol in INTRO.COM's link map: the line that holds only
// the value and the name (a symbol of the link script's: "= ." after it);
// -1 when there is none.
inline long Symbol(const std::string& name) {
  std::ifstream map(std::string(DOS_BUILD_DIR) + "/INTRO.COM.map");
  std::string line;
  while (std::getline(map, line)) {
    std::istringstream words(line);
    std::string value, symbol, rest;
    if (!(words >> value >> symbol) || symbol != name ||
        !value.starts_with("0x")) {
      continue;
    }
    std::getline(words, rest);
    if (rest.empty() || rest == " = .") return std::stol(value, nullptr, 16);
  }
  return -1;
}

// A step of the start-up planted out: its bytes `from` made `to`.
struct Planted {
  const char* name;
  std::vector<uint8_t> from;
  std::vector<uint8_t> to;
};

// The start-up's own state, each step planted out: the .bss clear (its REP
// STOSB as two NOPs), CLD (its first instruction) as a NOP, and ESP's high
// half (MOV ESP, __stack_top as MOV SP and NOPs).
inline std::vector<Planted> StartUpSteps() {
  const auto word = [](const char* symbol) {
    const long value = Symbol(symbol);
    return std::vector<uint8_t>{static_cast<uint8_t>(value),
                                static_cast<uint8_t>(value >> 8)};
  };
  const std::vector<uint8_t> bss = word("__bss_start");
  const std::vector<uint8_t> end = word("__bss_end");
  const std::vector<uint8_t> top = word("__stack_top");
  // mov di, __bss_start; mov cx, __bss_end; sub cx, di; xor al, al;
  // rep stosb.
  const std::vector<uint8_t> clear = {0xBF,   bss[0], bss[1], 0xB9,
                                      end[0], end[1], 0x29,   0xF9,
                                      0x30,   0xC0,   0xF3,   0xAA};
  std::vector<uint8_t> cleared = clear;
  cleared[10] = cleared[11] = 0x90;
  return {
      {"the .bss clear", clear, cleared},
      {"cld", {0xFC, 0xA1, 0x02, 0x00}, {0x90, 0xA1, 0x02, 0x00}},
      {"ESP's high half",
       {0x66, 0xBC, top[0], top[1], 0x00, 0x00},
       {0x90, 0xBC, top[0], top[1], 0x90, 0x90}},
  };
}

// Plants `fault` into `image`: true when its bytes stand exactly once in
// the start-up (the first 256 bytes), else the image is left whole.
inline bool Plant(const Planted& fault, std::vector<uint8_t>& image) {
  const auto start = image.begin();
  const auto end = image.size() < 256 ? image.end() : start + 256;
  const auto at = std::search(start, end, fault.from.begin(), fault.from.end());
  if (at == end ||
      std::search(at + 1, end, fault.from.begin(), fault.from.end()) != end) {
    return false;
  }
  std::copy(fault.to.begin(), fault.to.end(), at);
  return true;
}

}  // namespace dos_image
