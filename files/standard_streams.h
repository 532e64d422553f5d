// Standard output and error that a process was started without (closed, as
// a shell's `>&-` leaves them), kept closed in effect: their numbers are the
// lowest free ones, which the next file opened would take, so that the
// program's output would land in that file (a terminal, a socket, a
// recording) as if it were standard output.
#pragma once

#include <string>

namespace files {

// Puts /dev/null, opened for reading only, on each of descriptors 1 and 2
// that is closed: nothing else can take the number, and a write to it fails
// with EBADF as one to the closed descriptor would.
void HoldClosedOutputs();

// The words every program gives when its standard output cannot be
// written: "writing standard output failed: " and the reason for errno
// value `error`.
std::string StandardOutputFailed(int error);

}  // namespace files
