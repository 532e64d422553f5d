// What the page's side (library.js) gives the intro's C++ side in the
// browser, and the node runner's in its place: the clock, sleeping and
// waking, the program's output, the planar mode's beginning and end, and
// the pictures; for the runner's virtual run, standard error, frames.tsv's
// file and the CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// The page's clock in milliseconds. It stands still while the tab is
// hidden, so that a hidden tab neither works nor has anything to catch up.
double web_now();
// Returns once the page's clock has reached `moment` (milliseconds), or
// after web_wake; suspends the C++ stack meanwhile.
void web_sleep(double moment);
// Ends the sleep under way, or else the next one.
void web_wake();
void web_output(const char* bytes, size_t count);
void web_planar(int active);
// Puts 320 x 200 RGBA pixels, a word each, into the canvas; `retrace` is
// their number. `rgba` is the same words at every call, so the page keeps
// one ImageData over them.
void web_draw(const uint32_t* rgba, double retrace);
// The virtual run's standard error.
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
