#include "capture/outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "capture/recordings/kinds.h"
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

// Whether the file `info` is a member of `family` that exists in its
// directory already.
bool IsMemberThere(const struct stat& info, const Output& family,
                   const OptionValues& values) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(family.path, ec)) {
    struct stat other {};
    if (family.member(entry.path().filename().string(), values) &&
        stat(entry.path().c_str(), &other) == 0 && SameInode(other, info))
      return true;
  }
  return false;
}

// Whether `path` is a member of `family`: by its name in the family's
// directory, or as another name of one that exists there.
bool IsMemberOf(const std::string& path, const Output& family,
                const OptionValues& values) {
  const fs::path normal = Normal(path);
  if (normal.parent_path() == Normal(family.path) &&
      family.member(normal.filename().string(), values))
    return true;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_nlink >= 2 &&
         IsMemberThere(info, family, values);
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

// The outputs of a recording of kind K: those it declares, or else the
// file that the option asking for it names.
template <class K>
void AddOutputs(const OptionValues& values, std::vector<Output>& outputs) {
  if constexpr (requires { K::Outputs(values, outputs); }) {
    K::Outputs(values, outputs);
  } else {
    constexpr OptionDeclaration asking = K::Options[0];
    static_assert(asking.value == Value::File,
                  "a kind that writes no file of its option's says what");
    outputs.push_back({asking.name.data(), values.Text(asking.name)});
  }
}

// The outputs of the recordings that `inv` asks for, in the order of
// their kinds.
std::vector<Output> OutputsOf(const Invocation& inv) {
  std::vector<Output> outputs;
  Kinds::ForEach([&]<class K>() {
    if (Wanted<K>(inv.recordings)) AddOutputs<K>(inv.recordings, outputs);
  });
  return outputs;
}

}  // namespace

bool IsStandardOutput(const std::string& path) {
  if (path == StandardOutputPath) return true;
  struct stat out {
  }, info{};
  return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &info) == 0 &&
         SameInode(out, info);
}

void NameStandardOutput(Invocation& inv) {
  ForEachFileOption([&inv](std::string_view name) {
    const std::string& path = inv.recordings.Text(name);
    if (!path.empty() && IsStandardOutput(path))
      inv.recordings.SetText(name, StandardOutputPath);
  });
}

bool CheckOutputs(const Invocation& inv, bool terminalOut, std::string& error) {
  const OptionValues& values = inv.recordings;
  // Files named by an option, files in --out's directory (frames.tsv), and
  // families of files there (the PNGs).
  std::vector<Output> files, inDirectory, families;
  for (Output& output : OutputsOf(inv)) {
    (output.member != nullptr ? families
     : !output.name.empty()   ? inDirectory
                              : files)
        .push_back(std::move(output));
  }
  // The directory the run makes (--out's), which a new file may go into.
  const std::string made = !inDirectory.empty() ? inDirectory[0].path
                           : !families.empty()  ? families[0].path
                                                : "";
  for (Output& output : inDirectory)
    output.path = (fs::path(output.path) / output.name).string();
  // Files in --out's directory are written under their names: standard
  // output, sent to one of them, would be lost.
  struct stat out {
  }, info{};
  if (fstat(STDOUT_FILENO, &out) == 0) {
    for (const Output& output : inDirectory) {
      if (stat(output.path.c_str(), &info) == 0 && SameInode(info, out)) {
        error = std::string(output.option) + ": " + Quoted(output.path) +
                " is standard output; send standard output elsewhere";
        return false;
      }
    }
    for (const Output& family : families) {
      if (IsMemberThere(out, family, values)) {
        error = std::string(family.option) + ": one of its " + family.noun +
                " is standard output; send standard output elsewhere";
        return false;
      }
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
    if (!toStandardOutput && !CheckWritable(path, made, error)) {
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
    for (const Output& named : inDirectory) {
      if (SameFile(named.path, path)) {
        error = option + ": the same file as " + named.option + "'s " +
                named.name + ": " + Quoted(path);
        return false;
      }
    }
    for (const Output& family : families) {
      if (IsMemberOf(path, family, values)) {
        error = option + ": the same file as one of " + family.option + "'s " +
                family.noun + ": " + Quoted(path);
        return false;
      }
    }
  }
  return true;
}

}  // namespace capture
