// The shown picture worked out pixel by pixel from the layout rule, for the
// tests of everything that gathers it.
#pragma once

#include <cstdint>
#include <vector>

// The 64,000 colour indexes of the picture at `start` by the layout rule:
// pixel (x, y) is plane x mod 4 of word (start + 80 y + x div 4) mod 65536.
inline std::vector<uint8_t> ByTheRule(const std::vector<uint32_t>& vram,
                                      uint16_t start) {
  std::vector<uint8_t> pixels(64000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t a = (start + 80u * y + x / 4u) % 65536u;
      pixels[y * 320 + x] = static_cast<uint8_t>(vram[a] >> (8 * (x % 4)));
    }
  }
  return pixels;
}
