// Writing all of a buffer to a file descriptor: the one loop over write()
// that the programs use for their output, their terminal and their files.
#pragma once

#include <cstddef>

namespace files {

// Writes all `count` bytes to file descriptor `fd`, going on after
// interruptions and short writes; false with errno set when a write fails
// (a write of nothing counts as EIO). Only write() is called, so it may be
// called from a signal handler.
bool WriteAll(int fd, const void* bytes, size_t count);

// From now on, a write or open that a signal interrupts asks `giveUp`
// whether to go on: when it answers true, it fails with EINTR instead of
// trying again. Null (the default) always goes on. The capture tool gives
// up on what still blocks a moment after it was told to stop.
void GiveUpInterruptedWhen(bool (*giveUp)());

// Whether an interrupted write or open is to fail now (see above).
bool GivingUp();

}  // namespace files
