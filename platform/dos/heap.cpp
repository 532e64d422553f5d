// The fixed heap inside the program's segment: first fit over a table of the
// blocks taken, kept in ascending order. Blocks are given back with the size
// they were taken with, so no header sits in front of a block and a heap of
// n bytes holds blocks that add up to n.
#include "platform/platform.h"

// Each program's build gives its heap's size (dos_program).
#ifndef INTRO_DOS_HEAP_BYTES
#error "INTRO_DOS_HEAP_BYTES is not defined"
#endif

namespace {

constexpr uint16_t HeapBytes = INTRO_DOS_HEAP_BYTES;
// The intro holds at most three blocks at a time.
constexpr uint8_t MaxBlocks = 8;

struct Block {
  uint16_t offset;
  uint16_t size;
};

uint8_t Heap[HeapBytes];
Block Taken[MaxBlocks];
uint8_t TakenCount = 0;

}  // namespace

uint8_t* HeapAlloc(uint16_t size) {
  if (size == 0 || TakenCount == MaxBlocks) return nullptr;
  // The first gap, before block k (or after the last), that holds size.
  uint16_t start = 0;
  uint8_t k = 0;
  for (;; ++k) {
    const uint16_t end = k < TakenCount ? Taken[k].offset : HeapBytes;
    if (end - start >= size) break;
    if (k == TakenCount) return nullptr;
    start = static_cast<uint16_t>(Taken[k].offset + Taken[k].size);
  }
  for (uint8_t j = TakenCount; j > k; --j) Taken[j] = Taken[j - 1];
  Taken[k] = Block{start, size};
  ++TakenCount;
  return Heap + start;
}

void HeapFree(uint8_t* block, uint16_t size) {
  for (uint8_t k = 0; k < TakenCount; ++k) {
    if (Heap + Taken[k].offset != block || Taken[k].size != size) continue;
    --TakenCount;
    for (uint8_t j = k; j < TakenCount; ++j) Taken[j] = Taken[j + 1];
    return;
  }
}
