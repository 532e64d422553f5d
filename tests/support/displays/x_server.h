// An X server of a test's own (Xvfb, on a display number it picks itself),
// and xdotool on it, for the tests of the window and of DOSBox.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

class XServer {
 public:
  // Starts Xvfb with one 1280 x 1024 screen, its output into xvfb.out and
  // xvfb.err in `dir`, and waits (at most 10 s) for it to name its display.
  explicit XServer(const std::string& dir);
  // Stops it by its process id: SIGTERM, and SIGKILL after 3 s.
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N", or empty when it did not start.
  const std::string& display() const { return display_; }
  // Sends it `signal` (to stop and continue it) while it is still the
  // Process's; whether it was sent.
  bool Signal(int signal) { return server_ && server_->Signal(signal); }

 private:
  std::unique_ptr<child::Process> server_;
  std::string display_;
};

// Why a test that needs `programs` cannot run here, for GTEST_SKIP: the
// first that is not installed and the Debian `packages` that have them; ""
// when all are.
std::string NotInstalled(const std::vector<std::string>& programs,
                         const std::string& packages);

// A test with an X server of its own, and a scratch folder for its files.
class WithXServer : public ::testing::Test {
 protected:
  explicit WithXServer(const std::string& prefix = "intro-test")
      : dir_(prefix) {}
  // Skips the test when one of `programs` is not installed, naming the
  // Debian `packages` that have them; else starts the X server, and fails
  // the test when it does not start.
  void StartXServer(const std::vector<std::string>& programs,
                    const std::string& packages) {
    const std::string missing = NotInstalled(programs, packages);
    if (!missing.empty()) GTEST_SKIP() << missing;
    server_ = std::make_unique<XServer>(dir_.path());
    ASSERT_FALSE(server_->display().empty())
        << "Xvfb did not start: " << ReadFile(dir_ / "xvfb.err");
  }

  ScratchDir dir_;
  std::unique_ptr<XServer> server_;
};

// Runs xdotool with `args` on `display` to its end (at most 5 s).
child::Ended Xdotool(const std::string& display,
                     const std::vector<std::string>& args);

// The first line xdotool with `args` writes (a window's id), without its
// trailing blanks; empty when xdotool fails.
std::string XdotoolLine(const std::string& display,
                        const std::vector<std::string>& args);
