// What a capture run does with the machine's output: the intro's standard
// output bytes go unchanged to the tool's standard output, and the display's
// events go to every attached writer (frames.tsv, the PNGs, the GIF, the
// y4m stream and the progress line).
#pragma once

#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/pc/machine.h"

namespace capture {

class Recorder : public pc::Observer {
 public:
  // `sink` receives PlanarMode and Retrace; it is not owned.
  void Attach(pc::Observer& sink) { sinks_.push_back(&sink); }

  // Sends the intro's output to file descriptor `fd` instead of standard
  // output (standard error while standard output carries a video stream),
  // calling `before` ahead of each write.
  void SendOutputTo(int fd, std::function<void()> before) {
    outputFd_ = fd;
    beforeOutput_ = std::move(before);
  }

  // Writes the bytes to the output's file descriptor (1 unless sent
  // elsewhere) at once, unbuffered, so nothing is left behind when the
  // process ends.
  void Output(const char* bytes, size_t count) override;
  void PlanarMode(bool active) override;
  void Retrace(const pc::RetraceSample& sample) override;

 private:
  std::vector<pc::Observer*> sinks_;
  int outputFd_ = STDOUT_FILENO;
  std::function<void()> beforeOutput_;
};

}  // namespace capture
