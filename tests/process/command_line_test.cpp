// The table-driven parser both programs read their command lines with: the
// forms of a word, what each kind of option takes, the notes for an option
// given twice, and the forms of numbers and choices, on a table of the
// test's own.
#include "process/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using command_line::Option;
using command_line::Takes;

struct Settings {
  bool help = false;
  std::string out;
  std::vector<std::string> keys;
  uint64_t count = 0;
};

bool SetOut(std::string_view value, Settings& settings, std::string&) {
  settings.out = std::string(value);
  return true;
}

bool AddKey(std::string_view value, Settings& settings, std::string&) {
  settings.keys.emplace_back(value);
  return true;
}

bool SetCount(std::string_view value, Settings& settings, std::string& why) {
  return command_line::ParseNumber(value, 1, 99, settings.count, why);
}

constexpr std::array<Option<Settings>, 4> Table = {{
    {"--help", Takes::Nothing, command_line::SetFlag<&Settings::help>, "-h"},
    {"--out", Takes::LastValue, SetOut},
    {"--key", Takes::EveryValue, AddKey},
    {"--count", Takes::LastValue, SetCount},
}};

struct Parsed {
  bool ok = false;
  Settings settings;
  command_line::OptionsGiven given;
  std::string error;
};

Parsed Parse(std::vector<const char*> args, std::string_view note = {}) {
  args.insert(args.begin(), "program");
  Parsed parsed;
  parsed.ok = command_line::Parse<Settings>(
      static_cast<int>(args.size()), args.data(), Table, note, parsed.settings,
      parsed.given, parsed.error);
  return parsed;
}

TEST(CommandLineParser, EveryFormOfAWordSetsTheSameValue) {
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--out", "run"}, {"--out=run"}, {"--out", "x", "--out", "run"}}) {
    const Parsed parsed = Parse(args);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.settings.out, "run");
    EXPECT_TRUE(parsed.given.Has("--out"));
    EXPECT_FALSE(parsed.given.Has("--key"));
  }
  // "-" is a value where one is taken; "--out=" gives an empty one.
  EXPECT_EQ(Parse({"--out", "-"}).settings.out, "-");
  EXPECT_EQ(Parse({"--out="}).settings.out, "");
  // The short form is the same option, and the table's name is what it
  // was given as.
  const Parsed shortForm = Parse({"-h"});
  EXPECT_TRUE(shortForm.settings.help);
  EXPECT_TRUE(shortForm.given.Has("--help"));
}

TEST(CommandLineParser, OneValueGivenAgainIsNotedEveryValueIsKept) {
  const Parsed parsed =
      Parse({"--key", "a", "--out", "x", "--key=b", "--out=y", "--out", "y"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.settings.keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parsed.settings.out, "y");
  // One note, for the change of --out's value; the same value again and
  // the repeated --key are none.
  ASSERT_EQ(parsed.given.notes.size(), 1u);
  EXPECT_NE(parsed.given.notes[0].find("--out"), std::string::npos);
  EXPECT_NE(parsed.given.notes[0].find("\"y\""), std::string::npos);
}

// Each word the table does not take is refused with a message that names
// it, and nothing after it is read.
TEST(CommandLineParser, RefusedWordsAreNamed) {
  const struct {
    std::vector<const char*> args;
    const char* named;
  } cases[] = {
      {{"--frobnicate"}, "\"--frobnicate\""},
      {{"--frob=1"}, "\"--frob\""},
      {{"-x"}, "\"-x\""},
      {{"run"}, "\"run\""},
      {{"-"}, "\"-\""},
      {{"--out"}, "--out: missing value"},
      // A following option is no value but a forgotten one.
      {{"--out", "--help"}, "--out: missing value"},
      {{"--help=yes"}, "--help: takes no value"},
      {{"--count", "0"}, "--count: out of range"},
      {{"--count=100"}, "--count: out of range"},
      {{"--count", "99999999999999999999999"}, "--count: out of range"},
      {{"--count", "+5"}, "--count: not a number"},
      {{"--count", " 5"}, "--count: not a number"},
      {{"--count="}, "--count: not a number"},
      {{"--help", "--nope", "--out"}, "\"--nope\""},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.named;
    EXPECT_NE(parsed.error.find(c.named), std::string::npos)
        << parsed.error << " for " << c.named;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
  // A program that takes no arguments may say why.
  const Parsed noted = Parse({"file"}, "the intro reads none");
  EXPECT_NE(noted.error.find("the intro reads none"), std::string::npos);
}

TEST(CommandLineParser, NumbersAtTheirBoundsAndChoicesSpeltExactly) {
  uint64_t value = 0;
  std::string why;
  EXPECT_TRUE(command_line::ParseNumber("007", 7, 7, value, why));
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(command_line::ParseNumber("18446744073709551615", 0, UINT64_MAX,
                                        value, why));
  EXPECT_EQ(value, UINT64_MAX);
  EXPECT_FALSE(command_line::ParseNumber("18446744073709551616", 0, UINT64_MAX,
                                         value, why));
  EXPECT_EQ(value, UINT64_MAX);  // a refused value leaves the old one

  size_t index = 9;
  EXPECT_TRUE(
      command_line::ParseChoice("vga", {"mono", "ega", "vga"}, index, why));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(
      command_line::ParseChoice("VGA", {"mono", "ega", "vga"}, index, why));
  EXPECT_NE(why.find("mono, ega or vga"), std::string::npos) << why;
}

// An option's lines in a usage text: its names and argument, and its help
// beside them from column 24, wrapped before column 73; below them when
// they reach column 23; a '~' a blank that no line breaks, a '\n' a line
// of its own.
TEST(CommandLineUsage, EachOptionWithItsHelpBesideIt) {
  const struct {
    std::string_view name, shortName, argument, help;
    std::string lines;
  } cases[] = {
      {"--help", "-h", "", "show this text",
       "  -h, --help            show this text\n"},
      {"--out", "", "DIR", "write it", "  --out DIR             write it\n"},
      // 22 columns of names: the help still goes beside them.
      {"--dump-resources", "", "DIR", "write",
       "  --dump-resources DIR  write\n"},
      // 23: below them.
      {"--display", "", "color|mono|none", "the display",
       "  --display color|mono|none\n"
       "                        the display\n"},
      // Words up to column 72 stay on the line; the next goes below.
      {"--a", "", "", "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeee ffff",
       "  --a                   aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd "
       "eeeeeeee\n"
       "                        ffff\n"},
      {"--b", "", "", "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeee~ffff",
       "  --b                   aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd\n"
       "                        eeeeeeee ffff\n"},
      {"--c", "", "", "one\ntwo  three",
       "  --c                   one\n"
       "                        two three\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        command_line::DescribeOption(c.name, c.shortName, c.argument, c.help),
        c.lines)
        << c.name;
  }
  for (const auto& c : cases) {
    std::string_view lines = c.lines;
    while (!lines.empty()) {
      const size_t end = lines.find('\n');
      EXPECT_LE(end, 72u) << lines.substr(0, end);
      lines.remove_prefix(end + 1);
    }
  }
}

}  // namespace
