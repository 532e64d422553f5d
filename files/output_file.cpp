#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/write_all.h"

namespace files {
namespace {

// Opens a new file with a name no other file has, ".NAME.XXXXXX" beside
// `target`, with the permissions a new file gets (0666 less the umask).
int CreateTemporary(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path path(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06x",
                  (static_cast<unsigned>(getpid()) * 2654435761u +
                   serial.fetch_add(1) * 40503u) &
                      0xFFFFFF);
    temporary = (path.parent_path() / ("." + path.filename().string() + suffix))
                    .string();
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

OutputFile::~OutputFile() {
  if (IsOpen()) Discard();
}

bool OutputFile::Open(const std::string& path, std::string& error,
                      size_t bufferBytes) {
  path_ = path;
  temporary_.clear();
  errno_ = 0;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  int fd = -1;
  if (exists && S_ISDIR(info.st_mode)) {
    error = "cannot write \"" + path + "\": it is a directory";
    errno = EISDIR;
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    // An existing file keeps its place (through any symbolic links) and
    // its permissions.
    target_ = path;
    std::error_code ec;
    if (exists) {
      const auto real = std::filesystem::canonical(path, ec);
      if (!ec) target_ = real.string();
    }
    fd = CreateTemporary(target_, temporary_);
    if (fd >= 0 && exists) fchmod(fd, info.st_mode & 07777);
  }
  if (fd < 0) {
    const int reason = errno;
    error = "cannot write \"" + path + "\": " + std::strerror(reason);
    temporary_.clear();
    errno = reason;
    return false;
  }
  Begin(fd, false, bufferBytes);
  return true;
}

void OutputFile::OpenStandardOutput(size_t bufferBytes) {
  path_ = "-";
  temporary_.clear();
  errno_ = 0;
  Begin(STDOUT_FILENO, true, bufferBytes);
}

void OutputFile::Begin(int fd, bool standardOutput, size_t bufferBytes) {
  fd_ = fd;
  standardOutput_ = standardOutput;
  bufferBytes_ = bufferBytes;
  buffer_ = std::make_unique<char[]>(bufferBytes);
  buffered_ = 0;
}

bool OutputFile::Write(const void* bytes, size_t count) {
  if (!IsOpen()) return false;
  if (buffered_ + count > bufferBytes_ && !Flush()) return false;
  if (count >= bufferBytes_) {
    return WriteAll(fd_, bytes, count) || Fail(errno);
  }
  std::memcpy(buffer_.get() + buffered_, bytes, count);
  buffered_ += count;
  return true;
}

bool OutputFile::Flush() {
  if (!IsOpen()) return false;
  const size_t count = buffered_;
  buffered_ = 0;
  return WriteAll(fd_, buffer_.get(), count) || Fail(errno);
}

bool OutputFile::Fail(int reason) {
  errno_ = reason;
  Discard();
  return false;
}

bool OutputFile::Commit(std::string& error) {
  if (Flush() && !standardOutput_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      Fail(errno);
    } else if (!temporary_.empty() &&
               std::rename(temporary_.c_str(), target_.c_str()) != 0) {
      Fail(errno);
    }
  }
  fd_ = -1;
  if (Failed()) {
    error = Error();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  Close();
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::Close() {
  if (fd_ >= 0 && !standardOutput_) ::close(fd_);
  fd_ = -1;
  buffered_ = 0;
}

std::string OutputFile::Error() const {
  return "writing " + Name() + " failed: " + std::strerror(errno_);
}

std::string OutputFile::Name() const {
  return standardOutput_ ? "standard output" : "\"" + path_ + "\"";
}

}  // namespace files
