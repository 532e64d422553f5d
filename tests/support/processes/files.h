// Files for the tests: a whole file read into memory, a folder's names, and
// a scratch folder of a test's own.
#pragma once

#include <set>
#include <string>

// The whole content of a file, byte for byte; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The names in a folder, hidden ones (a temporary file) included.
std::set<std::string> Names(const std::string& dir);

// A fresh folder under the system's temporary folder, removed with
// everything in it when this goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "intro-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};
