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

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// "N" or "S[.F]s", read in one pass over plain characters: the page's wasm
// carries this, and it stays small so.
MomentFault ReadMoment(std::string_view text, uint64_t& retrace) {
  const size_t size = text.size();
  size_t i = 0;
  // The whole part, held at MaxRetrace + 1 once it passes MaxRetrace.
  uint64_t whole = 0;
  for (; i < size && IsDigit(text[i]); ++i) {
    whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
    if (whole > MaxRetrace) whole = MaxRetrace + 1;
  }
  if (i == 0) return MomentFault::NotAMoment;
  if (i == size) {  // a retrace number
    if (whole > MaxRetrace) return MomentFault::TooLate;
    retrace = whole;
    return MomentFault::None;
  }
  // A time in seconds: the fraction's digits, then 's' at the end.
  size_t first = i, end = i;
  if (text[i] == '.') {
    for (first = end = ++i; end < size && IsDigit(text[end]); ++end) {
    }
    if (end == first) return MomentFault::NotAMoment;
    i = end;
  }
  if (i + 1 != size || text[i] != 's') return MomentFault::NotAMoment;
  if (whole > MaxWholeSeconds) return MomentFault::TooLate;
  // The first retrace due at or after S.F seconds, exactly: ceil(S.F x
  // RetracesPer / SecondsPer). The fraction times RetracesPer, digit by
  // digit from the last: its whole part (the carry, below RetracesPer) and
  // whether anything is left over.
  uint64_t carry = 0;
  bool leftOver = false;
  while (end-- > first) {
    const uint64_t product =
        static_cast<uint64_t>(text[end] - '0') * RetracesPer + carry;
    leftOver = leftOver || product % 10 != 0;
    carry = product / 10;
  }
  const uint64_t scaled = whole * RetracesPer + carry;
  retrace = leftOver ? scaled / SecondsPer + 1
                     : (scaled + SecondsPer - 1) / SecondsPer;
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
    why = Join({"not a number or a time in seconds: \"", text, "\""});
    return false;
  }
  if (fault == MomentFault::TooLate || value < min || value > max) {
    why = Join({"out of range (retrace ", std::to_string(min), " to ",
                std::to_string(max), "): \"", text, "\""});
    return false;
  }
  retrace = value;
  return true;
}

}  // namespace command_line
