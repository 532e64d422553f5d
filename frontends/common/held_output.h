// The intro's output on its way to a file descriptor (standard output),
// held back on request: the terminal front end holds it while it shows the
// picture, so that the closing text does not land in the picture, and
// releases it once the terminal is back as it was.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <mutex>
#include <string>

namespace frontends {

class HeldOutput {
 public:
  // `fd`: where standard output goes (a test gives a pipe).
  explicit HeldOutput(int fd = STDOUT_FILENO) : fd_(fd) {}

  // Writes the bytes, or keeps them while held; any thread.
  void Write(const char* bytes, size_t count);
  // Holds the bytes back from now on (true), or writes those held and goes
  // on writing (false).
  void Hold(bool hold);
  // Why a write failed, the first time one did
  // (files::StandardOutputFailed); empty while every write has succeeded.
  std::string Error();

 private:
  void WriteOut(const char* bytes, size_t count);

  int fd_;
  std::mutex mutex_;
  bool hold_ = false;
  std::string held_;
  std::string error_;
};

}  // namespace frontends
