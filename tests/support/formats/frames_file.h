// frames.tsv read back, for the tests that compare runs and pictures with
// it, and the CRC-32s it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of frames.tsv.
struct FrameRow {
  uint64_t retrace = 0;
  uint32_t start = 0;
  std::string pixels;  // CRC-32 of the shown picture's 64,000 indexes
  std::string dac;     // CRC-32 of the DAC's 768 bytes
  int64_t us = -1;     // a run on the wall clock's fifth column, else -1
  bool operator==(const FrameRow&) const = default;
};

struct FramesTable {
  // The file is whole: its header (with `us` for a run on the wall clock),
  // then lines numbered from 0 with their fields in their forms, each line
  // ended. `rows` holds the lines read up to the first that is not so.
  bool ok = false;
  bool realtime = false;
  std::vector<FrameRow> rows;
};

FramesTable ReadFrames(const std::string& path);

// The CRC-32 (zlib's) of `count` bytes, as frames.tsv writes it: eight
// lower-case hex digits.
std::string CrcHex(const void* bytes, size_t count);
inline std::string CrcHex(const std::vector<uint8_t>& bytes) {
  return CrcHex(bytes.data(), bytes.size());
}
