/*
 * Runs weston nested on an X server of its own and counts it as started once its socket file
 * appears. The constructor goes from display to runtime folder, config and process, and a failed
 * step leaves started_ false. The destructor's body stops weston before x_ is destroyed, so the
 * display outlives its client.
 */
#include "tests/support/displays/wayland_compositor.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/processes/eventually.h"

WestonCompositor::WestonCompositor(const std::string& dir)
    : x_(dir), runtime_(dir + "/runtime") {
  if (x_.display().empty()) return;
  // An existing folder fails here too, so each compositor needs a `dir` without a runtime folder
  // in it.
  if (mkdir(runtime_.c_str(), 0700) != 0) return;
  // A desktop of one colour that no picture of the intro has, with no
  // panel (its clock would change a screenshot), never locked or idle.
  const std::string config = dir + "/weston.ini";
  std::ofstream(config) << "[core]\nidle-time=0\n"
                           "[shell]\nbackground-image="
                        << dir
                        << "/none.png\nbackground-color=0xff204060\n"
                           "panel-position=none\nlocking=false\n";
  child::Command command;
  command.argv = {"weston",
                  "--config=" + config,
                  "--backend=x11-backend.so",
                  "--socket=" + socket_,
                  "--width=1024",
                  "--height=768",
                  "--idle-time=0"};
  command.environment = {{"DISPLAY", x_.display()},
                         {"XDG_RUNTIME_DIR", runtime_},
                         {"WAYLAND_DISPLAY", std::nullopt}};
  command.stdoutPath = dir + "/weston.out";
  command.stderrPath = dir + "/weston.err";
  weston_ = std::make_unique<child::Process>(command);
  const std::string path = runtime_ + "/" + socket_;
  // Without a positive pid the wait for the socket is skipped.
  started_ = weston_->pid() > 0 &&
             Eventually([&] { return std::filesystem::exists(path); },
                        std::chrono::seconds(10));
}

WestonCompositor::~WestonCompositor() {
  Stop();
}

bool WestonCompositor::Stop() {
  if (!weston_) return false;
  const bool ended = weston_->Stop(std::chrono::seconds(3));
  // Once this is empty, a later Stop, the destructor's included, returns false and does nothing.
  weston_.reset();
  return ended;
}
