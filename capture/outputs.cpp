#include "capture/outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "capture/frames.h"
#include "capture/recordings/png.h"
#include "files/output_file.h"

namespace capture {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// The absolute path with ".", ".." and the symbolic links followed (see
// files::FollowLinks), and no trailing separator.
fs::path Normal(const std::string& path) {
  fs::path normal = files::FollowLinks(path);
  if (!normal.has_filename() && normal.has_parent_path())
    normal = normal.parent_path();
  return normal;
}

// Whether two files are one: the same inode of the same device.
bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` is `dir` or one of the directories it lies in.
bool Contains(const fs::path& path, const fs::path& dir) {
  const auto [end, unused] =
      std::mismatch(path.begin(), path.end(), dir.begin(), dir.end());
  return end == path.end();
}

// Whether two paths name the same file.
bool SameFile(const std::string& a, const std::string& b) {
  if (Normal(a) == Normal(b)) return true;
  struct stat infoA {
  }, infoB{};
  return stat(a.c_str(), &infoA) == 0 && stat(b.c_str(), &infoB) == 0 &&
         SameInode(infoA, infoB);
}

// Whether `name` is the file name of a --png picture of `range`
// (retrace-NNNNNN.png).
bool IsPngName(const std::string& name, const RetraceRange& range) {
  const std::string prefix = "retrace-", suffix = ".png";
  if (name.size() <= prefix.size() + suffix.size() ||
      !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 19 ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const uint64_t retrace = std::stoull(digits);
  return PngFileName(retrace) == name && retrace >= range.first &&
         retrace <= range.last;
}

// Whether the file `info` is one of the pictures --png writes into `dir`
// that exists there already.
bool IsPngThere(const struct stat& info, const std::string& dir,
                const RetraceRange& range) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    struct stat other {};
    if (IsPngName(entry.path().filename().string(), range) &&
        stat(entry.path().c_str(), &other) == 0 && SameInode(other, info))
      return true;
  }
  return false;
}

// Whether `path` is one of the pictures --png writes into `dir`: by its
// name, or as another name of one that exists there.
bool IsPngOfRange(const std::string& path, const std::string& dir,
                  const RetraceRange& range) {
  const fs::path normal = Normal(path);
  if (normal.parent_path() == Normal(dir) &&
      IsPngName(normal.filename().string(), range))
    return true;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_nlink >= 2 &&
         IsPngThere(info, dir, range);
}

// Whether `path` can be made or replaced as a file; `made` is the --out
// directory (empty for none), which the run creates with its parents.
bool CheckWritable(const std::string& path, const std::string& made,
                   std::string& error) {
  const std::string cannot = "cannot write " + Quoted(path) + ": ";
  if (!made.empty() && Contains(Normal(path), Normal(made))) {
    error = cannot + "--out makes it a directory";
    return false;
  }
  // Through a dangling symbolic link, the file is made where it points.
  std::string parent = Normal(path).parent_path().string();
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = cannot + "it is a directory";
      return false;
    }
    // A file is written beside the one it replaces, then renamed.
    if (access(path.c_str(), W_OK) != 0 ||
        (S_ISREG(info.st_mode) && access(parent.c_str(), W_OK | X_OK) != 0)) {
      error = cannot + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    error = cannot + std::strerror(errno);
    return false;
  }
  if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    if (!made.empty() && Contains(Normal(parent), Normal(made))) return true;
    error = cannot + "no directory " + Quoted(parent);
    return false;
  }
  if (access(parent.c_str(), W_OK | X_OK) != 0) {
    error = cannot + std::strerror(errno);
    return false;
  }
  return true;
}

// A file that a recording option names.
struct Named {
  const char* option;
  const std::string& path;
};

}  // namespace

bool IsStandardOutput(const std::string& path) {
  if (path == StandardOutputPath) return true;
  struct stat out {
  }, info{};
  return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &info) == 0 &&
         SameInode(out, info);
}

void NameStandardOutput(Invocation& inv) {
  for (std::string* path : {&inv.gifPath, &inv.y4mPath}) {
    if (!path->empty() && IsStandardOutput(*path)) *path = StandardOutputPath;
  }
}

bool CheckOutputs(const Invocation& inv, bool terminalOut, std::string& error) {
  std::vector<Named> files;
  if (!inv.gifPath.empty()) files.push_back({"--gif", inv.gifPath});
  if (!inv.y4mPath.empty()) files.push_back({"--y4m", inv.y4mPath});
  const std::string frames =
      inv.outDir.empty() ? ""
                         : (fs::path(inv.outDir) / FramesFileName).string();
  // frames.tsv and the pictures are files of --out's folder, written under
  // their names: standard output, sent to one of them, would be lost.
  struct stat out {
  }, info{};
  if (!frames.empty() && fstat(STDOUT_FILENO, &out) == 0) {
    if (stat(frames.c_str(), &info) == 0 && SameInode(info, out)) {
      error = "--out: " + Quoted(frames) +
              " is standard output; send standard output elsewhere";
      return false;
    }
    if (inv.png && IsPngThere(out, inv.outDir, *inv.png)) {
      error =
          "--png: one of its pictures is standard output; send standard "
          "output elsewhere";
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string option = files[i].option;
    const std::string& path = files[i].path;
    const bool toStandardOutput = path == StandardOutputPath;
    if (toStandardOutput && terminalOut) {
      error = option +
              ": standard output is a terminal; name a file, or send it "
              "into a pipe";
      return false;
    }
    if (!toStandardOutput && !CheckWritable(path, inv.outDir, error)) {
      error = option + ": " + error;
      return false;
    }
    for (size_t k = 0; k < i; ++k) {
      const bool bothOut = toStandardOutput && files[k].path == path;
      if (bothOut ||
          (!toStandardOutput && files[k].path != StandardOutputPath &&
           SameFile(files[k].path, path))) {
        error = option + ": the same file as " + files[k].option + ": " +
                (bothOut ? "standard output" : Quoted(path));
        return false;
      }
    }
    if (toStandardOutput) continue;
    if (!frames.empty() && SameFile(frames, path)) {
      error = option + ": the same file as --out's " + FramesFileName + ": " +
              Quoted(path);
      return false;
    }
    if (inv.png && IsPngOfRange(path, inv.outDir, *inv.png)) {
      error = option +
              ": the same file as one of --png's pictures: " + Quoted(path);
      return false;
    }
  }
  return true;
}

}  // namespace capture
