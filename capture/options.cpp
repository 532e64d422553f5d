/*
 * Turns the arguments into an `Invocation` and builds the help text from the same option
 * declarations. The parser walks one table, made of the run's own entries and those generated from
 * the recording kinds; the entry for an option checks its value and stores it in the `Invocation`
 * being built. Rules between options are tested only after the whole command line is read, because
 * options may come in any order. The result reaches the caller only when both stages succeed.
 */
#include "capture/options.h"

#include <span>
#include <utility>
#include <vector>

#include "capture/recordings/kinds.h"
#include "process/command_line.h"
#include "process/moment.h"

namespace capture {
namespace {

using command_line::ParseNumber;
using command_line::SetFlag;
using command_line::Takes;

// A retrace number, or a time in seconds for the first retrace due at or
// after it (process/moment.h).
constexpr auto& ParseRetrace = command_line::ParseMoment;

// A number from `min` to `max` into `value`, whose type holds them all.
template <class T>
bool ParseInto(std::string_view text, uint64_t min, uint64_t max, T& value,
               std::string& why) {
  // The range is tested on the full 64 bits before the cast, so narrowing loses nothing as long as
  // `max` fits T. On failure `value` keeps what it held.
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
  // Without a dash `find` gives npos, and `substr(0, npos)` is the whole text, so "N" and the A of
  // "A-B" go through the same call. Only the first dash splits: "1-2-3" hands "2-3" to the second
  // call.
  const size_t dash = text.find('-');
  if (!ParseRetrace(text.substr(0, dash), 0, MaxRetrace, range.first, why))
    return false;
  // Set before the dash is looked at, so that a lone "7" becomes the range 7 to 7.
  range.last = range.first;
  if (dash == std::string_view::npos) return true;
  if (!ParseRetrace(text.substr(dash + 1), 0, MaxRetrace, range.last, why))
    return false;
  // Both ends are retrace numbers by now, so mixed forms compare correctly: in "2s-100" the 2 s
  // become retrace 141 (2 * 70.086 = 140.17, rounded up), and the range is refused. Equal ends
  // pass.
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
  // An empty name must not get through: an empty `dumpDir` means a normal run, so an empty
  // directory for --dump-resources would look as if the option had not been given.
  if (text.empty()) {
    why = command_line::Join({"empty ", what, " name"});
    return false;
  }
  path = std::string(text);
  return true;
}

using Option = command_line::Option<Invocation>;

// morv-intro-capture's options of the run, with their help, in the order
// the usage lists them.
constexpr Option RunOptions[] = {
    {"--key-at",
     Takes::EveryValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       // "100:27" gives retrace 100 with code 27, while "100" has no colon and keeps the 32 set in
       // the next line. "100:" does have a colon, so its empty code goes to `ParseCode` instead of
       // taking the default.
       const size_t colon = value.find(':');
       pc::ScheduledKey key{0, 32};
       if (!ParseRetrace(value.substr(0, colon), 0, MaxRetrace, key.retrace,
                         why))
         return false;
       if (colon != std::string_view::npos &&
           !ParseCode(value.substr(colon + 1), key.code, why))
         return false;
       // Appended only when both parts were good, and in command line order; nothing here sorts
       // the keys by retrace.
       inv.machine.keys.push_back(key);
       return true;
     },
     {},
     "N[:CODE]",
     "a keystroke with character code CODE (0 to 255, default 32) arrives "
     "at the start of retrace N (0 to 4294967295); repeatable. N may be a "
     "time in seconds, 10s or 1.5s: the first retrace due at or after it, "
     "the retraces 359200 dot clocks of 25.175 MHz apart (70.086 a second) "
     "from retrace 0; so may every retrace number below (--to 30s, --png "
     "2s-3s, --max-retraces 60s)"},
    {"--type-ahead",
     Takes::EveryValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       uint8_t code = 0;
       if (!ParseCode(value, code, why)) return false;
       // Appending keeps the order of the command line, which is what makes the first code given
       // the oldest keystroke.
       inv.machine.typeAhead.push_back(code);
       return true;
     },
     {},
     "CODE",
     "a keystroke (0 to 255) waiting before the start; repeatable, oldest "
     "first"},
    {"--max-retraces",
     Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       uint64_t count = 0;
       // The lower limit is 1, not 0 as for --key-at, because this is a count of retraces. A time
       // works here as well: "60s" becomes 4206 (60 * 70.0863 = 4205.2, rounded up).
       if (!ParseRetrace(value, 1, MaxRetrace, count, why)) return false;
       inv.machine.maxRetraces = count;
       return true;
     },
     {},
     "N",
     "end the run after N retraces of the planar mode (1 to 4294967295), "
     "exit code 3"},
    {"--cpu",
     Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       // The processor classes in the order the platform numbers them.
       size_t processorClass = 0;
       // The result is the position of the word in this list, and it is stored as the class
       // itself: "8086" gives 0, "286" gives 1, "386" gives 2. Reordering the words would change
       // the class reported.
       if (!command_line::ParseChoice(value, {"8086", "286", "386"},
                                      processorClass, why))
         return false;
       inv.machine.processorClass = static_cast<uint8_t>(processorClass);
       return true;
     },
     {},
     "8086|286|386",
     "the processor class reported (default 386)"},
    {"--display",
     Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       // Runs parallel to the words given to `ParseChoice` below: "mono" is position 1 and so
       // picks `Display::Mono`. Change the order of both or of neither.
       constexpr pc::Display Displays[] = {
           pc::Display::Color, pc::Display::Mono, pc::Display::None};
       size_t display = 0;
       if (!command_line::ParseChoice(value, {"color", "mono", "none"}, display,
                                      why))
         return false;
       inv.machine.display = Displays[display];
       return true;
     },
     {},
     "color|mono|none",
     "the display combination answered (default color)"},
    {"--heap",
     Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       // The help text below spells out the limit as a number, so it has to follow any change to
       // `MaxHeapBytes`.
       return ParseInto(value, 0, MaxHeapBytes, inv.machine.heapBytes, why);
     },
     {},
     "BYTES",
     "the heap's size, 0 to 16777216 (default 196608)"},
    {"--realtime",
     Takes::Nothing,
     SetFlag<&Invocation::realtime>,
     {},
     {},
     "pace the run to the wall clock, as the intro shows it to a person: the "
     "same pictures at 70.086 Hz; frames.tsv gets a fifth column, us: "
     "microseconds from the mode set to the start of that retrace"},
    {"--report-keys",
     Takes::Nothing,
     SetFlag<&Invocation::reportKeys>,
     {},
     {},
     "when the run ends, write \"keystrokes waiting: N\" on standard error: "
     "the keys left unread in the keyboard buffer"},
    {"--dump-resources",
     Takes::LastValue,
     [](std::string_view value, Invocation& inv, std::string& why) {
       return ParsePath(value, "directory", inv.dumpDir, why);
     },
     {},
     "DIR",
     "write the built-in fonts, scripts and palette into DIR (created if "
     "missing) and exit without running the intro"},
    {"--help",
     Takes::Nothing,
     SetFlag<&Invocation::help>,
     "-h",
     {},
     "show this text"},
    {"--version",
     Takes::Nothing,
     SetFlag<&Invocation::version>,
     {},
     {},
     "show the version"},
};

// The value of a recording's option, read by its declared form into the
// invocation's recording values.
bool ReadDeclared(const OptionDeclaration& option, std::string_view value,
                  OptionValues& values, std::string& why) {
  // Each case parses into one of these locals and stores the value only on success, so a refused
  // value leaves `values` as it was.
  std::string path;
  uint64_t number = 0;
  RetraceRange range{};
  switch (option.value) {
    case Value::Switch:
      // A switch comes without a value, so there is nothing to parse and this case cannot fail.
      values.SetText(option.name, "");
      return true;
    case Value::Directory:
    case Value::File:
      // Only an empty name is refused at this point; whether the path can be written is decided
      // later by `CheckOutputs`, which sees all the outputs together.
      if (!ParsePath(value, option.value == Value::File ? "file" : "directory",
                     path, why))
        return false;
      values.SetText(option.name, std::move(path));
      return true;
    case Value::Retrace:
      if (!ParseRetrace(value, 0, MaxRetrace, number, why)) return false;
      values.SetNumber(option.name, number);
      return true;
    case Value::Number:
      // The limits come from the option's own declaration, unlike those of a retrace, which are
      // the same for every such option.
      if (!ParseNumber(value, option.min, option.max, number, why))
        return false;
      values.SetNumber(option.name, number);
      return true;
    case Value::Range:
      if (!ParseRange(value, range, why)) return false;
      values.SetRange(option.name, range);
      return true;
  }
  // The switch has no default, which lets a compiler warn when `Value` gains an enumerator without
  // a case here.
  return false;
}

// --scale and --aspect, as if a kind of their own, for the table.
struct PictureSize {
  // `Options` is all that the table building uses. `CheckCombinations` also reads `Sized`, `Needs`
  // and `Check`, so this type cannot simply join `Kinds`.
  static constexpr const auto& Options = SizeOptions;
};

// The table's entry for option I of kind K.
template <class K, size_t I>
bool ApplyDeclared(std::string_view value, Invocation& inv, std::string& why) {
  return ReadDeclared(K::Options[I], value, inv.recordings, why);
}

// The fold over the comma operator runs from left to right, so a kind's options enter the table in
// the order of their declaration. None of them accumulates: a switch takes nothing, and any other
// form keeps the last value.
template <class K, size_t... I>
void AddDeclared(std::vector<Option>& table, std::index_sequence<I...>) {
  (table.push_back({K::Options[I].name,
                    K::Options[I].value == Value::Switch ? Takes::Nothing
                                                         : Takes::LastValue,
                    ApplyDeclared<K, I>,
                    {},
                    K::Options[I].argument,
                    K::Options[I].help}),
   ...);
}

template <class K>
void AddDeclared(std::vector<Option>& table) {
  // Makes the indexes 0 to n - 1 for the n options of K. They become template arguments, so the
  // size of `K::Options` must be known at compile time.
  AddDeclared<K>(table, std::make_index_sequence<std::size(K::Options)>());
}

// The whole table: the run's options, then every kind's, then the
// pictures' size.
const std::vector<Option>& Table() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Option> table = [] {
    std::vector<Option> options(std::begin(RunOptions), std::end(RunOptions));
    Kinds::ForEach([&options]<class K>() { AddDeclared<K>(options); });
    AddDeclared<PictureSize>(options);
    return options;
  }();
  return table;
}

// The rules between options, from the kinds' declarations, checked once
// all are read.
bool CheckCombinations(const Invocation& inv, std::string& error) {
  const OptionValues& values = inv.recordings;
  bool ok = true, anySized = false;
  std::vector<std::string_view> sized;
  Kinds::ForEach([&]<class K>() {
    // Collected for every sized kind, wanted or not, and before the early return below, because
    // the message about a size option lists them all. The first option of a kind stands for the
    // kind in messages.
    if (K::Sized) sized.push_back(K::Options[0].name);
    anySized = anySized || (K::Sized && Wanted<K>(values));
    // A `return` here leaves only the lambda, not the loop over the kinds. This test makes the
    // remaining kinds do nothing, so that the first error found is the one reported.
    if (!ok) return;
    if (Wanted<K>(values) && !K::Needs.empty() && !values.Has(K::Needs)) {
      error = command_line::Join(
          {K::Options[0].name, ": needs ", K::Needs, " ", K::NeedsFor});
      ok = false;
      return;
    }
    // Unlike `Needs`, this is tested even for a kind that is not wanted, so a dependent option
    // given without its partner is refused instead of being silently ignored.
    for (const OptionDeclaration& option : K::Options) {
      if (!option.onlyWith.empty() && values.Has(option.name) &&
          !values.Has(option.onlyWith)) {
        error =
            command_line::Join({option.name, ": only with ", option.onlyWith});
        ok = false;
        return;
      }
    }
    // Reached for each kind that passed the rules above, including kinds that were not asked for,
    // so a `Check` has to cope with absent options.
    ok = K::Check(values, error);
  });
  if (!ok) return false;
  for (const OptionDeclaration& option : SizeOptions) {
    // One wanted sized kind is enough to permit all the size options.
    if (anySized || !values.Has(option.name)) continue;
    // "--png, --gif or --y4m"
    error = command_line::Join({option.name, ": only with "});
    for (size_t k = 0; k < sized.size(); ++k) {
      // With three names, k = 1 puts ", " and k = 2, the last, puts " or "; with two names there
      // is only the " or ".
      if (k > 0) error += k + 1 == sized.size() ? " or " : ", ";
      error += sized[k];
    }
    return false;
  }
  return true;
}

}  // namespace

// Size options alone do not count as a recording, since `PictureSize` is not one of the `Kinds`.
bool Invocation::Records() const {
  bool records = false;
  Kinds::ForEach(
      [&]<class K>() { records = records || Wanted<K>(recordings); });
  return records;
}

// Compares the text with "-" alone. Another name of standard output, such as /dev/stdout, counts
// only after `NameStandardOutput` has rewritten it, so that must run first.
bool Invocation::StreamsToStandardOutput() const {
  bool streams = false;
  ForEachFileOption([&](std::string_view name) {
    streams = streams || recordings.Text(name) == StandardOutputPath;
  });
  return streams;
}

bool ParseOptions(int argc, const char* const* argv, Invocation& invocation,
                  std::string& error) {
  // Everything is read into a fresh object, so on failure the caller's `invocation` is unchanged
  // and on success nothing it held before remains.
  Invocation inv;
  command_line::OptionsGiven given;
  // The order within the condition matters: the rules between options are checked only if parsing
  // succeeded, and a parsing error is therefore not overwritten.
  if (!command_line::Parse<Invocation>(argc, argv, Table(), "", inv, given,
                                       error) ||
      !CheckCombinations(inv, error)) {
    return false;
  }
  // The notes have to go in before `inv` itself is moved out in the next statement.
  inv.notes = std::move(given.notes);
  invocation = std::move(inv);
  return true;
}

std::string Usage() {
  std::string recordings;
  // Takes a span so that one lambda serves declaration arrays of different lengths.
  const auto describe = [&recordings](std::span<const OptionDeclaration> all) {
    for (const OptionDeclaration& option : all)
      recordings += command_line::DescribeOption(option.name, {},
                                                 option.argument, option.help);
  };
  // Follows the order of `Table()`, kinds first and the size options last, so a newly declared
  // option shows up in both the parser and the help.
  Kinds::ForEach([&describe]<class K>() { describe(K::Options); });
  describe(SizeOptions);
  // The option lists come from the declarations, but the exit codes, the example and the closing
  // paragraphs are literal text and must be edited by hand when that behaviour changes.
  return "Usage: morv-intro-capture [options]\n"
         "Runs the intro on an emulated PC with a virtual clock. Standard\n"
         "output carries the intro's own output bytes; the exit code is the\n"
         "intro's (0, 1, 2), or 3 when the tool ended the run (see below),\n"
         "64 for a bad command line, 71 when memory ran out, 74 when an\n"
         "output could not be written, 128 + N when signal N ended the run.\n"
         "\n"
         "Options (each also as --option=value; one given twice takes the\n"
         "last value, and says so):\n" +
         command_line::DescribeOptions<Invocation>(RunOptions) +
         "\n"
         "Recordings (colours from the 6-bit DAC as v * 255 / 63, rounded):\n" +
         recordings +
         "A FILE of - is standard output (not a terminal), and the intro's\n"
         "own text then goes to standard error. A video of 1280 x 960 at 60\n"
         "frames a second:\n"
         "  morv-intro-capture --key-at 30s --y4m - --y4m-fps 60 --aspect "
         "--scale 4 "
         "|\n"
         // One line, long as it is: help2man keeps a line whole where it
         // would put each of a command's continued lines apart.
         "    ffmpeg -y -i - -c:v libx264 -pix_fmt yuv420p -colorspace "
         "smpte170m -color_primaries smpte170m -color_trc smpte170m "
         "-color_range tv intro.mp4\n"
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
