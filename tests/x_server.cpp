/*
 * Xvfb reports the display number it picked through a pipe, the constructor turns that into a
 * display name, and Xdotool reaches the server through DISPLAY.
 */
#include "tests/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

XServer::XServer(const std::string& dir) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  child::Command command;
  command.argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                  "-screen",   "0",          "1280x1024x24",
                  "-nolisten", "tcp",        "-noreset"};
  command.stdoutPath = dir + "/xvfb.out";
  command.stderrPath = dir + "/xvfb.err";
  // Xvfb gets this descriptor by number in its arguments, so it must stay open under that number.
  command.keepFd = fds[1];
  server_ = std::make_unique<child::Process>(command);
  // With this copy closed, a dying Xvfb ends the pipe, and read returns 0 instead of poll waiting
  // out its limit.
  close(fds[1]);
  pollfd ready = {fds[0], POLLIN, 0};
  std::string number;
  while (poll(&ready, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  // Reading "99" and a newline gives ":99".
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  // Null when pipe2 failed.
  if (server_) server_->Stop(std::chrono::seconds(3));
}

child::Ended Xdotool(const std::string& display,
                     const std::vector<std::string>& args) {
  child::Command command;
  command.argv = {"xdotool"};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.environment = {{"DISPLAY", display}};
  command.limit = std::chrono::seconds(5);
  return child::Run(command);
}
