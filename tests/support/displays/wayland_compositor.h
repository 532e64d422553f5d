// A Wayland compositor of a test's own: Debian's weston, nested through its
// X11 backend on an X server of the test's own (Xvfb), so that it has a
// seat and passes on the keys and the pointer that xdotool makes there, and
// what it shows is in a screenshot of that X display. (Its headless backend
// has no seat.)
#pragma once

#include <memory>
#include <string>

#include "tests/support/displays/x_server.h"
#include "tests/support/processes/child_process.h"

class WestonCompositor {
 public:
  // Starts Xvfb and weston on it, its runtime folder (0700) and its output
  // (weston.out, weston.err) in `dir`, and waits (at most 10 s) for its
  // socket.
  explicit WestonCompositor(const std::string& dir);
  // Stops weston, then the X server, by their process ids.
  ~WestonCompositor();
  WestonCompositor(const WestonCompositor&) = delete;
  WestonCompositor& operator=(const WestonCompositor&) = delete;

  // Whether both run and the socket is there.
  bool started() const { return started_; }
  // The X display weston shows on, for screenshots and xdotool.
  const std::string& xDisplay() const { return x_.display(); }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for its clients.
  const std::string& runtimeDir() const { return runtime_; }
  const std::string& socket() const { return socket_; }
  // Ends the compositor under its clients (SIGTERM); whether it ended.
  bool Stop();
  // Sends weston `signal` (to end it otherwise) while it is still the
  // Process's; whether it was sent.
  bool Signal(int signal) { return weston_ && weston_->Signal(signal); }

 private:
  XServer x_;
  std::unique_ptr<child::Process> weston_;
  std::string runtime_;
  std::string socket_ = "wayland-intro-test";
  bool started_ = false;
};
