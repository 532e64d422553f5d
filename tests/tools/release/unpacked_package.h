// The release's Debian package as its tests take it: unpacked with
// dpkg-deb -x into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/processes/child_process.h"

// The AppStream id, which names the desktop entry and the icons.
inline const std::string AppId = "org.example.morv_intro";

// Runs `argv` to its end (at most a minute).
inline child::Ended RunTool(const std::vector<std::string>& argv) {
  child::Command command;
  command.argv = argv;
  command.limit = std::chrono::minutes(1);
  return child::Run(command);
}

// Unpacks RELEASE_DIR's package of this machine's architecture into
// `root`.
inline ::testing::AssertionResult UnpackPackage(const std::string& root) {
  const child::Ended arch = RunTool({"dpkg", "--print-architecture"});
  if (!arch.Succeeded())
    return ::testing::AssertionFailure() << "dpkg --print-architecture failed";
  const std::string deb = std::string(RELEASE_DIR) + "/morv-intro_" +
                          PROJECT_VERSION + "_" +
                          arch.out.substr(0, arch.out.find('\n')) + ".deb";
  if (!std::filesystem::is_regular_file(deb))
    return ::testing::AssertionFailure()
           << deb << " is missing (make test writes it before ctest)";
  const child::Ended unpacked = RunTool({"dpkg-deb", "-x", deb, root});
  if (!unpacked.Succeeded())
    return ::testing::AssertionFailure() << unpacked.err;
  return ::testing::AssertionSuccess();
}
