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

namespace {

namespace fs = std::filesystem;

struct Refusal {
  std::vector<std::string> args;  // "@" stands for the scratch directory
  std::string message;            // what standard error must contain
};

TEST(CommandLine, EveryOptionRefusesABadValue) {
  const std::vector<Refusal> cases = {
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
  for (const Refusal& row : cases) {
    capture::ScratchDir dir;
    capture::Launch launch;
    launch.program = CAPTURE_PATH;
    launch.args = {"--out", dir / "frames"};
    std::string shown;
    for (const std::string& arg : row.args) {
      std::string value = arg;
      if (value.starts_with("@")) value = dir.path() + value.substr(1);
      launch.args.push_back(value);
      shown += arg + " ";
    }
    const capture::Finished done = capture::RunChild(launch);
    EXPECT_FALSE(done.killed) << shown;
    EXPECT_EQ(done.exitCode, 64) << shown;
    EXPECT_EQ(done.out, "") << shown;
    EXPECT_TRUE(done.err.starts_with("intro-capture: ")) << done.err;
    EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
    EXPECT_NE(done.err.find(row.message), std::string::npos)
        << shown << "-> " << done.err;
    EXPECT_FALSE(fs::exists(dir / "frames")) << shown;
    EXPECT_FALSE(fs::exists(dir / "g.gif")) << shown;
  }
}

// --report-keys adds its line to standard error and changes nothing else:
// the key that ended the scroller is the one keystroke left unread, and a
// run stopped by the limit before its key arrives leaves none.
TEST(CommandLine, ReportKeysSaysWhatIsLeftOnStandardError) {
  auto run = [](const std::vector<std::string>& args) {
    capture::Launch launch;
    launch.program = CAPTURE_PATH;
    launch.args = args;
    return capture::RunChild(launch);
  };
  const capture::Finished plain = run({"--key-at", "300"});
  const capture::Finished told = run({"--key-at", "300", "--report-keys"});
  EXPECT_EQ(told.exitCode, 0);
  EXPECT_EQ(told.out, plain.out);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(told.err, "intro-capture: keystrokes waiting: 1\n");
  const capture::Finished stopped =
      run({"--key-at", "300", "--max-retraces", "200", "--report-keys"});
  EXPECT_EQ(stopped.exitCode, 3);
  EXPECT_TRUE(stopped.err.ends_with("\nintro-capture: keystrokes waiting: 0\n"))
      << stopped.err;
}

}  // namespace
