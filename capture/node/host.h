// What node's runner (tools/web/capture.mjs, through library.js) gives the
// runner's C++ side: standard output and error, frames.tsv's file and the
// CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
void web_output(const char* bytes, size_t count);
void web_error(const char* bytes, size_t count);
// Creates the file at `path`, empty, its folder with its parents first, for
// web_write_frames. Returns 0, or 1 when it cannot be made, 2 when the disk
// (or the quota) is full.
int web_open_frames(const char* path);
// Appends `count` bytes to that file; returns 0, or 1 when that failed.
int web_write_frames(const char* bytes, size_t count);
// The CRC-32 of bytes whose first part has CRC-32 `crc` and whose rest are
// the `count` bytes at `bytes`, as zlib's crc32() computes it.
uint32_t web_crc32(uint32_t crc, const uint8_t* bytes, size_t count);
}
