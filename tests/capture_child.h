// intro-capture run as a child process, as the end-to-end tests use it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/launch.h"

// Runs the built intro-capture with `args`, feeding `input` on standard
// input and, when `stdoutFile` is given, sending standard output there.
inline capture::Finished Capture(const std::vector<std::string>& args,
                                 const std::string& input = "",
                                 const std::string& stdoutFile = "") {
  capture::Launch launch;
  launch.program = CAPTURE_PATH;
  launch.args = args;
  launch.input = input;
  launch.stdoutFile = stdoutFile;
  capture::Finished done = capture::RunChild(launch);
  EXPECT_FALSE(done.killed) << "intro-capture hung";
  return done;
}
