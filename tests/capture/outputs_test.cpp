// Where the files of a morv-intro-capture run go, through the real process:
// standard output by any of its names, files replaced with their
// permissions, symbolic links to what does not exist yet, and two files of
// two file systems that have the same inode number.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/formats/gif_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// The intro's text and the y4m stream of `--key-at 300`, the stream written
// to a file of its own; both checked for their shape.
struct Reference {
  std::string text;
  std::string y4m;
};

Reference ReferenceRun() {
  ScratchDir dir;
  const child::Ended done = Capture({"--key-at", "300", "--y4m", dir / "r"});
  EXPECT_EQ(done.exitCode, 0);
  Reference reference{done.out, ReadFile(dir / "r")};
  EXPECT_TRUE(reference.text.ends_with("\r\n"));
  EXPECT_TRUE(reference.y4m.starts_with(Y4mHeader));
  EXPECT_EQ((reference.y4m.size() - Y4mHeader.size()) % Y4mFrameBytes, 0u);
  return reference;
}

// The permission bits of a file.
fs::perms Mode(const std::string& path) {
  return fs::status(path).permissions();
}

// ---------------------------------------------------------- standard output

// Standard output by any of its names is "-": the recording goes through
// descriptor 1 (into the file it was sent to, or the pipe) and the
// intro's text to standard error, none of it lost or put in the middle.
TEST(StandardOutput, ByAnyNameIsTakenAsMinus) {
  const Reference reference = ReferenceRun();
  for (const bool toFile : {true, false}) {
    std::vector<std::string> names = {"/dev/stdout", "/dev/fd/1",
                                      "/proc/self/fd/1"};
    if (toFile) names.insert(names.end(), {"@/out", "@/link"});
    for (const std::string& name : names) {
      const std::string what = name + (toFile ? " into a file" : " a pipe");
      ScratchDir dir;
      fs::create_symlink("out", dir / "link");
      child::Command command;
      if (toFile) command.stdoutPath = dir / "out";
      const child::Ended done =
          RunIn(dir, {"--key-at", "300", "--y4m", name}, command);
      EXPECT_EQ(done.exitCode, 0) << what << ": " << done.err;
      EXPECT_EQ(done.err, reference.text) << what;
      const std::string stream = toFile ? ReadFile(dir / "out") : done.out;
      EXPECT_EQ(stream.size(), reference.y4m.size()) << what;
      EXPECT_TRUE(stream == reference.y4m) << what;
      EXPECT_TRUE(fs::is_symlink(dir / "link")) << what;
    }
  }
}

// With standard output sent to a file, that file by its name is standard
// output too: two recordings cannot both take it, and --out's files
// (written under their own names) cannot be it. Refused with one line and
// exit code 64, the file left as the shell made it (empty).
TEST(StandardOutput, TakenByOneRecordingAtMost) {
  struct Case {
    std::vector<std::string> args;
    std::string stdoutName;  // in the folder
    std::string named;
  };
  const std::vector<Case> cases = {
      {{"--gif", "-", "--y4m", "@/out"},
       "out",
       "--y4m: the same file as --gif: standard output"},
      {{"--gif", "@/od/../out", "--y4m", "/dev/stdout"},
       "out",
       "--y4m: the same file as --gif: standard output"},
      {{"--out", "@/od"}, "od/frames.tsv", "--out: "},
      {{"--out", "@/od", "--png", "2-4"}, "od/retrace-000003.png", "--png: "},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.args);
    ScratchDir dir;
    fs::create_directories(dir / "od");
    child::Command command;
    command.stdoutPath = dir / c.stdoutName;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--key-at", "300"});
    const child::Ended done = RunIn(dir, args, command);
    EXPECT_EQ(done.exitCode, 64) << what;
    EXPECT_TRUE(OneLine(done.err)) << what;
    EXPECT_NE(done.err.find(c.named), std::string::npos) << done.err;
    EXPECT_NE(done.err.find("standard output"), std::string::npos) << done.err;
    EXPECT_EQ(fs::file_size(dir / c.stdoutName), 0u) << what;
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()),
                            fs::recursive_directory_iterator{}),
              2)
        << what << ": only od/ and the file";
  }
}

// ------------------------------------------------------------ files replaced

// A file that a run replaces keeps its permissions, narrower or wider than
// the umask gives a new file, whichever recording writes it, also through
// a symbolic link (which stays a link); a new file gets 0666 less the
// umask. The setgid and sticky bits stay too (setuid: a file of our own
// with the group of our own, which needs no privilege).
TEST(ReplacedFiles, KeepTheirPermissions) {
  umask(022);
  for (const fs::perms mode :
       {fs::perms(0600), fs::perms(0666), fs::perms(0640), fs::perms(02750),
        fs::perms(01644), fs::perms(04700)}) {
    ScratchDir dir;
    fs::create_directories(dir / "o");
    const std::vector<std::string> old = {"y.y4m", "o/frames.tsv",
                                          "o/retrace-000005.png", "g.gif"};
    for (const std::string& name : old) {
      std::ofstream(dir / name) << "old";
      fs::permissions(dir / name, mode);
    }
    fs::create_symlink("g.gif", dir / "link.gif");
    const child::Ended done =
        RunIn(dir, {"--key-at", "300", "--out", "@/o", "--png", "5-6", "--gif",
                    "@/link.gif", "--y4m", "@/y.y4m"});
    ASSERT_EQ(done.exitCode, 0) << done.err;
    for (const std::string& name : old) {
      EXPECT_NE(ReadFile(dir / name), "old") << name;
      EXPECT_EQ(Mode(dir / name), mode)
          << name << " " << std::oct << static_cast<int>(mode);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.gif"));
    EXPECT_EQ(Mode(dir / "o/retrace-000006.png"), fs::perms(0644));
  }
}

// ------------------------------------------------------------- long names

// Every name the file system takes can be written, the longest (255 bytes)
// included, though its temporary name would be longer: a GIF, a y4m stream,
// a folder for --out, each whole and under its name, nothing else left; a
// file replaced so too. One byte more is refused before anything is
// written.
TEST(LongNames, TheLongestTheFileSystemTakes) {
  ScratchDir dir;
  const std::string longest(255, 'n');
  const std::string gif = longest.substr(0, 251) + ".gif";
  const std::string y4m = longest.substr(0, 251) + ".y4m";
  std::ofstream(dir / gif) << "old";
  const child::Ended done =
      RunIn(dir, {"--key-at", "300", "--out", "@/" + longest, "--png", "5",
                  "--gif", "@/" + gif, "--y4m", "@/" + y4m});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{longest, gif, y4m}));
  EXPECT_EQ(Names(dir / longest),
            (std::set<std::string>{"frames.tsv", "retrace-000005.png"}));
  EXPECT_TRUE(PlayGif(dir / gif).ok);
  EXPECT_TRUE(ReadFile(dir / y4m).starts_with(Y4mHeader));

  // In UTF-8, "ö" twice a byte: its temporary name is cut between
  // characters.
  std::string umlauts;
  while (umlauts.size() < 250) umlauts += "\xc3\xb6";
  const child::Ended utf8 =
      RunIn(dir, {"--key-at", "300", "--gif", "@/" + umlauts + ".gif"});
  EXPECT_EQ(utf8.exitCode, 0) << utf8.err;
  EXPECT_TRUE(PlayGif(dir / (umlauts + ".gif")).ok);
  fs::remove(dir / (umlauts + ".gif"));

  const child::Ended tooLong =
      RunIn(dir, {"--key-at", "300", "--gif", "@/" + longest + "n"});
  EXPECT_EQ(tooLong.exitCode, 64);
  EXPECT_TRUE(OneLine(tooLong.err)) << tooLong.err;
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{longest, gif, y4m}));
}

// ------------------------------------------------------------ symbolic links

// A symbolic link to what does not exist yet is followed as the system
// follows it for a new file: --out and --dump-resources make the folder it
// names (with its parents, as for a missing one), --gif the file; the
// link stays, and
// the file through it is the same file as by its own name. A link into a
// folder that does not exist is refused as that folder's path would be.
TEST(SymbolicLinks, ToWhatDoesNotExistYet) {
  ScratchDir dir;
  fs::create_symlink("newdir", dir / "L");
  fs::create_symlink(dir / "deep/er", dir / "D");
  fs::create_symlink("new.gif", dir / "G");
  fs::create_symlink("nodir/x.gif", dir / "N");

  const child::Ended made = RunIn(dir, {"--key-at", "300", "--out", "@/L"});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_GT(ReadRows(dir / "newdir/frames.tsv").size(), 100u);
  EXPECT_TRUE(fs::is_symlink(dir / "L"));
  fs::create_symlink("res", dir / "R");
  const child::Ended dumped = RunIn(dir, {"--dump-resources", "@/R"});
  EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_EQ(fs::file_size(dir / "res/BuiltInPalette.pal"), 768u);

  const child::Ended deep =
      RunIn(dir, {"--key-at", "300", "--out", "@/D/run", "--gif", "@/G"});
  EXPECT_EQ(deep.exitCode, 0) << deep.err;
  EXPECT_GT(ReadRows(dir / "deep/er/run/frames.tsv").size(), 100u);
  EXPECT_TRUE(PlayGif(dir / "new.gif").ok);
  EXPECT_TRUE(fs::is_symlink(dir / "G"));

  fs::remove(dir / "new.gif");
  const child::Ended same =
      RunIn(dir, {"--key-at", "300", "--gif", "@/G", "--y4m", "@/new.gif"});
  EXPECT_EQ(same.exitCode, 64);
  EXPECT_TRUE(OneLine(same.err));
  EXPECT_NE(same.err.find("--y4m: the same file as --gif"), std::string::npos)
      << same.err;

  const child::Ended nowhere = RunIn(dir, {"--key-at", "300", "--gif", "@/N"});
  EXPECT_EQ(nowhere.exitCode, 64);
  EXPECT_TRUE(OneLine(nowhere.err));
  EXPECT_NE(nowhere.err.find("--gif: cannot write"), std::string::npos)
      << nowhere.err;
  EXPECT_TRUE(fs::is_symlink(dir / "N"));
  EXPECT_FALSE(fs::exists(dir / "new.gif"));
}

// ------------------------------------------------------ two file systems

// Two files of two file systems with the same inode number are two files:
// neither the same output twice nor standard output. Two fresh tmpfs
// mounts, in a mount namespace of the child's own, number their files
// alike; each file is made in both in the same order, and standard output
// is sent to one of them. Skipped where no namespace or mount can be had
// (it needs root), or where the numbers differ.
TEST(FileSystems, TheSameInodeNumberOnTwoIsTwoFiles) {
  child::Command probe;
  probe.argv = {"unshare", "--mount", "true"};
  if (!child::Run(probe).Succeeded())
    GTEST_SKIP() << "no mount namespace here (it needs root)";
  const Reference reference = ReferenceRun();
  const std::string script =
      "a=$1 b=$2 copy=$3; shift 3\n"
      "mount -t tmpfs tmpfs \"$a\" && mount -t tmpfs tmpfs \"$b\" || exit 77\n"
      "for f in out frames.tsv x.gif; do\n"
      "  : >\"$a/$f\"; : >\"$b/$f\"\n"
      "  [ \"$(stat -c %i \"$a/$f\")\" = \"$(stat -c %i \"$b/$f\")\" ] || "
      "exit 78\n"
      "done\n"
      "\"$@\" >\"$a/out\"; code=$?\n"
      "cp -a \"$a/.\" \"$copy/a/\"; cp -a \"$b/.\" \"$copy/b/\"; exit $code\n";
  const std::vector<std::vector<std::string>> runs = {
      {"--out", "@a", "--gif", "@b/frames.tsv", "--y4m", "@b/out"},
      {"--gif", "@a/x.gif", "--y4m", "@b/x.gif"},
  };
  for (const std::vector<std::string>& args : runs) {
    const std::string what = ::testing::PrintToString(args);
    ScratchDir dir;
    for (const char* sub : {"a", "b", "copy/a", "copy/b"})
      fs::create_directories(dir / sub);
    child::Command command;
    command.argv = {"unshare",    "--mount",    "sh",       "-c",
                    script,       "sh",         dir / "a",  dir / "b",
                    dir / "copy", CAPTURE_PATH, "--key-at", "300"};
    for (const std::string& arg : ExpandFolderMark(args, dir / ""))
      command.argv.push_back(arg);
    command.limit = std::chrono::seconds(120);
    const child::Ended done = child::Run(command);
    EXPECT_FALSE(done.timedOut);
    if (done.exitCode == 77)
      GTEST_SKIP() << "no tmpfs mount (it needs root): " << done.err;
    if (done.exitCode == 78)
      GTEST_SKIP() << "tmpfs numbers its files apart (this system cannot)";
    EXPECT_EQ(done.exitCode, 0) << what << ": " << done.err;
    EXPECT_EQ(done.err, "") << what;
    EXPECT_EQ(ReadFile(dir / "copy/a/out"), reference.text) << what;
    if (args[0] == "--out") {
      EXPECT_GT(ReadRows(dir / "copy/a/frames.tsv").size(), 100u);
      EXPECT_TRUE(PlayGif(dir / "copy/b/frames.tsv").ok);
      EXPECT_TRUE(ReadFile(dir / "copy/b/out") == reference.y4m);
    } else {
      EXPECT_TRUE(PlayGif(dir / "copy/a/x.gif").ok);
      EXPECT_TRUE(ReadFile(dir / "copy/b/x.gif") == reference.y4m);
    }
  }
}

}  // namespace
