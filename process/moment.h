// A moment of a run: a retrace number, or a time in seconds for the first
// retrace due at or after it. Retraces are counted from the first one after
// the mode set, and retrace k is due k x 359,200 dot clocks of 25.175 MHz
// after retrace 0. The capture tool's retrace options, the player's --at
// and the page's #t= all read a moment so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace command_line {

// The largest retrace number a moment may name (about 700 days of 70 Hz
// frames).
constexpr uint64_t MaxRetrace = 4294967295;

// What is wrong with a moment's text.
enum class MomentFault {
  None,
  NotAMoment,  // neither a number nor a time in seconds
  TooLate,     // beyond MaxRetrace
};

// Reads `text`, a retrace number ("1402") or a time in seconds ("20s",
// "1.5s": decimal digits, any number of them after the point), into
// `retrace`. Allocates nothing and builds no message, for the browser's
// page.
MomentFault ReadMoment(std::string_view text, uint64_t& retrace);

// Reads `text` as ReadMoment does into `retrace`, which must lie from `min`
// to `max`. On anything else returns false with `why` set (without the
// option's name or a line end), as the programs' options say it.
bool ParseMoment(std::string_view text, uint64_t min, uint64_t max,
                 uint64_t& retrace, std::string& why);

}  // namespace command_line
