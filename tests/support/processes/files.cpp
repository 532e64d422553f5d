/*
 * Standard streams and std::filesystem do the reading and listing, while a uniquely named
 * temporary folder lives exactly as long as its owning object.
 */
#include "tests/support/processes/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Skipped when no folder was made; the error code keeps a failed removal from throwing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::operator/(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}
