// The package's desktop entry as a desktop's menu runs it: its Exec line,
// with the programs unpacked from the package (dpkg-deb -x) standing where
// the package puts them, under an X server of the test's own, without a
// terminal. The intro's window must show, and a key end the run with exit
// code 0 and the closing text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/displays/x_server.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"
#include "tests/tools/release/unpacked_package.h"

namespace {

// The value of `key` in the [Desktop Entry] group of `entry`; empty when
// it has none.
std::string EntryValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  bool inGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
    } else if (inGroup && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "";
}

// An Exec line's words, its field codes (%f, %U, ...) left out: the entry
// is started from a menu, with no files.
std::vector<std::string> ExecWords(const std::string& exec) {
  std::istringstream in(exec);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    if (word.size() == 2 && word[0] == '%') continue;
    words.push_back(word);
  }
  return words;
}

class DesktopEntry : public WithXServer {
 protected:
  DesktopEntry() : WithXServer("intro-release") {}
  void SetUp() override {
    const std::string missing = NotInstalled({"dpkg-deb"}, "dpkg");
    if (!missing.empty()) GTEST_SKIP() << missing;
    root_ = dir_ / "root";
    ASSERT_TRUE(UnpackPackage(root_));
    StartXServer({"Xvfb", "xdotool"}, "xvfb, xdotool");
  }

  std::string root_;
};

TEST_F(DesktopEntry, ItsExecShowsTheWindowAndAKeyEndsIt) {
  const std::string entry =
      ReadFile(root_ + "/usr/share/applications/" + AppId + ".desktop");
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(EntryValue(entry, "Terminal"), "false");
  std::vector<std::string> argv = ExecWords(EntryValue(entry, "Exec"));
  ASSERT_FALSE(argv.empty()) << entry;
  // The program a menu finds on PATH is the package's, in /usr/bin.
  ASSERT_EQ(argv[0].find('/'), std::string::npos) << argv[0];
  argv[0] = root_ + "/usr/bin/" + argv[0];

  // What the intro writes after a key: the packaged morv-intro-capture's text
  // for a key at once.
  const child::Ended closing =
      RunTool({root_ + "/usr/bin/morv-intro-capture", "--key-at", "0"});
  ASSERT_EQ(closing.exitCode, 0);

  child::Command command;
  command.argv = argv;
  command.environment = {{"DISPLAY", server_->display()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt}};
  command.newSession = true;
  command.stdoutPath = dir_ / "intro.out";
  command.stderrPath = dir_ / "intro.err";
  child::Process intro(command);
  ASSERT_GT(intro.pid(), 0);

  std::string id;
  Eventually(
      [&] {
        id = XdotoolLine(server_->display(),
                         {"search", "--onlyvisible", "--name", "MORV"});
        return !id.empty();
      },
      std::chrono::seconds(10));
  ASSERT_FALSE(id.empty()) << "no window: " << ReadFile(dir_ / "intro.err");

  ASSERT_TRUE(Xdotool(server_->display(), {"key", "--window", id, "space"})
                  .Succeeded());
  // The rest of the zoom (2.2 s) and the fade (about 1 s), with room for a
  // loaded machine.
  ASSERT_TRUE(intro.Wait(std::chrono::seconds(15)))
      << "still running 15 seconds after the key";
  EXPECT_EQ(intro.ended().Status(), 0) << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), closing.out);
}

}  // namespace
