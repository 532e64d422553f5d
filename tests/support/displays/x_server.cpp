/*
 * Starts Xvfb on a display number that the server picks itself and reports through a pipe, so no
 * number is fixed here. The helpers below look for missing programs and run xdotool against a
 * given display.
 */
#include "tests/support/displays/x_server.h"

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
  command.keepFd = fds[1];
  server_ = std::make_unique<child::Process>(command);
  // With this process's write end closed, an Xvfb that exits early gives end of file at once; left
  // open, it would cost the full poll timeout.
  close(fds[1]);
  pollfd ready = {fds[0], POLLIN, 0};
  std::string number;
  // The 10 s limit is for each byte, not the whole number. "12" and a newline give ":12"; no
  // digits leave display_ empty.
  while (poll(&ready, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (server_) server_->Stop(std::chrono::seconds(3));
}

std::string NotInstalled(const std::vector<std::string>& programs,
                         const std::string& packages) {
  for (const std::string& program : programs) {
    if (child::FindProgram(program).empty()) {
      return program + " is not installed (Debian packages: " + packages + ")";
    }
  }
  return "";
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

std::string XdotoolLine(const std::string& display,
                        const std::vector<std::string>& args) {
  const child::Ended ended = Xdotool(display, args);
  if (!ended.Succeeded()) return "";
  // Output without a newline is taken whole, since find then gives npos.
  std::string line = ended.out.substr(0, ended.out.find('\n'));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
