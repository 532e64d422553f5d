// A program's command line read against its table of options, the one way
// both programs read theirs: `--name`, `--name VALUE` or `--name=VALUE`, and
// a short form (`-h`) where the table gives one. Each option says what it
// takes and how its value goes into the program's settings; the program
// then checks the options that belong together against what was given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace command_line {

// What an option takes.
enum class Takes {
  Nothing,     // a switch: `--name` alone
  LastValue,   // one value; given again, the last counts (a note says so)
  EveryValue,  // a value each time it is given, all of them kept in order
};

// An option of a program's table: its name, what it takes, how its value
// goes into the program's `Settings`, and its help. `apply` returns false
// with `why` set when it refuses the value; a switch gets an empty value.
template <class Settings>
struct Option {
  std::string_view name;  // "--out"
  Takes takes;
  bool (*apply)(std::string_view value, Settings& settings, std::string& why);
  std::string_view shortName = {};  // "-h", or empty for none
  std::string_view argument = {};   // the value as the usage shows it: "DIR"
  std::string_view help = {};       // what it does, one paragraph
};

// One option's lines of a usage text: two blanks, the short name, the name
// and the argument, and the help beside them from column 24 on (below them
// where they reach it), its words wrapped at 72 columns. A '\n' in `help`
// begins a line of its own at the help's column; a '~' is a blank that no
// line breaks ("320~x~200").
std::string DescribeOption(std::string_view name, std::string_view shortName,
                           std::string_view argument, std::string_view help);

// The lines of every option of `table`, in its order.
template <class Settings>
std::string DescribeOptions(std::span<const Option<Settings>> table) {
  std::string lines;
  for (const Option<Settings>& option : table)
    lines += DescribeOption(option.name, option.shortName, option.argument,
                            option.help);
  return lines;
}

// The `apply` of a switch that turns on the flag `Member` of the settings:
// {"--help", Takes::Nothing, SetFlag<&Settings::help>}.
template <auto Member, class Settings>
bool SetFlag(std::string_view, Settings& settings, std::string&) {
  settings.*Member = true;
  return true;
}

// What the command line gave, for the checks of options that go together,
// and the notes for standard error about options given twice.
class OptionsGiven {
 public:
  // Whether the option of this name (as the table spells it) was given.
  bool Has(std::string_view name) const;
  // Notes a use of `name` with `value`: an option of one value given again
  // with another value gets a note that the last one counts.
  void Add(std::string_view name, Takes takes, std::string_view value);

  // One line each, without the program's name or a line end.
  std::vector<std::string> notes;

 private:
  // Each option given, with the value it was given last.
  std::vector<std::pair<std::string_view, std::string>> lastValues_;
};

// The parts one after another. The messages are built so, in one place
// rather than at each of them, which keeps the browser build's wasm small.
std::string Join(std::initializer_list<std::string_view> parts);

// One word of a command line taken apart: the option's name as written, and
// its value after '=' if it has one.
struct Word {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};

// The steps of Parse that do not depend on the table's type; each returns
// false with `error` set.
bool SplitWord(std::string_view arg, std::string_view argumentsNote, Word& word,
               std::string& error);
std::string UnknownOption(std::string_view name);
bool TakeValue(const Word& word, Takes takes, int argc, const char* const* argv,
               int& i, std::string_view& value, std::string& error);

// Reads argv[1..argc-1] into `settings` by `table`, and what was given into
// `given`. On a word it does not take, returns false with a one-line
// message in `error` that names the word (without the program's name or a
// line end). `argumentsNote` is added to the message for a word that is no
// option, for a program that says why it takes none.
template <class Settings>
bool Parse(int argc, const char* const* argv,
           std::span<const Option<Settings>> table,
           std::string_view argumentsNote, Settings& settings,
           OptionsGiven& given, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    Word word;
    if (!SplitWord(argv[i], argumentsNote, word, error)) return false;
    const Option<Settings>* option = nullptr;
    for (const Option<Settings>& candidate : table) {
      if (candidate.name == word.name ||
          (!candidate.shortName.empty() && candidate.shortName == word.name)) {
        option = &candidate;
      }
    }
    if (option == nullptr) {
      error = UnknownOption(word.name);
      return false;
    }
    std::string_view value;
    if (!TakeValue(word, option->takes, argc, argv, i, value, error)) {
      return false;
    }
    std::string why;
    if (!option->apply(value, settings, why)) {
      error = Join({word.name, ": ", why});
      return false;
    }
    given.Add(option->name, option->takes, value);
  }
  return true;
}

// Values of options, each refused with `why` set.

// A decimal number of 1 or more digits, nothing else (no sign, no blanks),
// from `min` to `max`.
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max,
                 uint64_t& value, std::string& why);
// One of `choices`, spelt exactly: its place among them.
bool ParseChoice(std::string_view text,
                 std::initializer_list<std::string_view> choices, size_t& index,
                 std::string& why);

}  // namespace command_line
