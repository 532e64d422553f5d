// The intro's start-up checks, its exit codes and its closing text, seen from
// outside: morv-intro-capture runs as a child process and its standard output
// bytes and exit code are compared with what the intro must produce.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"

namespace {

// Splits text into CR LF terminated lines; fails when any byte is left over
// or a line holds a lone CR or LF.
::testing::AssertionResult SplitCrLf(std::string_view text,
                                     std::vector<std::string>& lines) {
  lines.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos)
      return ::testing::AssertionFailure()
             << "bytes after the last CR LF: \"" << text.substr(at) << "\"";
    const std::string_view line = text.substr(at, end - at);
    if (line.find_first_of("\r\n") != std::string_view::npos)
      return ::testing::AssertionFailure()
             << "lone CR or LF in line " << lines.size() + 1;
    lines.emplace_back(line);
    at = end + 2;
  }
  return ::testing::AssertionSuccess();
}

// The closing text by its layout rules: nine CR LF lines, art of 4 and 11
// characters, the contact heading, the address and telephone columns.
::testing::AssertionResult IsClosingText(std::string_view text) {
  std::vector<std::string> lines;
  if (auto split = SplitCrLf(text, lines); !split) return split;
  if (lines.size() != 9)
    return ::testing::AssertionFailure() << lines.size() << " lines, not 9";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i].back() == ' ')
      return ::testing::AssertionFailure()
             << "trailing space in line " << i + 1;
  }
  const std::string_view tail = " '94, please contact me:";
  if (lines[0].size() != 4)
    return ::testing::AssertionFailure() << "line 1 is not 4 characters";
  if (lines[1].size() != 35 || !lines[1].ends_with(tail))
    return ::testing::AssertionFailure()
           << "line 2 is not 11 characters of art then the greeting: \""
           << lines[1] << "\"";
  if (!lines[2].empty() || !lines[8].empty())
    return ::testing::AssertionFailure() << "line 3 or 9 is not empty";
  if (lines[3] != " Write to:                   Call:")
    return ::testing::AssertionFailure() << "heading: \"" << lines[3] << "\"";
  for (size_t i = 4; i < 8; ++i) {
    const std::string& line = lines[i];
    if (line.size() < 4 || !line.starts_with("   ") || line[3] == ' ')
      return ::testing::AssertionFailure()
             << "line " << i + 1 << " does not start its text at column 4";
  }
  for (size_t i = 4; i < 6; ++i) {
    const std::string& line = lines[i];
    if (line.size() < 32 || line[30] != ' ' || line[31] == ' ')
      return ::testing::AssertionFailure()
             << "line " << i + 1 << " has no right text from column 32";
  }
  return ::testing::AssertionSuccess();
}

// One row of the start-up table: options, the exact bytes before the
// closing text, whether the closing text follows, the exit code and whether
// the planar mode was reached.
struct StartupCase {
  const char* name;
  std::vector<std::string> args;
  std::string before;
  bool closingText;
  int exitCode;
  bool planar;
};

// Shown by GoogleTest for a row: its options.
void PrintTo(const StartupCase& row, std::ostream* os) {
  for (const std::string& arg : row.args) *os << arg << ' ';
}

class StartupTable : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTable, OutputAndExitCode) {
  const StartupCase& row = GetParam();
  ScratchDir dir;
  std::vector<std::string> args = row.args;
  args.insert(args.end(), {"--out", dir / "frames"});
  const child::Ended done = Capture(args);
  EXPECT_EQ(done.exitCode, row.exitCode) << done.err;
  ASSERT_TRUE(done.out.starts_with(row.before)) << done.out;
  const std::string rest = done.out.substr(row.before.size());
  if (row.closingText) {
    EXPECT_TRUE(IsClosingText(rest));
  } else {
    EXPECT_EQ(rest, "");
  }
  const size_t frames = ReadRows(dir / "frames/frames.tsv").size();
  if (row.planar) {
    EXPECT_GT(frames, 0u);
  } else {
    EXPECT_EQ(frames, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , StartupTable,
    ::testing::Values(
        StartupCase{
            "NoDisplayCall", {"--display", "none"}, ColorFail, true, 1, false},
        StartupCase{
            "MonoDisplay", {"--display", "mono"}, ColorFail, true, 1, false},
        // The VGA test comes first: no question, no allocation.
        StartupCase{"NoVgaOn286",
                    {"--display", "none", "--cpu", "286"},
                    ColorFail,
                    true,
                    1,
                    false},
        StartupCase{"MonoOn8086WithLittleHeap",
                    {"--display", "mono", "--cpu", "8086", "--heap", "7000"},
                    ColorFail,
                    true,
                    1,
                    false},
        // Enter, Escape, a function key and other letters are read and
        // ignored without an echo; n refuses.
        StartupCase{"RefusedWithSmallN",
                    {"--cpu", "286", "--type-ahead", "13", "--type-ahead", "27",
                     "--type-ahead", "0", "--type-ahead", "65", "--type-ahead",
                     "120", "--type-ahead", "110"},
                    Question,
                    true,
                    2,
                    false},
        StartupCase{"RefusedWithCapitalNOn8086",
                    {"--cpu", "8086", "--type-ahead", "78"},
                    Question,
                    true,
                    2,
                    false},
        StartupCase{"AcceptedWithSmallY",
                    {"--cpu", "286", "--type-ahead", "121", "--key-at", "300"},
                    Question,
                    true,
                    0,
                    true},
        StartupCase{"AcceptedWithCapitalYAfterOtherKeys",
                    {"--cpu", "8086", "--type-ahead", "13", "--type-ahead",
                     "27", "--type-ahead", "0", "--type-ahead", "113",
                     "--type-ahead", "89", "--key-at", "300"},
                    Question,
                    true,
                    0,
                    true},
        // The question comes before the work buffers.
        StartupCase{"AcceptedThenNoMemory",
                    {"--cpu", "286", "--type-ahead", "89", "--heap", "7000"},
                    Question + NoMemory,
                    false,
                    2,
                    false},
        // 7,040 bytes for the logo do not fit; then 5,120 for the strip.
        StartupCase{"FirstAllocationFails",
                    {"--heap", "7000"},
                    NoMemory,
                    false,
                    2,
                    false},
        StartupCase{"NoHeapAtAll", {"--heap", "0"}, NoMemory, false, 2, false},
        StartupCase{"SecondAllocationFails",
                    {"--heap", "10000"},
                    NoMemory,
                    false,
                    1,
                    false},
        StartupCase{"NormalRun", {"--key-at", "300"}, "", true, 0, true},
        // On an 80386 the question is never asked, so a waiting n is not
        // taken as its answer.
        StartupCase{"No386QuestionEvenWithTypeAhead",
                    {"--cpu", "386", "--type-ahead", "110", "--key-at", "300"},
                    "",
                    true,
                    0,
                    true}),
    [](const ::testing::TestParamInfo<StartupCase>& info) {
      return std::string(info.param.name);
    });

// The processor question waits for the keyboard; when no option can ever
// answer it (--key-at keys arrive only in the planar mode), the tool ends
// the run at once with exit code 3 and says why on standard error.
TEST(StartupQuestion, UnanswerableQuestionStopsTheRun) {
  const std::vector<std::vector<std::string>> cases = {
      {"--cpu", "286"},
      {"--cpu", "8086", "--type-ahead", "13", "--type-ahead", "27"},
      {"--cpu", "286", "--key-at", "0:89", "--key-at", "5:121"},
  };
  for (const auto& args : cases) {
    const child::Ended done = Capture(args);
    EXPECT_EQ(done.out, Question) << args.size();
    EXPECT_EQ(done.exitCode, 3);
    EXPECT_NE(done.err, "");
    EXPECT_TRUE(done.err.starts_with("morv-intro-capture: ")) << done.err;
  }
}

// Every exit path writes the same closing text.
TEST(ClosingText, SameOnEveryPath) {
  const child::Ended normal = Capture({"--key-at", "300"});
  const child::Ended noVga = Capture({"--display", "none"});
  const child::Ended refused = Capture({"--cpu", "286", "--type-ahead", "110"});
  ASSERT_TRUE(IsClosingText(normal.out));
  EXPECT_EQ(noVga.out, ColorFail + normal.out);
  EXPECT_EQ(refused.out, Question + normal.out);
}

// Standard output redirected to a file gets the same bytes, CR LF included,
// and keys never come from standard input: an "n" there does not answer the
// question, the type-ahead Y does.
TEST(StandardStreams, FileOutputAndKeysNotFromStandardInput) {
  ScratchDir dir;
  const std::vector<std::string> args = {"--cpu", "286",      "--type-ahead",
                                         "89",    "--key-at", "300"};
  const child::Ended toFile = Capture(args, "n\n", dir / "out.txt");
  const child::Ended toPipe = Capture(args, "n\nN\r\n");
  EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err;
  const std::string fileBytes = ReadFile(dir / "out.txt");
  ASSERT_TRUE(fileBytes.starts_with(Question)) << fileBytes;
  EXPECT_TRUE(IsClosingText(fileBytes.substr(Question.size())));
  EXPECT_EQ(fileBytes, toPipe.out);
}

// A refusal after keys on standard input: stdin holds a Y, the type-ahead
// holds the n, and the n decides.
TEST(StandardStreams, StandardInputIsNotTheKeyboard) {
  const child::Ended done =
      Capture({"--cpu", "286", "--type-ahead", "110"}, "Y\ny\n");
  EXPECT_EQ(done.exitCode, 2) << done.err;
  ASSERT_TRUE(done.out.starts_with(Question));
  EXPECT_TRUE(IsClosingText(done.out.substr(Question.size())));
}

}  // namespace
