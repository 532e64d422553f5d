// The bad command lines that capture_test.cpp and recordings_test.cpp leave
// out, so that every option of intro-capture is refused once with a missing
// value, and every numeric one with a malformed number and a number out of
// range: one line on standard error naming the option, exit code 64, and
// nothing written, neither the --out directory nor a recording's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/launch.h"
#include "capture_child.h"

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, EveryOptionRefusesABadValue) {
  // "@" stands for the scratch directory.
  const std::vector<BadCase> cases = {
      // Missing values.
      {{"--type-ahead"}, "--type-ahead: missing value"},
      {{"--max-retraces"}, "--max-retraces: missing value"},
      {{"--max-retraces="}, "--max-retraces"},
      {{"--display"}, "--display: missing value"},
      {{"--display="}, "--display"},
      {{"--cpu="}, "--cpu"},
      {{"--key-at="}, "--key-at"},
      {{"--png"}, "--png: missing value"},
      {{"--png="}, "--png"},
      {{"--gif", "@/g.gif", "--from"}, "--from: missing value"},
      {{"--gif", "@/g.gif", "--to"}, "--to: missing value"},
      {{"--gif", "@/g.gif", "--gif-fps"}, "--gif-fps: missing value"},
      {{"--gif", "@/g.gif", "--scale"}, "--scale: missing value"},
      {{"--gif", "@/g.gif", "--scale="}, "--scale"},
      {{"--y4m"}, "--y4m: missing value"},
      // Malformed numbers.
      {{"--key-at", "10:x"}, "--key-at"},
      {{"--key-at", "10:-1"}, "--key-at"},
      {{"--type-ahead", "-1"}, "--type-ahead"},
      {{"--type-ahead", "1.5"}, "--type-ahead"},
      {{"--max-retraces", "1e3"}, "--max-retraces"},
      {{"--heap", "0x10"}, "--heap"},
      {{"--gif", "@/g.gif", "--from", "x"}, "--from"},
      {{"--gif", "@/g.gif", "--to", "-2"}, "--to"},
      {{"--gif", "@/g.gif", "--gif-fps", "x"}, "--gif-fps"},
      {{"--gif", "@/g.gif", "--scale", "2x"}, "--scale"},
      // Numbers out of range.
      {{"--type-ahead", "99999999999999999999"}, "--type-ahead"},
      {{"--key-at", "10:99999999999999999999"}, "--key-at"},
      {{"--gif", "@/g.gif", "--from", "4294967296"}, "--from"},
      {{"--gif", "@/g.gif", "--to", "4294967296"}, "--to"},
  };
  for (const BadCase& row : cases) {
    capture::ScratchDir dir;
    std::vector<std::string> args = {"--out", dir / "frames"};
    for (const std::string& arg : InDir(row.args, dir.path())) {
      args.push_back(arg);
    }
    std::string shown;
    for (const std::string& arg : row.args) shown += arg + " ";
    ExpectRefused(Capture(args), row.named, shown);
    EXPECT_FALSE(fs::exists(dir / "frames")) << shown;
    EXPECT_FALSE(fs::exists(dir / "g.gif")) << shown;
  }
}

// --report-keys adds its line to standard error and changes nothing else:
// the key that ended the scroller is the one keystroke left unread, and a
// run stopped by the limit before its key arrives leaves none.
TEST(CommandLine, ReportKeysSaysWhatIsLeftOnStandardError) {
  const capture::Finished plain = Capture({"--key-at", "300"});
  const capture::Finished told = Capture({"--key-at", "300", "--report-keys"});
  EXPECT_EQ(told.exitCode, 0);
  EXPECT_EQ(told.out, plain.out);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(told.err, "intro-capture: keystrokes waiting: 1\n");
  const capture::Finished stopped =
      Capture({"--key-at", "300", "--max-retraces", "200", "--report-keys"});
  EXPECT_EQ(stopped.exitCode, 3);
  EXPECT_TRUE(stopped.err.ends_with("\nintro-capture: keystrokes waiting: 0\n"))
      << stopped.err;
}

}  // namespace
