// The emulated PC for unit tests: a machine that stays powered on between
// calls, so that tests can drive the platform functions directly, and the
// picture's pixels as the display reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace pc {

// The colour index of pixel (x, y) of a 320 x 200 picture at `start`.
inline uint8_t PixelAt(const uint32_t* vram, uint16_t start, int x, int y) {
  const uint16_t offset = static_cast<uint16_t>(start + 80 * y + x / 4);
  return static_cast<uint8_t>(vram[offset] >> (8 * (x % 4)));
}

// One look for a keystroke that found none, as the machine reported it.
struct KeyLookSeen {
  KeyLook look;
  bool canCome;
};

// A machine that stays powered on between calls. Create one at a time.
class TestMachine {
 public:
  explicit TestMachine(const Options& options = {});
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  uint64_t Now() const;  // the virtual clock, in dot clocks
  uint32_t* Vram();      // the four planes, plane-packed; counts as a write
  const uint8_t* Dac() const;   // 768 bytes
  uint16_t ShownStart() const;  // start address latched last
  uint8_t Sequencer(uint8_t index) const;
  uint8_t Graphics(uint8_t index) const;
  uint8_t Crtc(uint8_t index) const;
  void PushKey(uint8_t code);  // a keystroke arrives now
  size_t KeysWaiting() const;
  uint32_t HeapInUse() const;
  std::string Output() const;                         // standard output so far
  const std::vector<RetraceSample>& Samples() const;  // vram/dac not kept
  // Every look for a keystroke that found none, in order.
  const std::vector<KeyLookSeen>& KeyLooks() const;
  // Called with every sample as it is taken, vram and dac included.
  void OnRetrace(std::function<void(const RetraceSample&)> hook);
  // Runs `program` until it ends or calls PlatformExit; returns the exit
  // code, or -1 when it returned normally.
  int Call(const std::function<void()>& program);
};

}  // namespace pc
