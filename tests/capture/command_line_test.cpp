// The command line of morv-intro-capture: the values that the parser makes of
// the options, read from the parser itself; the forms of values, the help
// and the version through the real process; and every command line that
// the tool refuses, in one table run through the real process: one line on
// standard error naming the option, exit code 64, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capture/options.h"
#include "capture/recordings/kinds.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ the parser

// What ParseOptions makes of `args`.
capture::Invocation Parsed(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"morv-intro-capture"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  capture::Invocation inv;
  std::string error;
  EXPECT_TRUE(capture::ParseOptions(static_cast<int>(argv.size()), argv.data(),
                                    inv, error))
      << error;
  return inv;
}

// The scheduled keys as "retrace:code" words, in order.
std::vector<std::string> ScheduledKeys(const capture::Invocation& inv) {
  std::vector<std::string> keys;
  for (const pc::ScheduledKey& key : inv.machine.keys)
    keys.push_back(std::to_string(key.retrace) + ":" +
                   std::to_string(key.code));
  return keys;
}

TEST(ParsedOptions, Defaults) {
  const capture::Invocation inv = Parsed({});
  EXPECT_EQ(inv.machine.processorClass, 2);
  EXPECT_EQ(inv.machine.display, pc::Display::Color);
  EXPECT_EQ(inv.machine.heapBytes, 196608u);
  EXPECT_TRUE(inv.machine.keys.empty());
  EXPECT_TRUE(inv.machine.typeAhead.empty());
  EXPECT_FALSE(inv.machine.maxRetraces);
  EXPECT_FALSE(inv.Records());
  EXPECT_FALSE(inv.StreamsToStandardOutput());
  for (const char* option : {"--out", "--png", "--gif", "--gif-fps", "--y4m",
                             "--y4m-fps", "--scale", "--aspect"})
    EXPECT_FALSE(inv.recordings.Has(option)) << option;
  EXPECT_EQ(capture::Scale(inv.recordings), 1u);
  EXPECT_FALSE(capture::Aspect(inv.recordings) || inv.realtime ||
               inv.reportKeys || inv.help || inv.version);
  EXPECT_TRUE(inv.notes.empty());
}

// Every option's value as the run gets it: a key without a code is a space
// (32), keys keep the order they were given in, numbers are decimal with any
// leading zeros, and a range of one retrace is that retrace.
TEST(ParsedOptions, Values) {
  const capture::Invocation inv = Parsed({"--key-at",
                                          "10",
                                          "--key-at=5:255",
                                          "--key-at",
                                          "7:0",
                                          "--type-ahead",
                                          "89",
                                          "--type-ahead=0",
                                          "--cpu",
                                          "8086",
                                          "--display",
                                          "mono",
                                          "--heap",
                                          "0007000",
                                          "--max-retraces",
                                          "4294967295",
                                          "--out",
                                          "o",
                                          "--png",
                                          "3-9",
                                          "--gif",
                                          "g.gif",
                                          "--from",
                                          "2",
                                          "--to",
                                          "8",
                                          "--gif-fps=50",
                                          "--y4m",
                                          "-",
                                          "--y4m-fps",
                                          "1000",
                                          "--scale",
                                          "16",
                                          "--aspect",
                                          "--realtime",
                                          "--report-keys"});
  EXPECT_EQ(ScheduledKeys(inv),
            (std::vector<std::string>{"10:32", "5:255", "7:0"}));
  EXPECT_EQ(inv.machine.typeAhead, (std::vector<uint8_t>{89, 0}));
  EXPECT_EQ(inv.machine.processorClass, 0);
  EXPECT_EQ(inv.machine.display, pc::Display::Mono);
  EXPECT_EQ(inv.machine.heapBytes, 7000u);
  EXPECT_EQ(inv.machine.maxRetraces, 4294967295u);
  const capture::OptionValues& given = inv.recordings;
  EXPECT_EQ(given.Text("--out"), "o");
  ASSERT_TRUE(given.Has("--png"));
  EXPECT_EQ(given.Range("--png").first, 3u);
  EXPECT_EQ(given.Range("--png").last, 9u);
  EXPECT_EQ(given.Text("--gif"), "g.gif");
  EXPECT_EQ(given.Number("--from", 0), 2u);
  EXPECT_EQ(given.Number("--to", 0), 8u);
  EXPECT_EQ(given.Number("--gif-fps", 0), 50u);
  EXPECT_EQ(given.Text("--y4m"), "-");
  EXPECT_EQ(given.Number("--y4m-fps", 0), 1000u);
  EXPECT_TRUE(inv.Records() && inv.StreamsToStandardOutput());
  EXPECT_EQ(capture::Scale(given), 16u);
  EXPECT_TRUE(capture::Aspect(given) && inv.realtime && inv.reportKeys);
  EXPECT_TRUE(inv.notes.empty());

  const std::map<std::string, uint8_t> classes = {
      {"8086", 0}, {"286", 1}, {"386", 2}};
  for (const auto& [cpu, processorClass] : classes)
    EXPECT_EQ(Parsed({"--cpu", cpu}).machine.processorClass, processorClass);
  EXPECT_EQ(Parsed({"--display=none"}).machine.display, pc::Display::None);
  EXPECT_EQ(Parsed({"--display", "color"}).machine.display, pc::Display::Color);
  const capture::Invocation one = Parsed({"--out", "o", "--png", "4"});
  EXPECT_EQ(one.recordings.Range("--png").first, 4u);
  EXPECT_EQ(one.recordings.Range("--png").last, 4u);
  EXPECT_FALSE(one.StreamsToStandardOutput());
  EXPECT_TRUE(Parsed({"-h"}).help);
  EXPECT_TRUE(Parsed({"--version"}).version);
  EXPECT_TRUE(Parsed({"--gif", "-"}).StreamsToStandardOutput());
}

// A retrace number may be a time in seconds: the first retrace due at or
// after it, retrace k being due k x 359,200 / 25,175,000 s after retrace 0
// (1,796 / 125,875 s). Retrace 1,007 is due at 14.368 s exactly, the first
// moment of a whole retrace with a finite decimal; retrace 1 at
// 0.01426812313... s; retrace 4,294,967,295, the last, at 61,281,122.23888...
// s. Worked with exact fractions: ceil(t x 125,875 / 1,796).
TEST(ParsedOptions, RetracesAsTimesInSeconds) {
  const std::vector<std::pair<std::string, uint64_t>> table = {
      {"0s", 0},
      {"0.0s", 0},
      {"0.001s", 1},
      {"0.0142681231s", 1},
      {"0.0142681232s", 2},
      {"1s", 71},  // 70.086...
      {"1.5s", 106},
      {"10s", 701},
      {"30s", 2103},
      {"0030.000s", 2103},
      {"14.368s", 1007},  // exactly at retrace 1,007
      {"14.3680000000000000000000000001s", 1008},
      {"14.3679999s", 1007},
      {"61281122s", 4294967279},
      {"61281122.2388s", 4294967295},
  };
  for (const auto& [text, retrace] : table) {
    SCOPED_TRACE(text);
    const capture::Invocation inv = Parsed(
        {"--key-at", text, "--key-at", text + ":65", "--out", "o", "--png",
         text + "-" + text, "--gif", "g", "--from", text, "--to", text});
    EXPECT_EQ(ScheduledKeys(inv),
              (std::vector<std::string>{std::to_string(retrace) + ":32",
                                        std::to_string(retrace) + ":65"}));
    EXPECT_EQ(inv.recordings.Range("--png").first, retrace);
    EXPECT_EQ(inv.recordings.Range("--png").last, retrace);
    EXPECT_EQ(inv.recordings.Number("--from", 0), retrace);
    EXPECT_EQ(inv.recordings.Number("--to", 0), retrace);
  }
  // A count of retraces: those due before the moment, as many as the
  // number of the first retrace due at or after it.
  EXPECT_EQ(Parsed({"--max-retraces", "10s"}).machine.maxRetraces, 701u);
  const capture::Invocation range = Parsed({"--out", "o", "--png", "1s-701"});
  EXPECT_EQ(range.recordings.Range("--png").first, 71u);
  EXPECT_EQ(range.recordings.Range("--png").last, 701u);
}

// An option of one value given twice takes the last, and says so when the
// two differ; the repeatable ones add up without a word.
TEST(ParsedOptions, AnOptionGivenTwice) {
  const capture::Invocation cpu = Parsed({"--cpu", "286", "--cpu=8086"});
  EXPECT_EQ(cpu.machine.processorClass, 0);
  ASSERT_EQ(cpu.notes.size(), 1u);
  EXPECT_NE(cpu.notes[0].find("--cpu"), std::string::npos) << cpu.notes[0];
  EXPECT_NE(cpu.notes[0].find("8086"), std::string::npos) << cpu.notes[0];

  const capture::Invocation png =
      Parsed({"--out", "o", "--png", "1-5", "--png", "7"});
  EXPECT_EQ(png.recordings.Range("--png").first, 7u);
  ASSERT_EQ(png.notes.size(), 1u);
  EXPECT_TRUE(png.notes[0].starts_with("--png:")) << png.notes[0];

  EXPECT_TRUE(Parsed({"--heap", "7000", "--heap", "7000"}).notes.empty());
  const capture::Invocation keys =
      Parsed({"--key-at", "1", "--key-at", "1", "--type-ahead", "3",
              "--type-ahead", "4", "--aspect", "--gif", "g", "--aspect"});
  EXPECT_EQ(ScheduledKeys(keys), (std::vector<std::string>{"1:32", "1:32"}));
  EXPECT_EQ(keys.machine.typeAhead, (std::vector<uint8_t>{3, 4}));
  EXPECT_TRUE(keys.notes.empty());
}

// The recordings' declarations as the tool reads them: each option stands
// once in the usage, at the start of its line, with its help; an option
// that goes only with another goes with its own kind's; what a kind needs
// is an option the tool has; and each option, given as its form of value
// allows, is read into the recording values.
TEST(RecordingOptions, EveryDeclarationIsReadAndDescribed) {
  const std::string usage = capture::Usage();
  // The options that begin a line of the usage, the run's included.
  std::multiset<std::string> described;
  for (size_t at = 0; (at = usage.find("\n  --", at)) != std::string::npos;
       ++at) {
    const size_t begin = at + 3;
    described.insert(
        usage.substr(begin, usage.find_first_of(" \n", begin) - begin));
  }
  std::vector<std::string> names;
  const auto valueFor = [](const capture::OptionDeclaration& option) {
    switch (option.value) {
      case capture::Value::Switch:
        return std::vector<std::string>{};
      case capture::Value::Number:
        return std::vector<std::string>{std::to_string(option.max)};
      case capture::Value::Range:
        return std::vector<std::string>{"2-3"};
      case capture::Value::Retrace:
        return std::vector<std::string>{"1s"};
      default:
        return std::vector<std::string>{"somewhere"};
    }
  };
  capture::Kinds::ForEach([&]<class K>() {
    const std::string kind(K::Options[0].name);
    SCOPED_TRACE(kind);
    EXPECT_TRUE(K::Options[0].onlyWith.empty());
    std::vector<std::string> args;
    if (!K::Needs.empty()) {
      args = {std::string(K::Needs), "o"};
      EXPECT_EQ(described.count(args[0]), 1u) << K::Needs;
    }
    for (const capture::OptionDeclaration& option : K::Options) {
      names.emplace_back(option.name);
      EXPECT_FALSE(option.help.empty()) << option.name;
      EXPECT_NE(usage.find(option.help.substr(0, 12)), std::string::npos)
          << option.name;
      if (!option.onlyWith.empty()) {
        EXPECT_EQ(option.onlyWith, kind);
      }
      args.emplace_back(option.name);
      for (const std::string& value : valueFor(option)) args.push_back(value);
    }
    if (K::Sized) args.insert(args.end(), {"--scale", "2", "--aspect"});
    const capture::Invocation inv = Parsed(args);
    EXPECT_TRUE(inv.Records());
    for (const capture::OptionDeclaration& option : K::Options)
      EXPECT_TRUE(inv.recordings.Has(option.name)) << option.name;
  });
  for (const capture::OptionDeclaration& option : capture::SizeOptions)
    names.emplace_back(option.name);
  for (const std::string& name : names)
    EXPECT_EQ(described.count(name), 1u) << name;
}

// ------------------------------------------------- through the process

// The forms of a value that are accepted, seen through the intro's answer:
// the first allocation (7,040 bytes) fails in a heap of 7,000 bytes.
TEST(Options, AcceptedForms) {
  const std::vector<std::vector<std::string>> noMemory = {
      {"--heap", "7000"},
      {"--heap=7000"},
      {"--heap", "0007000"},
      {"--heap", "196608", "--heap", "7000"},
  };
  for (const auto& args : noMemory) {
    const child::Ended done = Capture(args);
    EXPECT_EQ(done.exitCode, 2) << args[0];
    EXPECT_EQ(done.out, "Out of memory...\r\n");
  }
  const child::Ended refused =
      Capture({"--cpu=286", "--type-ahead=78", "--display=color"});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  const child::Ended largest =
      Capture({"--heap", "16777216", "--key-at=300:0", "--cpu", "8086",
               "--type-ahead", "255", "--type-ahead", "89"});
  EXPECT_EQ(largest.exitCode, 0) << largest.err;
}

TEST(Options, HelpAndVersion) {
  const child::Ended help = Capture({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("Usage: morv-intro-capture")) << help.out;
  for (const char* option :
       {"--out", "--key-at", "--type-ahead", "--max-retraces", "--cpu",
        "--display", "--heap", "--realtime", "--dump-resources", "--help",
        "--version", "16777216", "-h, --help", " 74 ", "128 + N"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  // The version is the project's, as the build declares it.
  const child::Ended version = Capture({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "morv-intro-capture " PROJECT_VERSION "\n");
}

// ------------------------------------------------- refused command lines

// A command line that must be refused: its arguments ("@" stands for the
// scratch folder, where the tool also starts), and what the one line on
// standard error must name. Each runs with "--out @/made" before it, so that
// the folder it would make shows a refusal that came too late, unless it has
// an --out of its own or `alone` says to leave it out.
struct Refused {
  std::vector<std::string> args;
  std::string named;
  bool alone = false;
};

// Every path under `dir`, with the bytes of the files.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    tree[name] = entry.is_regular_file() && !entry.is_symlink()
                     ? ReadFile(entry.path().string())
                     : "";
  }
  return tree;
}

TEST(CommandLine, RefusedBeforeAnythingIsDone) {
  const std::vector<Refused> table = {
      // Unknown options and arguments.
      {{"--frobnicate"}, "--frobnicate"},
      {{"--frobnicate=3"}, "--frobnicate"},
      {{"-x"}, "-x"},
      {{"run"}, "run"},
      // Missing values.
      {{"--out"}, "--out"},
      {{"--out="}, "--out"},
      {{"--dump-resources"}, "--dump-resources"},
      {{"--heap"}, "--heap"},
      {{"--heap="}, "--heap"},
      {{"--heap", "--realtime"}, "--heap"},
      {{"--key-at"}, "--key-at"},
      {{"--key-at="}, "--key-at"},
      {{"--type-ahead"}, "--type-ahead: missing value"},
      {{"--type-ahead="}, "--type-ahead"},
      {{"--max-retraces"}, "--max-retraces: missing value"},
      {{"--max-retraces="}, "--max-retraces"},
      {{"--cpu"}, "--cpu"},
      {{"--cpu="}, "--cpu"},
      {{"--display"}, "--display: missing value"},
      {{"--display="}, "--display"},
      {{"--png"}, "--png: missing value"},
      {{"--png="}, "--png"},
      {{"--gif"}, "--gif"},
      {{"--gif="}, "--gif"},
      {{"--gif", "@/g.gif", "--from"}, "--from: missing value"},
      {{"--gif", "@/g.gif", "--to"}, "--to: missing value"},
      {{"--gif", "@/g.gif", "--gif-fps"}, "--gif-fps: missing value"},
      {{"--gif", "@/g.gif", "--scale"}, "--scale: missing value"},
      {{"--gif", "@/g.gif", "--scale="}, "--scale"},
      {{"--y4m"}, "--y4m: missing value"},
      {{"--y4m="}, "--y4m"},
      // Values for switches.
      {{"--realtime=1"}, "--realtime"},
      {{"--help=yes"}, "--help"},
      {{"--aspect=1", "--gif", "@/g.gif"}, "--aspect"},
      // Malformed numbers.
      {{"--heap", "12x"}, "--heap: not a number: \"12x\""},
      {{"--heap", "-5"}, "--heap"},
      {{"--heap", "+5"}, "--heap"},
      {{"--heap", " 5"}, "--heap"},
      {{"--heap", "0x10"}, "--heap"},
      {{"--key-at", "10:"}, "--key-at"},
      {{"--key-at", ":5"}, "--key-at"},
      {{"--key-at", "10:32:1"}, "--key-at"},
      {{"--key-at", "1x:2"}, "--key-at"},
      {{"--key-at", "10:x"}, "--key-at"},
      {{"--key-at", "10:-1"}, "--key-at"},
      {{"--type-ahead", "y"}, "--type-ahead"},
      {{"--type-ahead", "-1"}, "--type-ahead"},
      {{"--type-ahead", "1.5"}, "--type-ahead"},
      {{"--max-retraces", "-1"}, "--max-retraces"},
      {{"--max-retraces", "1e3"}, "--max-retraces"},
      {{"--max-retraces", "0x10"}, "--max-retraces"},
      {{"--png", "x"}, "--png"},
      {{"--png", "1-"}, "--png"},
      {{"--png", "-3"}, "--png"},
      {{"--png", "1-2-3"}, "--png"},
      {{"--gif", "@/g.gif", "--from", "x"}, "--from"},
      {{"--gif", "@/g.gif", "--to", "-2"}, "--to"},
      {{"--gif", "@/g.gif", "--gif-fps", "x"}, "--gif-fps"},
      {{"--gif", "@/g.gif", "--scale", "2x"}, "--scale"},
      {{"--y4m", "@/v.y4m", "--y4m-fps", "x"}, "--y4m-fps"},
      {{"--y4m", "@/v.y4m", "--y4m-fps", "29.97"}, "--y4m-fps"},
      // Malformed times in seconds, wherever a retrace number goes.
      {{"--key-at", "s"}, "--key-at: not a number or a time in seconds"},
      {{"--key-at", "1.5.2s"}, "--key-at"},
      {{"--key-at", "-1s"}, "--key-at"},
      {{"--key-at", "1e3s"}, "--key-at"},
      {{"--key-at", ".5s"}, "--key-at"},
      {{"--key-at", "5.s"}, "--key-at"},
      {{"--key-at", "1,5s"}, "--key-at"},
      {{"--key-at", "+1s"}, "--key-at"},
      {{"--key-at", "1 s"}, "--key-at"},
      {{"--key-at", "10ss"}, "--key-at"},
      {{"--key-at", "10S"}, "--key-at"},
      {{"--key-at", "10s:"}, "--key-at"},
      {{"--key-at", "s:65"}, "--key-at"},
      {{"--to", "1.5.2s", "--gif", "@/g.gif"}, "--to"},
      {{"--to", "-1s", "--gif", "@/g.gif"}, "--to"},
      {{"--png", "s"}, "--png"},
      {{"--png", "1e3s"}, "--png"},
      {{"--png", "-1s"}, "--png"},
      {{"--png", "1s-1.5.2s"}, "--png"},
      {{"--png", "2s-"}, "--png"},
      {{"--max-retraces", "1e3s"}, "--max-retraces"},
      {{"--gif", "@/g.gif", "--from", "s"}, "--from"},
      // Numbers out of range, and words that are not among the choices.
      {{"--heap", "16777217"}, "--heap"},
      {{"--heap", "99999999999999999999999"}, "--heap"},
      {{"--key-at", "10:256"}, "--key-at"},
      {{"--key-at", "4294967296"}, "--key-at"},
      {{"--key-at", "10:99999999999999999999"}, "--key-at"},
      {{"--type-ahead", "256"}, "--type-ahead"},
      {{"--type-ahead", "99999999999999999999"}, "--type-ahead"},
      {{"--max-retraces", "0"}, "--max-retraces"},
      {{"--max-retraces", "4294967296"}, "--max-retraces"},
      {{"--cpu", "486"}, "--cpu"},
      {{"--cpu=86"}, "--cpu"},
      {{"--display", "vga"}, "--display"},
      {{"--display=Color"}, "--display"},
      {{"--png", "5-3"}, "--png"},
      {{"--png", "4294967296"}, "--png"},
      {{"--gif", "@/g.gif", "--from", "4294967296"}, "--from"},
      {{"--gif", "@/g.gif", "--to", "4294967296"}, "--to"},
      {{"--gif", "@/g.gif", "--from", "10", "--to", "5"}, "--to"},
      {{"--gif", "@/g.gif", "--gif-fps", "0"}, "--gif-fps"},
      {{"--gif", "@/g.gif", "--gif-fps", "51"}, "--gif-fps"},
      {{"--gif", "@/g.gif", "--scale", "0"}, "--scale"},
      {{"--gif", "@/g.gif", "--scale", "17"}, "--scale"},
      {{"--y4m", "@/v.y4m", "--y4m-fps", "0"}, "--y4m-fps"},
      {{"--y4m", "@/v.y4m", "--y4m-fps", "1001"}, "--y4m-fps"},
      // Times past the last retrace, 4294967295 (61281122.23888... s).
      {{"--key-at", "61281122.2389s"}, "--key-at: out of range"},
      {{"--key-at", "99999999999999999999999999s"}, "--key-at: out of range"},
      {{"--key-at", "61281123s:65"}, "--key-at"},
      {{"--gif", "@/g.gif", "--to", "61281122.2389s"}, "--to"},
      {{"--gif", "@/g.gif", "--from", "999999999s"}, "--from"},
      {{"--png", "0s-61281122.2389s"}, "--png"},
      {{"--png", "99999999999s"}, "--png"},
      {{"--png", "2s-1s"}, "--png: the range ends before it begins"},
      {{"--max-retraces", "0s"}, "--max-retraces"},
      {{"--max-retraces", "0.0s"}, "--max-retraces"},
      {{"--max-retraces", "61281122.2389s"}, "--max-retraces"},
      {{"--gif", "@/g.gif", "--from", "1s", "--to", "70"}, "--to"},
      // Options without the one they belong to.
      {{"--png", "1-2"}, "--png: needs --out", true},
      {{"--from", "3"}, "--from: only with --gif"},
      {{"--to", "3"}, "--to: only with --gif"},
      {{"--gif-fps", "20"}, "--gif-fps: only with --gif"},
      {{"--scale", "2"}, "--scale"},
      {{"--aspect"}, "--aspect"},
      {{"--y4m-fps", "60"}, "--y4m-fps: only with --y4m"},
      {{"--y4m-fps", "60", "--gif", "@/g.gif"}, "--y4m-fps: only with --y4m"},
      // Paths that cannot be made or written.
      {{"--out", "@/plain/sub"}, "--out"},
      {{"--out", "@/plain"}, "--out"},
      {{"--out", "@/taken"}, "--out"},
      {{"--dump-resources", "@/plain/sub"}, "--dump-resources"},
      {{"--gif", "@/missing/g.gif"}, "--gif"},
      {{"--gif", "@"}, "--gif"},
      {{"--y4m", "@/missing/v.y4m"}, "--y4m"},
      {{"--out", "@/frames", "--png", "0-3", "--gif", "@/missing/g.gif"},
       "--gif"},
      {{"--gif", "@/kept.gif", "--y4m", "@/missing/v.y4m"}, "--y4m"},
      {{"--out", "@/a/b", "--gif", "@/a"}, "--gif"},
      {{"--out", "@/od", "--y4m", "@/od"}, "--y4m"},
      // Two outputs that are one file: by the same name, by names spelt
      // apart (relative to the folder the tool starts in, with "." and
      // "..", through a symbolic link), as another name (a hard link) of the
      // same file, and the one standard output by any of its names.
      {{"--gif", "@/same", "--y4m", "@/same"}, "--y4m: the same file as --gif"},
      {{"--gif", "@/kept.gif", "--y4m", "kept.gif"}, "--y4m"},
      {{"--gif", "x.gif", "--y4m", "@/./od/../x.gif"}, "--y4m"},
      {{"--gif", "@/kept.gif", "--y4m", "@/alias/kept.gif"}, "--y4m"},
      {{"--gif", "@/kept.gif", "--y4m", "@/hard.gif"}, "--y4m"},
      {{"--gif", "-", "--y4m", "-"}, "--y4m: the same file as --gif"},
      {{"--gif", "-", "--y4m", "/dev/stdout"},
       "--y4m: the same file as --gif: standard output"},
      {{"--gif", "/dev/fd/1", "--y4m", "/proc/self/fd/1"},
       "--y4m: the same file as --gif: standard output"},
      {{"--out", "@/od", "--gif", "@/od/frames.tsv"}, "--gif: the same file"},
      {{"--out", "@/od", "--y4m", "@/od/frames.tsv"}, "--y4m: the same file"},
      {{"--out", "od", "--gif", "@/od/./frames.tsv"}, "--gif"},
      {{"--out", "@/od/", "--y4m", "od//frames.tsv"}, "--y4m"},
      {{"--out", "@/alias/od", "--gif", "@/od/frames.tsv"}, "--gif"},
      {{"--out", "@/od", "--png", "5", "--gif", "@/od/retrace-000005.png"},
       "--gif: the same file"},
      {{"--out", "@/od", "--png", "0-9", "--y4m", "od/retrace-000009.png"},
       "--y4m"},
      {{"--out", "@/pics", "--png", "2-4", "--gif", "@/pic.gif"}, "--gif"},
  };
  for (const Refused& row : table) {
    ScratchDir dir;
    { std::ofstream(dir / "kept.gif") << "untouched"; }
    { std::ofstream(dir / "plain") << "x"; }
    fs::create_directories(dir / "taken/frames.tsv");
    fs::create_directory_symlink(dir.path(), dir / "alias");
    fs::create_hard_link(dir / "kept.gif", dir / "hard.gif");
    fs::create_directories(dir / "pics");
    { std::ofstream(dir / "pics/retrace-000003.png") << "picture"; }
    fs::create_hard_link(dir / "pics/retrace-000003.png", dir / "pic.gif");
    const auto before = Tree(dir.path());

    std::vector<std::string> args;
    bool ownOut = row.alone;
    for (const std::string& arg : row.args) ownOut |= arg.starts_with("--out");
    if (!ownOut) args = {"--out", "@/made"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.insert(args.end(), {"--key-at", "100"});
    const std::string what = ::testing::PrintToString(row.args);

    const child::Ended done = RunIn(dir, args);
    EXPECT_EQ(done.exitCode, 64) << what;
    EXPECT_EQ(done.out, "") << what;
    EXPECT_TRUE(OneLine(done.err)) << what;
    EXPECT_NE(done.err.find(row.named), std::string::npos)
        << what << " -> " << done.err;
    EXPECT_EQ(Tree(dir.path()), before) << what;
  }
}

// A GIF or a y4m stream is no text for a terminal: with standard output on
// one, "-" is refused.
TEST(CommandLine, NoPicturesOnATerminal) {
  for (const char* option : {"--gif", "--y4m"}) {
    child::Command command = CaptureCommand({option, "-", "--key-at", "100"});
    command.stdoutOnTerminal = true;
    const child::Ended done = RunCapture(command);
    EXPECT_EQ(done.exitCode, 64) << option;
    EXPECT_EQ(done.out, "") << option;
    EXPECT_TRUE(done.err.starts_with(std::string("morv-intro-capture: ") +
                                     option +
                                     ": standard output is a terminal"))
        << done.err;
  }
}

// The tool says so when an option given twice loses a value, and goes on.
TEST(CommandLine, AnOptionGivenTwiceIsSaid) {
  const child::Ended done =
      Capture({"--cpu", "286", "--cpu", "386", "--key-at", "300"});
  EXPECT_EQ(done.exitCode, 0);
  EXPECT_EQ(done.err,
            "morv-intro-capture: --cpu: given more than once; the last value, "
            "\"386\", counts\n");
  EXPECT_EQ(done.out, Capture({"--key-at", "300"}).out);
}

// --report-keys adds its line to standard error and changes nothing else:
// the key that ended the scroller is the one keystroke left unread, and a
// run stopped by the limit before its key arrives leaves none.
TEST(CommandLine, ReportKeysSaysWhatIsLeftOnStandardError) {
  const child::Ended plain = Capture({"--key-at", "300"});
  const child::Ended told = Capture({"--key-at", "300", "--report-keys"});
  EXPECT_EQ(told.exitCode, 0);
  EXPECT_EQ(told.out, plain.out);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(told.err, "morv-intro-capture: keystrokes waiting: 1\n");
  const child::Ended stopped =
      Capture({"--key-at", "300", "--max-retraces", "200", "--report-keys"});
  EXPECT_EQ(stopped.exitCode, 3);
  EXPECT_TRUE(
      stopped.err.ends_with("\nmorv-intro-capture: keystrokes waiting: 0\n"))
      << stopped.err;
}

}  // namespace
