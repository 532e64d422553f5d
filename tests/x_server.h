// An X server of a test's own (Xvfb, on a display number it picks itself),
// and xdotool on it, for the tests of the window and of DOSBox.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/child_process.h"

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

 private:
  std::unique_ptr<child::Process> server_;
  std::string display_;
};

// Runs xdotool with `args` on `display` to its end (at most 5 s).
child::Ended Xdotool(const std::string& display,
                     const std::vector<std::string>& args);
