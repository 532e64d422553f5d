// The documentation's examples of morv-intro-capture, run as a user runs
// them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// Every example of the README's recordings and of docs/capture.md ends, as
// a user runs it: the lines of their code blocks that start with
// build/morv-intro-capture, in a fresh folder where build/ holds the tool, each
// run twice with the same exit code (a second run finds the files of the
// first); a video that ffmpeg makes is tagged BT.601 in studio range.
TEST(RunsThatEnd, EveryReadmeExample) {
  std::vector<std::string> examples;
  for (const char* doc : {"/README.md", "/docs/capture.md"}) {
    std::istringstream lines(ReadFile(std::string(SOURCE_DIR) + doc));
    std::string line;
    bool inCode = false;
    while (std::getline(lines, line)) {
      if (line.starts_with("```")) inCode = !inCode;
      if (inCode && line.starts_with("build/morv-intro-capture")) {
        examples.push_back(line.substr(0, line.find("  #")));
      }
    }
  }
  ASSERT_GE(examples.size(), 10u);
  ScratchDir dir;
  fs::create_directory(dir / "build");
  fs::create_symlink(CAPTURE_PATH, dir / "build/morv-intro-capture");
  for (const std::string& example : examples) {
    int first = -1;
    for (int run = 0; run < 2; ++run) {
      child::Command command;
      command.argv = {"/bin/sh", "-c", example + " >/dev/null 2>&1"};
      command.workDir = dir.path();
      command.limit = std::chrono::seconds(120);
      const child::Ended done = child::Run(command);
      EXPECT_FALSE(done.timedOut) << example;
      EXPECT_GE(done.exitCode, 0) << example;
      EXPECT_LE(done.exitCode, 3) << example;
      if (run == 0) first = done.exitCode;
      EXPECT_EQ(done.exitCode, first) << "run again: " << example;
      // A video is tagged as the stream's pictures are made.
      if (run == 0 && example.find("| ffmpeg ") != std::string::npos) {
        const std::string video = dir / example.substr(example.rfind(' ') + 1);
        const child::Ended probed =
            ProbeVideo(video, ColourTagEntries, "default=noprint_wrappers=1");
        EXPECT_EQ(probed.out, Bt601StudioTags) << example << probed.err;
      }
    }
  }
}

}  // namespace
