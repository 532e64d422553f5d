// Files that the recordings write: checked before the run, so that a path
// that cannot be written is refused before anything happens, and opened.
#pragma once

#include <cstdio>
#include <string>

namespace capture {

// Whether `path` could be created or overwritten as a file, found out
// without creating or changing anything: an existing file must be writable
// and not a directory; a new one needs a writable directory to go into.
// Returns false with a message in `error` otherwise.
bool CheckWritable(const std::string& path, std::string& error);

// Opens `path` to be written from its start; null with a message in `error`
// when that fails.
std::FILE* CreateFile(const std::string& path, std::string& error);

}  // namespace capture
