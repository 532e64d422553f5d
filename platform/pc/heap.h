// The fixed heap: blocks taken and given back with explicit sizes, so it
// keeps no header in front of a block and a heap of n bytes holds blocks that
// add up to n.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace pc {

class Heap {
 public:
  explicit Heap(uint32_t bytes);
  // First fit; null when no free run is large enough, or for 0 bytes.
  uint8_t* Alloc(uint32_t size);
  // Gives a block back and merges it with free neighbours. A pointer or size
  // that does not match a block taken is a fault of the program: it is
  // reported and the run is stopped.
  void Free(uint8_t* block, uint32_t size);
  uint32_t InUse() const { return inUse_; }

 private:
  std::vector<uint8_t> memory_;
  std::map<uint32_t, uint32_t> free_;   // offset -> length, no two adjacent
  std::map<uint32_t, uint32_t> taken_;  // offset -> length, for checking
  uint32_t inUse_ = 0;
};

}  // namespace pc
