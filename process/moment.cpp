#include "process/moment.h"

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

bool AllDigits(std::string_view part) {
  for (char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A time "S[.F]s" as the first retrace due at or after it, exactly:
// ceil(S.F x RetracesPer / SecondsPer).
MomentFault ReadSeconds(std::string_view text, uint64_t& retrace) {
  const std::string_view number = text.substr(0, text.size() - 1);
  const size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos
                                        ? std::string_view()
                                        : number.substr(point + 1);
  if (whole.empty() || !AllDigits(whole) ||
      (point != std::string_view::npos &&
       (fraction.empty() || !AllDigits(fraction)))) {
    return MomentFault::NotAMoment;
  }
  uint64_t seconds = 0;
  for (char c : whole) {
    seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
    if (seconds > MaxWholeSeconds) return MomentFault::TooLate;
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
  retrace = leftOver ? scaled / SecondsPer + 1
                     : (scaled + SecondsPer - 1) / SecondsPer;
  return MomentFault::None;
}

}  // namespace

MomentFault ReadMoment(std::string_view text, uint64_t& retrace) {
  if (text.ends_with('s')) {
    const MomentFault fault = ReadSeconds(text, retrace);
    if (fault != MomentFault::None) return fault;
  } else {
    if (text.empty() || !AllDigits(text)) return MomentFault::NotAMoment;
    retrace = 0;
    for (char c : text) {
      retrace = retrace * 10 + static_cast<uint64_t>(c - '0');
      if (retrace > MaxRetrace) return MomentFault::TooLate;
    }
  }
  return retrace > MaxRetrace ? MomentFault::TooLate : MomentFault::None;
}

bool ParseMoment(std::string_view text, uint64_t min, uint64_t max,
                 uint64_t& retrace, std::string& why) {
  // A number says what is wrong with it as every number option does.
  if (!text.ends_with('s')) {
    return ParseNumber(text, min, max, retrace, why);
  }
  uint64_t value = 0;
  const MomentFault fault = ReadMoment(text, value);
  if (fault == MomentFault::NotAMoment) {
    why = Join(
        {"not a number or a time in seconds: \"", text, "\""});
    return false;
  }
  if (fault == MomentFault::TooLate || value < min || value > max) {
    why =
        Join({"out of range (retrace ", std::to_string(min),
                            " to ", std::to_string(max), "): \"", text, "\""});
    return false;
  }
  retrace = value;
  return true;
}

}  // namespace command_line
