// The parts of the table-driven parser that do not depend on a program's
// settings: taking a word apart, its value, the notes, the values' forms.
#include "process/command_line.h"

#include <algorithm>

namespace command_line {

bool OptionsGiven::Has(std::string_view name) const {
  return std::any_of(lastValues_.begin(), lastValues_.end(),
                     [name](const auto& given) { return given.first == name; });
}

// Keeps one entry per name, in the order of first appearance; a repeat replaces the value in
// place.
void OptionsGiven::Add(std::string_view name, Takes takes,
                       std::string_view value) {
  for (auto& [givenName, last] : lastValues_) {
    if (givenName != name) continue;
    // Compared before the old value is overwritten below. With "--at 5 --at 9" a note says that 9
    // counts; "--at 5 --at 5" adds none.
    if (takes == Takes::LastValue && last != value) {
      notes.push_back(Join({name, ": given more than once; the last value, \"",
                            value, "\", counts"}));
    }
    last = std::string(value);
    return;
  }
  lastValues_.emplace_back(name, std::string(value));
}

bool SplitWord(std::string_view arg, std::string_view argumentsNote, Word& word,
               std::string& error) {
  // "-" alone names standard output where a value may; as a word of its
  // own it is no option.
  if (arg.size() < 2 || arg[0] != '-') {
    error = argumentsNote.empty() ? Join({"unexpected argument: \"", arg, "\""})
                                  : Join({"unexpected argument: \"", arg,
                                          "\" (", argumentsNote, ")"});
    return false;
  }
  // The first '=' splits the word, so a value may itself contain one: "--at=20s" gives "--at" and
  // "20s". Name and value are views into `arg`.
  const size_t equals = arg.find('=');
  word.name = arg.substr(0, equals);
  // Kept apart from the value so that "--at=", an empty value, differs from "--at", whose value
  // may be the next word.
  word.hasValue = equals != std::string_view::npos;
  word.value = word.hasValue ? arg.substr(equals + 1) : std::string_view();
  return true;
}

// Adds up the lengths first, so the text is built in a single reservation.
std::string Join(std::initializer_list<std::string_view> parts) {
  size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string joined;
  joined.reserve(length);
  for (std::string_view part : parts) joined += part;
  return joined;
}

std::string UnknownOption(std::string_view name) {
  return Join({"unknown option: \"", name, "\""});
}

// `i` is the index of the current word and moves only when the following word is used up as the
// value.
bool TakeValue(const Word& word, Takes takes, int argc, const char* const* argv,
               int& i, std::string_view& value, std::string& error) {
  if (takes == Takes::Nothing) {
    if (word.hasValue) {
      error = Join({word.name, ": takes no value: \"", word.name, "=",
                    word.value, "\""});
      return false;
    }
    value = {};
    return true;
  }
  if (word.hasValue) {
    value = word.value;
    return true;
  }
  // A following option is taken for a forgotten value, not as one.
  if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
    error = Join({word.name, ": missing value"});
    return false;
  }
  // Stepping `i` keeps the caller from reading the value again as an option. A word with a single
  // dash, such as "-", gets through as a value.
  value = argv[++i];
  return true;
}

// Takes decimal digits only, so a sign, a blank or an empty text is refused. Both bounds are
// inclusive, and `value` is written only on success.
bool ParseNumber(std::string_view text, uint64_t min, uint64_t max,
                 uint64_t& value, std::string& why) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    why = Join({"not a number: \"", text, "\""});
    return false;
  }
  uint64_t result = 0;
  bool tooLarge = false;
  for (char c : text) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, as unsigned arithmetic would wrap silently. After
    // 1844674407370955161 a digit 5 still fits, giving UINT64_MAX, while a 6 lowers the quotient
    // to ...160 and stops the loop.
    if (result > (UINT64_MAX - digit) / 10) {
      tooLarge = true;
      break;
    }
    result = result * 10 + digit;
  }
  // tooLarge has to count by itself: `result` then holds only the leading digits, which might lie
  // within the range.
  if (tooLarge || result < min || result > max) {
    why = Join({"out of range (", std::to_string(min), " to ",
                std::to_string(max), "): \"", text, "\""});
    return false;
  }
  value = result;
  return true;
}

// Matches the whole text, case included, and leaves `index` alone when nothing fits.
bool ParseChoice(std::string_view text,
                 std::initializer_list<std::string_view> choices, size_t& index,
                 std::string& why) {
  size_t k = 0;
  for (std::string_view choice : choices) {
    if (choice == text) {
      index = k;
      return true;
    }
    ++k;
  }
  // "expected a, b or c"
  why = "expected ";
  k = 0;
  for (std::string_view choice : choices) {
    if (k > 0) why += k + 1 == choices.size() ? " or " : ", ";
    why += choice;
    ++k;
  }
  why += Join({": \"", text, "\""});
  return false;
}

namespace {

// Where the help begins, and the width it is wrapped to.
constexpr size_t HelpColumn = 24;
// Counts the indent as well, which leaves 48 columns for the help text.
constexpr size_t UsageWidth = 72;

}  // namespace

std::string DescribeOption(std::string_view name, std::string_view shortName,
                           std::string_view argument, std::string_view help) {
  std::string line = "  ";
  if (!shortName.empty()) line += Join({shortName, ", "});
  line += name;
  if (!argument.empty()) line += Join({" ", argument});
  std::string lines;
  const std::string indent(HelpColumn, ' ');
  // The option part needs at least one blank before the help. Up to 23 characters are padded to
  // the column; from 24 on it gets a line of its own and the help starts below.
  if (line.size() + 1 > HelpColumn) {
    lines = line + "\n";
    line = indent;
  } else {
    line.resize(HelpColumn, ' ');
  }
  bool empty = true;  // no word yet on `line`
  size_t begin = 0;
  while (begin < help.size()) {
    if (help[begin] == ' ') {
      ++begin;
      continue;
    }
    if (help[begin] == '\n') {
      lines += line + "\n";
      line = indent;
      empty = true;
      ++begin;
      continue;
    }
    size_t end = help.find_first_of(" \n", begin);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view word = help.substr(begin, end - begin);
    // A word too long for any line is not broken: on a fresh line `empty` is still true, so it is
    // put there whole and runs over.
    if (!empty && line.size() + 1 + word.size() > UsageWidth) {
      lines += line + "\n";
      line = indent;
      empty = true;
    }
    if (!empty) line += ' ';
    // A '~' binds two words ("320~x~200"): a blank that no line breaks.
    for (const char c : word) line += c == '~' ? ' ' : c;
    empty = false;
    begin = end;
  }
  // The last line is still pending here; an option without help also gets its line this way.
  return lines + line + "\n";
}

}  // namespace command_line
