/*
 * Judges whether a path can take a file, and opens one for binary writing. The check asks stat
 * first: what exists is tested itself, while a missing name passes the question on to its parent
 * folder. The two functions share no state.
 */
#include "capture/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace capture {

bool CheckWritable(const std::string& path, std::string& error) {
  const std::string quoted = "\"" + path + "\"";
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = "cannot write " + quoted + ": it is a directory";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      error = "cannot write " + quoted + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    error = "cannot write " + quoted + ": " + std::strerror(errno);
    return false;
  }
  // A bare name such as a.gif has no parent part, so the current directory stands in for it.
  std::string parent = std::filesystem::path(path).parent_path().string();
  if (parent.empty()) parent = ".";
  if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "cannot write " + quoted + ": no directory \"" + parent + "\"";
    return false;
  }
  // A new entry needs both write and search permission on the folder.
  if (access(parent.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write " + quoted + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::FILE* CreateFile(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
  return file;
}

}  // namespace capture
