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

// A command line and what the tool's message about it must name.
struct BadCase {
  std::vector<std::string> args;
  std::string named;
};

// `args` with a leading "@" of any argument standing for `dir`.
inline std::vector<std::string> InDir(const std::vector<std::string>& args,
                                      const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    out.push_back(arg.starts_with("@") ? dir + arg.substr(1) : arg);
  }
  return out;
}

// A refused command line: exit code 64, nothing on standard output, and one
// line of the tool's own on standard error that names `named`.
inline void ExpectRefused(const capture::Finished& done,
                          const std::string& named, const std::string& what) {
  EXPECT_EQ(done.exitCode, 64) << what;
  EXPECT_EQ(done.out, "") << what;
  EXPECT_TRUE(done.err.starts_with("intro-capture: ")) << done.err;
  EXPECT_EQ(done.err.find('\n'), done.err.size() - 1) << done.err;
  EXPECT_NE(done.err.find(named), std::string::npos)
      << what << "-> " << done.err;
}
