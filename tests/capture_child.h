// intro-capture run as a child process, as the end-to-end tests use it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/child_process.h"

// The command that runs the built intro-capture with `args`.
inline child::Command CaptureCommand(const std::vector<std::string>& args) {
  child::Command command;
  command.argv = {CAPTURE_PATH};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  return command;
}

// Runs a command of intro-capture's to its end; one that had to be killed
// fails the test.
inline child::Ended RunCapture(const child::Command& command) {
  child::Ended ended = child::Run(command);
  EXPECT_FALSE(ended.timedOut) << "intro-capture did not end";
  return ended;
}

// Runs intro-capture with `args`, feeding `input` on standard input and,
// when `stdoutFile` is given, sending standard output there.
inline child::Ended Capture(const std::vector<std::string>& args,
                            const std::string& input = "",
                            const std::string& stdoutFile = "") {
  child::Command command = CaptureCommand(args);
  command.input = input;
  command.stdoutPath = stdoutFile;
  return RunCapture(command);
}
