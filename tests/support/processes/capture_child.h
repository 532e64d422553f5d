// morv-intro-capture run as a child process, as the end-to-end tests use it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

// The intro's refusals and question on standard output: no colour VGA, a
// heap too small, a processor below an 80386.
inline const std::string ColorFail = "ERROR:Color VGA ???\r\n";
inline const std::string NoMemory = "Out of memory...\r\n";
inline const std::string Question = "Sorry 386 only! Continue (Y/N)\r\n";

// The name of retrace `retrace`'s picture in the --out folder with --png.
inline std::string PngName(uint64_t retrace) {
  char name[32];
  std::snprintf(name, sizeof name, "retrace-%06llu.png",
                static_cast<unsigned long long>(retrace));
  return name;
}

// A y4m stream: its header, then a frame of this many bytes ("FRAME\n" and
// the three planes) for each retrace.
inline constexpr std::string_view Y4mHeader =
    "YUV4MPEG2 W320 H200 F25175000:359200 Ip A5:6 C420jpeg\n";
inline constexpr size_t Y4mFrameBytes = 6 + 320 * 200 * 3 / 2;

// The retrace clock the recordings keep: retrace k begins k x FrameDots dot
// clocks of DotClockHz after retrace 0 and ends RetraceDots later, when the
// display samples its picture.
inline constexpr uint64_t DotClockHz = 25175000;
inline constexpr uint64_t FrameDots = 359200;
inline constexpr uint64_t RetraceDots = 1600;

// The command that runs the built morv-intro-capture with `args`.
inline child::Command CaptureCommand(const std::vector<std::string>& args) {
  child::Command command;
  command.argv = {CAPTURE_PATH};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  return command;
}

// Runs a command of morv-intro-capture's to its end; one that had to be killed
// fails the test.
inline child::Ended RunCapture(const child::Command& command) {
  child::Ended ended = child::Run(command);
  EXPECT_FALSE(ended.timedOut) << "morv-intro-capture did not end";
  return ended;
}

// Runs morv-intro-capture with `args`, feeding `input` on standard input and,
// when `stdoutFile` is given, sending standard output there.
inline child::Ended Capture(const std::vector<std::string>& args,
                            const std::string& input = "",
                            const std::string& stdoutFile = "") {
  child::Command command = CaptureCommand(args);
  command.input = input;
  command.stdoutPath = stdoutFile;
  return RunCapture(command);
}

// The mark that stands for a run's folder at the start of an argument:
// "@/o" names the folder's o.
inline constexpr char FolderMark = '@';

// `args` with the FolderMark that starts any of them replaced by `folder`.
inline std::vector<std::string> ExpandFolderMark(
    const std::vector<std::string>& args, const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    out.push_back(!arg.empty() && arg[0] == FolderMark ? folder + arg.substr(1)
                                                       : arg);
  }
  return out;
}

// Runs morv-intro-capture in `dir` with `args`, FolderMark standing for `dir`,
// and the settings of `command` (a file size limit, standard output, a
// callback while it runs), for at most two minutes.
inline child::Ended RunIn(const ScratchDir& dir,
                          const std::vector<std::string>& args,
                          child::Command command = {}) {
  command.argv = CaptureCommand(ExpandFolderMark(args, dir.path())).argv;
  command.workDir = dir.path();
  command.limit = std::chrono::seconds(120);
  return RunCapture(command);
}

// Standard error holds exactly one line of the tool's own.
inline ::testing::AssertionResult OneLine(const std::string& err) {
  if (!err.starts_with("morv-intro-capture: ") ||
      err.find('\n') != err.size() - 1)
    return ::testing::AssertionFailure() << "not one line: " << err;
  return ::testing::AssertionSuccess();
}

// Whether ffmpeg and ffprobe, which the y4m tests read the streams with,
// are installed, and what a test that needs them says when they are not.
inline bool HaveFfmpeg() {
  return !child::FindProgram("ffmpeg").empty() &&
         !child::FindProgram("ffprobe").empty();
}
inline constexpr const char* FfmpegMissing =
    "ffmpeg and ffprobe are needed; tools/install-deps.sh installs them";

// ffprobe's report on the first video stream of the file `path`, its frames
// counted: the stream's `entries` (ffprobe's -show_entries stream=...),
// printed in `format` (its -of).
inline child::Ended ProbeVideo(const std::string& path,
                               const std::string& entries,
                               const std::string& format) {
  child::Command command;
  command.argv = {"ffprobe",
                  "-v",
                  "error",
                  "-count_frames",
                  "-select_streams",
                  "v:0",
                  "-show_entries",
                  "stream=" + entries,
                  "-of",
                  format,
                  path};
  return child::Run(command);
}

// What ffprobe prints of the entries
// color_range,color_space,color_transfer,color_primaries (in its own order)
// for a video tagged as the y4m stream's pictures are: BT.601 in studio
// range.
inline constexpr const char* ColourTagEntries =
    "color_range,color_space,color_transfer,color_primaries";
inline constexpr const char* Bt601StudioTags =
    "color_range=tv\ncolor_space=smpte170m\ncolor_transfer=smpte170m\n"
    "color_primaries=smpte170m\n";

// The lines of the frames.tsv of a run on the virtual clock, which must be
// whole.
inline std::vector<FrameRow> ReadRows(const std::string& path) {
  const FramesTable table = ReadFrames(path);
  EXPECT_TRUE(table.ok) << path;
  EXPECT_FALSE(table.realtime) << path;
  return table.rows;
}
