#include "capture/options.h"

#include <algorithm>
#include <numeric>

#include "process/command_line.h"

namespace capture {
namespace {

using command_line::ParseNumber;
using command_line::SetFlag;
using command_line::Takes;

// Retrace k is due k x 359,200 dot clocks of 25.175 MHz after retrace 0: a
// time t in seconds is t x RetracesPer / SecondsPer retraces, in lowest
// terms (125,875 / 1,796, about 70.086 a second).
constexpr uint64_t RetraceGcd = std::gcd(pc::DotClockHz, pc::FrameDots);
constexpr uint64_t RetracesPer = pc::DotClockHz / RetraceGcd;
constexpr uint64_t SecondsPer = pc::FrameDots / RetraceGcd;
// Whole seconds beyond this are out of range for any retrace number (it is
// about 61 million seconds).
constexpr uint64_t MaxWholeSeconds =
    (MaxRetrace + 1) * SecondsPer / RetracesPer + 1;

// A time "S[.F]s" (decimal digits, any number of them after the point) as
// the first retrace due at or after it, exactly: ceil(S.F x RetracesPer /
// SecondsPer).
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
    why = command_line::Join(
        {"not a number or a time in seconds: \"", text, "\""});
    return false;
  }
  const auto outOfRange = [&] {
    why =
        command_line::Join({"out of range (retrace ", std::to_string(min),
                            " to ", std::to_string(max), "): \"", text, "\""});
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

// A retrace number, or a time in seconds ("10s", "1.5s") for the first
// retrace due at or after it.
bool ParseRetrace(std::string_view text, uint64_t min, uint64_t max,
                  uint64_t& value, std::string& why) {
  if (text.ends_with('s')) return ParseSeconds(text, min, max, value, why);
  return ParseNumber(text, min, max, value, why);
}

// A number from `min` to `max` into `value`, whose type holds them all.
template <class T>
bool ParseInto(std::string_view text, uint64_t min, uint64_t max, T& value,
               std::string& why) {
  uint64_t number = 0;
  if (!ParseNumber(text, min, max, number, why)) return false;
  value = static_cast<T>(number);
  return true;
}

bool ParseCode(std::string_view text, uint8_t& code, std::string& why) {
  return ParseInto(text, 0, 255, code, why);
}

// A retrace range: "A-B" with A <= B, or one retrace "N".
bool ParseRange(std::string_view text, RetraceRange& range, std::string& why) {
  const size_t dash = text.find('-');
  if (!ParseRetrace(text.substr(0, dash), 0, MaxRetrace, range.first, why))
    return false;
  range.last = range.first;
  if (dash == std::string_view::npos) return true;
  if (!ParseRetrace(text.substr(dash + 1), 0, MaxRetrace, range.last, why))
    return false;
  if (range.last < range.first) {
    why =
        command_line::Join({"the range ends before it begins: \"", text, "\""});
    return false;
  }
  return true;
}

// The name of a file or directory (`what`) for an output; "" is refused.
bool ParsePath(std::string_view text, const char* what, std::string& path,
               std::string& why) {
  if (text.empty()) {
    why = command_line::Join({"empty ", what, " name"});
    return false;
  }
  path = std::string(text);
  return true;
}

using Option = command_line::Option<Invocation>;

// morv-intro-capture's options and what each does to the invocation.
constexpr Option Options[] = {
    {"--out", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParsePath(value, "directory", inv.outDir, why);
     }},
    {"--key-at", Takes::EveryValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       const size_t colon = value.find(':');
       pc::ScheduledKey key{0, 32};
       if (!ParseRetrace(value.substr(0, colon), 0, MaxRetrace, key.retrace,
                         why))
         return false;
       if (colon != std::string_view::npos &&
           !ParseCode(value.substr(colon + 1), key.code, why))
         return false;
       inv.machine.keys.push_back(key);
       return true;
     }},
    {"--type-ahead", Takes::EveryValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       uint8_t code = 0;
       if (!ParseCode(value, code, why)) return false;
       inv.machine.typeAhead.push_back(code);
       return true;
     }},
    {"--max-retraces", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       uint64_t count = 0;
       if (!ParseRetrace(value, 1, MaxRetrace, count, why)) return false;
       inv.machine.maxRetraces = count;
       return true;
     }},
    {"--cpu", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       // The processor classes in the order the platform numbers them.
       size_t processorClass = 0;
       if (!command_line::ParseChoice(value, {"8086", "286", "386"},
                                      processorClass, why))
         return false;
       inv.machine.processorClass = static_cast<uint8_t>(processorClass);
       return true;
     }},
    {"--display", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       constexpr pc::Display Displays[] = {
           pc::Display::Color, pc::Display::Mono, pc::Display::None};
       size_t display = 0;
       if (!command_line::ParseChoice(value, {"color", "mono", "none"}, display,
                                      why))
         return false;
       inv.machine.display = Displays[display];
       return true;
     }},
    {"--heap", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParseInto(value, 0, MaxHeapBytes, inv.machine.heapBytes, why);
     }},
    {"--realtime", Takes::Nothing, SetFlag<&Invocation::realtime>},
    {"--dump-resources", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParsePath(value, "directory", inv.dumpDir, why);
     }},
    {"--png", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       RetraceRange range{};
       if (!ParseRange(value, range, why)) return false;
       inv.png = range;
       return true;
     }},
    {"--gif", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParsePath(value, "file", inv.gifPath, why);
     }},
    {"--from", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParseRetrace(value, 0, MaxRetrace, inv.gifFrom, why);
     }},
    {"--to", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       uint64_t last = 0;
       if (!ParseRetrace(value, 0, MaxRetrace, last, why)) return false;
       inv.gifTo = last;
       return true;
     }},
    {"--gif-fps", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParseInto(value, 1, MaxGifFps, inv.gifFps, why);
     }},
    {"--y4m", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParsePath(value, "file", inv.y4mPath, why);
     }},
    {"--y4m-fps", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParseInto(value, 1, MaxY4mFps, inv.y4mFps, why);
     }},
    {"--scale", Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParseInto(value, 1, MaxScale, inv.scale, why);
     }},
    {"--aspect", Takes::Nothing, SetFlag<&Invocation::aspect>},
    {"--report-keys", Takes::Nothing, SetFlag<&Invocation::reportKeys>},
    {"--help", Takes::Nothing, SetFlag<&Invocation::help>, "-h"},
    {"--version", Takes::Nothing, SetFlag<&Invocation::version>},
};

// The rules between options, checked once all are read.
bool CheckCombinations(const Invocation& inv,
                       const command_line::OptionsGiven& given,
                       std::string& error) {
  if (inv.png && inv.outDir.empty()) {
    error = "--png: needs --out DIR to write the pictures into";
    return false;
  }
  for (const char* name : {"--from", "--to", "--gif-fps"}) {
    if (given.Has(name) && inv.gifPath.empty()) {
      error = command_line::Join({name, ": only with --gif"});
      return false;
    }
  }
  if (inv.gifTo && *inv.gifTo < inv.gifFrom) {
    error =
        command_line::Join({"--to: ", std::to_string(*inv.gifTo),
                            " is before --from ", std::to_string(inv.gifFrom)});
    return false;
  }
  if (given.Has("--scale") && !inv.png && inv.gifPath.empty() &&
      inv.y4mPath.empty()) {
    error = "--scale: only with --png, --gif or --y4m";
    return false;
  }
  if (given.Has("--y4m-fps") && inv.y4mPath.empty()) {
    error = "--y4m-fps: only with --y4m";
    return false;
  }
  if (inv.aspect && !inv.png && inv.gifPath.empty() && inv.y4mPath.empty()) {
    error = "--aspect: only with --png, --gif or --y4m";
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Invocation& invocation,
                  std::string& error) {
  Invocation inv;
  command_line::OptionsGiven given;
  if (!command_line::Parse<Invocation>(argc, argv, Options, "", inv, given,
                                       error) ||
      !CheckCombinations(inv, given, error)) {
    return false;
  }
  inv.notes = std::move(given.notes);
  invocation = std::move(inv);
  return true;
}

std::string Usage() {
  return "Usage: morv-intro-capture [options]\n"
         "Runs the intro on an emulated PC with a virtual clock. Standard\n"
         "output carries the intro's own output bytes; the exit code is the\n"
         "intro's (0, 1, 2), or 3 when the tool ended the run (see below),\n"
         "64 for a bad command line, 71 when memory ran out, 74 when an\n"
         "output could not be written, 128 + N when signal N ended the run.\n"
         "\n"
         "Options (each also as --option=value; one given twice takes the\n"
         "last value, and says so):\n"
         "  --out DIR             write DIR/frames.tsv, one line per retrace\n"
         "                        of the planar mode: retrace, start address,\n"
         "                        CRC-32 of the picture and of the DAC\n"
         "                        (DIR is created if missing)\n"
         "  --key-at N[:CODE]     a keystroke with character code CODE\n"
         "                        (0 to 255, default 32) arrives at the start\n"
         "                        of retrace N (0 to 4294967295); repeatable.\n"
         "                        N may be a time in seconds, 10s or 1.5s:\n"
         "                        the first retrace due at or after it, the\n"
         "                        retraces 359200 dot clocks of 25.175 MHz\n"
         "                        apart (70.086 a second) from retrace 0; so\n"
         "                        may every retrace number below (--to 30s,\n"
         "                        --png 2s-3s, --max-retraces 60s)\n"
         "  --type-ahead CODE     a keystroke (0 to 255) waiting before the\n"
         "                        start; repeatable, oldest first\n"
         "  --max-retraces N      end the run after N retraces of the planar\n"
         "                        mode (1 to 4294967295), exit code 3\n"
         "  --cpu 8086|286|386    the processor class reported (default 386)\n"
         "  --display color|mono|none\n"
         "                        the display combination answered (default\n"
         "                        color)\n"
         "  --heap BYTES          the heap's size, 0 to 16777216 (default\n"
         "                        196608)\n"
         "  --realtime            pace the run to the wall clock, as the\n"
         "                        intro shows it to a person: the same\n"
         "                        pictures at 70.086 Hz; frames.tsv gets a\n"
         "                        fifth column, us: microseconds from the\n"
         "                        mode set to the start of that retrace\n"
         "  --report-keys         when the run ends, write \"keystrokes\n"
         "                        waiting: N\" on standard error: the keys\n"
         "                        left unread in the keyboard buffer\n"
         "  --dump-resources DIR  write the built-in fonts, scripts and\n"
         "                        palette into DIR (created if missing) and\n"
         "                        exit without running the intro\n"
         "  -h, --help            show this text\n"
         "  --version             show the version\n"
         "\n"
         "Recordings (colours from the 6-bit DAC as v * 255 / 63, rounded):\n"
         "  --png A-B | --png N   for each retrace A to B, write\n"
         "                        DIR/retrace-NNNNNN.png into the --out DIR:\n"
         "                        320 x 200, 8-bit, the DAC as its palette,\n"
         "                        pixel aspect 5:6 (4:3 in viewers that\n"
         "                        honour it)\n"
         "  --gif FILE            an animated, looping GIF of the retraces\n"
         "                        --from to --to (default: the whole run of\n"
         "                        the planar mode)\n"
         "  --from A, --to B      the first and last retrace of the GIF\n"
         "  --gif-fps N           pictures a second in the GIF, 1 to 50\n"
         "                        (default 35), each the picture shown at\n"
         "                        its time; delays in centiseconds never\n"
         "                        drift more than 1 from the retrace clock\n"
         "  --y4m FILE            a YUV4MPEG2 stream of every retrace at\n"
         "                        70.086 frames a second, pixel aspect 5:6\n"
         "  --y4m-fps N           the stream at N frames a second instead, 1\n"
         "                        to 1000: each frame the newest picture\n"
         "                        complete at its time (k / N seconds after\n"
         "                        retrace 0), as a display at N Hz shows it\n"
         "  --scale N             enlarge the pictures N times, 1 to 16\n"
         "  --aspect              the pictures at 4:3 with square pixels:\n"
         "                        PNG 1600 x 1200 (each pixel 5 x 6), GIF\n"
         "                        640 x 480, y4m 320 x 240 (rows repeated,\n"
         "                        nearest); times --scale\n"
         "A FILE of - is standard output (not a terminal), and the intro's\n"
         "own text then goes to standard error. A video of 1280 x 960 at 60\n"
         "frames a second:\n"
         "  morv-intro-capture --key-at 30s --y4m - --y4m-fps 60 --aspect "
         "--scale 4 "
         "|\n"
         "    ffmpeg -y -i - -c:v libx264 -pix_fmt yuv420p intro.mp4\n"
         "\n"
         "Each file is written under a temporary name beside it and takes its\n"
         "name when complete: a file is whole or absent. A write that fails\n"
         "removes its file and ends the run (exit code 74). Any signal whose\n"
         "default ends a process (SIGINT, SIGTERM, SIGHUP, SIGUSR1, ...) ends\n"
         "the run with the recordings complete up to there; a picture being\n"
         "written is given up. A stream on standard output ends after its\n"
         "last whole frame.\n"
         "\n"
         "While a run that records takes longer than a second, a progress\n"
         "line on standard error (when it is a terminal) shows the retraces\n"
         "done, the stage and the images written.\n"
         "\n"
         "Every run ends. Without --max-retraces and with no keystroke still\n"
         "to come, the tool ends the run with exit code 3 and a line that\n"
         "names the option that would let it go on: once the recordings with\n"
         "an end (--png, --gif with --to) are complete, or else as soon as\n"
         "the intro waits for a key (the processor question, the scroller).\n";
}

}  // namespace capture
