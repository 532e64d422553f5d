// intro's own command line, and runs where there is nowhere to play: the
// values its parser makes, and what the process answers to --help,
// --version, a command line it does not take, and a place with neither a
// display nor a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/options.h"
#include "process/exit_codes.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/player_session.h"

namespace {

// Runs intro with `args` where nothing can be played (no display, no
// terminal), to its end.
child::Ended RunIntro(const std::vector<std::string>& args) {
  child::Command command = IntroCommand("", args);
  // A run that tries to play instead of answering would not end by itself; the limit turns that
  // into a failed expectation on timedOut below.
  command.limit = std::chrono::seconds(5);
  const child::Ended ended = child::Run(command);
  // The expectation is not fatal, so a run that timed out is still returned and the caller's own
  // checks report on it too.
  EXPECT_FALSE(ended.timedOut);
  return ended;
}

// ------------------------------------------------------------ the parser

// The player's options as it reads `args` after its name: whether it took
// them, what it set, and its one line when it did not.
struct Parsed {
  bool ok = false;
  player::PlayerOptions options;
  std::string error;
};

Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "morv-intro");
  Parsed parsed;
  parsed.ok = player::ParseOptions(static_cast<int>(args.size()), args.data(),
                                   parsed.options, parsed.error);
  return parsed;
}

TEST(PlayerOptions, GiveWhatTheyName) {
  // The front end asked for alone, by its name in the table ("" for the
  // first that opens).
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    std::string_view frontEnd;
    bool fullscreen;
  } cases[] = {
      {{}, false, false, "", false},
      {{"--help"}, true, false, "", false},
      {{"-h"}, true, false, "", false},
      {{"--version"}, false, true, "", false},
      {{"--window"}, false, false, "window", false},
      {{"--terminal"}, false, false, "terminal", false},
      {{"--fullscreen"}, false, false, "", true},
      {{"--fullscreen", "--window"}, false, false, "window", true},
      {{"--window", "--window"}, false, false, "window", false},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    ASSERT_TRUE(parsed.ok) << what << ": " << parsed.error;
    EXPECT_EQ(parsed.options.help, c.help) << what;
    EXPECT_EQ(parsed.options.version, c.version) << what;
    EXPECT_EQ(parsed.options.frontEnd, c.frontEnd) << what;
    EXPECT_EQ(parsed.options.fullscreen, c.fullscreen) << what;
  }
}

// --at takes a moment as morv-intro-capture's --key-at does: a retrace, or
// a time in seconds for the first retrace due at or after it (retrace k
// is due k x 359,200 / 25,175,000 s in: 20 s is 1401.7 retraces).
TEST(PlayerOptions, AtTakesARetraceOrATimeInSeconds) {
  const struct {
    std::vector<const char*> args;
    uint64_t at;
  } cases[] = {
      {{}, 0},
      {{"--at", "1402"}, 1402},
      {{"--at", "20s"}, 1402},
      {{"--at=1.5s"}, 106},
      {{"--at", "0s"}, 0},
      {{"--at", "5", "--at", "7"}, 7},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.options.at, c.at) << ::testing::PrintToString(c.args);
  }
}

TEST(PlayerOptions, RefuseWhatTheyDoNotTake) {
  struct Case {
    std::vector<const char*> args;
    const char* named;  // what the message must name
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"--help=yes"}, "--help=yes"},
      {{"play"}, "play"},
      {{"--window", "--terminal"}, "--window and --terminal"},
      {{"--terminal", "--fullscreen"}, "--fullscreen"},
      {{"--at"}, "--at"},
      {{"--at", "soon"}, "--at"},
      {{"--at", "1.s"}, "--at"},
      {{"--at", "-3"}, "--at"},
      {{"--at", "4294967296"}, "--at"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.named;
    EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
}

// ------------------------------------------------------- the process

TEST(PlayerCommandLine, HelpAndVersionAnswerWithoutPlaying) {
  const child::Ended help = RunIntro({"--help"});
  EXPECT_EQ(help.Status(), 0);
  EXPECT_EQ(help.out, player::Usage());
  EXPECT_EQ(help.out.rfind("Usage: morv-intro ", 0), 0u) << help.out;
  for (const char* option : {"--window", "--terminal", "--fullscreen"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunIntro({"-h"}).out, help.out);
  // "any other key" comes after every key it is other than.
  const size_t keys = help.out.find("\nKeys:\n");
  const size_t other = help.out.find("\n  any other key ", keys);
  ASSERT_NE(other, std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("\n\n", keys + 1), help.out.find("\n\n", other))
      << "not the last of the keys";
  for (const char* key :
       {"Alt+Enter", "PrintScreen", "Pause", "Ctrl+C", "Ctrl+Z"}) {
    const size_t at = help.out.find(std::string("\n  ") + key, keys);
    EXPECT_LT(at, other) << key;
  }

  const child::Ended version = RunIntro({"--version"});
  EXPECT_EQ(version.Status(), 0);
  EXPECT_EQ(version.out, "morv-intro " PROJECT_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST(PlayerCommandLine, WhatItDoesNotTakeExits64WithTheUsage) {
  const std::vector<std::vector<std::string>> refused{
      {"--bogus"},
      {"play"},
      {"--window", "--terminal"},
      {"--terminal", "--fullscreen"},
      {"--version", "-x"},
  };
  for (const auto& args : refused) {
    const std::string what = ::testing::PrintToString(args);
    const child::Ended ran = RunIntro(args);
    EXPECT_EQ(ran.Status(), exit_code::Usage) << what;
    EXPECT_EQ(ran.out, "") << what;
    // One line naming the fault, then the usage.
    const size_t end = ran.err.find('\n');
    ASSERT_NE(end, std::string::npos) << what;
    EXPECT_EQ(ran.err.rfind("morv-intro: ", 0), 0u) << ran.err;
    EXPECT_EQ(ran.err.substr(end + 1), player::Usage()) << what;
  }
}

TEST(PlayerNowhere, WithoutDisplayOrTerminalSaysSoAndEnds) {
  const child::Ended ran = RunIntro({});
  EXPECT_EQ(ran.Status(), exit_code::NoDisplay);
  EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  EXPECT_NE(ran.err.find("morv-intro-capture"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");
}

}  // namespace
