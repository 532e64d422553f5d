// What the page's side (library.js) gives the intro's C++ side in the
// browser: the clock, sleeping and waking, the program's output, the
// planar mode's beginning and end, and the pictures.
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
}
