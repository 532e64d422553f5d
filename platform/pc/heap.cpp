/*
 * Carves blocks out of one fixed byte array, with two maps keyed by offset that divide it into
 * free runs and taken blocks.
 */
#include "platform/pc/heap.h"

#include <string>

#include "platform/pc/machine_internal.h"

namespace pc {

Heap::Heap(uint32_t bytes) : memory_(bytes) {
  if (bytes > 0) free_[0] = bytes;
}

uint8_t* Heap::Alloc(uint32_t size) {
  if (size == 0) return nullptr;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < size) continue;
    const uint32_t offset = it->first;
    const uint32_t rest = it->second - size;
    free_.erase(it);
    // The block comes from the run's low end: 16 bytes out of 100 at offset 0 leave 84 at 16.
    if (rest > 0) free_[offset + size] = rest;
    taken_[offset] = size;
    inUse_ += size;
    return memory_.data() + offset;
  }
  return nullptr;
}

void Heap::Free(uint8_t* block, uint32_t size) {
  const auto* base = memory_.data();
  const bool inside = block >= base && block < base + memory_.size();
  const uint32_t offset = inside ? static_cast<uint32_t>(block - base) : 0;
  const auto taken = inside ? taken_.find(offset) : taken_.end();
  // MachineFault throws, so a mismatch leaves both maps and the count unchanged.
  if (taken == taken_.end() || taken->second != size) {
    MachineFault("heap: a block of " + std::to_string(size) +
                 " bytes was given back that was not taken with that size");
  }
  taken_.erase(taken);
  inUse_ -= size;
  uint32_t start = offset;
  uint32_t length = size;
  auto next = free_.lower_bound(offset);
  if (next != free_.end() && next->first == offset + size) {
    length += next->second;
    next = free_.erase(next);
  }
  // Merged or not, next is now the first free run past the block, so the one before it can only
  // end at or below offset.
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      start = prev->first;
      length += prev->second;
      free_.erase(prev);
    }
  }
  free_[start] = length;
}

}  // namespace pc
