#include "process/moment.h"

#include <algorithm>
#include <numeric>

#include "platform/pc/machine.h"
#include "process/command_line.h"

namespace command_line {

namespace {

// A time t in seconds is t x RetracesPer / SecondsPer retraces, in lowest
// terms (125,875 / 1,796, about 70.086 a second).
constexpr uint64_t RetraceGcd = std::gcd(pc::DotClockHz, pc::FrameDots);
constexpr uint64_t RetracesPer = pc::DotClockHz / RetraceGcd;
constexpr uint64_t SecondsPer = pc::FrameDots / RetraceGcd;
// Whole seconds beyond this are out of range for any retrace number (it is
// about 61 million seconds).
constexpr uint64_t MaxWholeSeconds =
    (MaxRetrace + 1) * SecondsPer / RetracesPer + 1;

// A time "S[.F]s" as the first retrace due at or after it, exactly:
// ceil(S.F x RetracesPer / SecondsPer).
bool ParseSeconds(std::string_view text, uint64_t min, uint64_t max,
                  uint64_t& value, std::string& why) {
  const std::string_view number = text.substr(0, text.size() - 1);
  const size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos
                                        ? std::string_view()
                                        : number.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits(whole) ||
      (point != std::string_view::npos &&
       (fraction.empty() || !digits(fraction)))) {
    why = Join({"not a number or a time in seconds: \"", text, "\""});
    return false;
  }
  const auto outOfRange = [&] {
    why = Join({"out of range (retrace ", std::to_string(min), " to ",
                std::to_string(max), "): \"", text, "\""});
    return false;
  };
  uint64_t seconds = 0;
  for (char c : whole) {
    seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
    if (seconds > MaxWholeSeconds) return outOfRange();
  }
  // The fraction times RetracesPer, digit by digit from the last: its whole
  // part (the carry, below RetracesPer) and whether anything is left over.
  uint64_t carry = 0;
  bool leftOver = false;
  for (size_t i = fraction.size(); i-- > 0;) {
    const uint64_t product =
        static_cast<uint64_t>(fraction[i] - '0') * RetracesPer + carry;
    leftOver = leftOver || product % 10 != 0;
    carry = product / 10;
  }
  const uint64_t scaled = seconds * RetracesPer + carry;
  const uint64_t retrace = leftOver ? scaled / SecondsPer + 1
                                    : (scaled + SecondsPer - 1) / SecondsPer;
  if (retrace < min || retrace > max) return outOfRange();
  value = retrace;
  return true;
}

}  // namespace

bool ParseMoment(std::string_view text, uint64_t min, uint64_t max,
                 uint64_t& retrace, std::string& why) {
  if (text.ends_with('s')) return ParseSeconds(text, min, max, retrace, why);
  return ParseNumber(text, min, max, retrace, why);
}

}  // namespace command_line
