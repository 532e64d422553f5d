#include "files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>

#include "files/write_all.h"

namespace files {
namespace {

// The temporary files open now, for RemoveTemporaries: the names of the
// OutputFiles that hold them (a name stays put while its file exists).
// Signals are held off while a file is made, renamed or removed and its
// slot changes, so that a handler never finds a name without its file, nor
// a file without its name. A run has a handful open at once; past the
// slots a file is simply not found by RemoveTemporaries.
constexpr size_t TemporarySlots = 64;
std::atomic<const char*> temporaries[TemporarySlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void Remember(const char* name) {
  for (auto& slot : temporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, name)) return;
  }
}

void Forget(const char* name) {
  for (auto& slot : temporaries) {
    const char* held = name;
    if (slot.compare_exchange_strong(held, nullptr)) return;
  }
}

// The longest name the folder `dir` takes (255 on most file systems).
size_t LongestName(const std::filesystem::path& dir) {
  const long most = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<size_t>(most) : 255;
}

// Opens a new file with a name no other file has, ".NAME.XXXXXX" beside
// `target`, with permissions `mode` less the umask, and remembers it. A
// NAME too long for that is cut short, so that every name the folder takes
// can be written.
int CreateTemporary(const std::string& target, mode_t mode,
                    std::string& temporary) {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path path(target);
  constexpr size_t Added = 8;  // the dot before, ".XXXXXX" after
  std::string name = path.filename().string();
  const size_t longest = LongestName(path.parent_path());
  if (name.size() + Added > longest && longest > Added) {
    // Cut where a character begins, so that a name in UTF-8 stays valid
    // UTF-8 (some file systems refuse any other).
    size_t cut = longest - Added;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name.resize(cut);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06x",
                  (static_cast<unsigned>(getpid()) * 2654435761u +
                   serial.fetch_add(1) * 40503u) &
                      0xFFFFFF);
    temporary = (path.parent_path() / ("." + name + suffix)).string();
    const SignalsHeld held;
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) Remember(temporary.c_str());
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Opens a file that is not a regular one (a device, a FIFO) as it is. A
// FIFO blocks here until a reader comes, or a signal gives it up.
int OpenDirect(const std::string& path) {
  for (;;) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR || GivingUp()) return fd;
  }
}

// strerror, and for a write or open that a signal broke off, what it means.
std::string Reason(int error) {
  if (error == EINTR) return "it still blocked after the signal to stop";
  return std::strerror(error);
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  // The parts still to follow, and the path followed so far, which exists
  // up to the first part that does not.
  std::deque<fs::path> parts(absolute.begin(), absolute.end());
  fs::path done = absolute.root_path();
  if (!parts.empty() && parts.front() == absolute.root_path())
    parts.pop_front();
  for (int links = 0; !parts.empty();) {
    const fs::path part = parts.front();
    parts.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      done = done.parent_path();
      continue;
    }
    const fs::path next = done / part;
    struct stat info {};
    if (links < 40 && lstat(next.c_str(), &info) == 0 &&
        S_ISLNK(info.st_mode)) {
      const fs::path target = fs::read_symlink(next, ec);
      if (!ec) {
        ++links;
        parts.insert(parts.begin(), target.begin(), target.end());
        if (target.is_absolute()) {
          done = target.root_path();
          parts.pop_front();
        }
        continue;
      }
    }
    done = next;
  }
  return done.string();
}

void RemoveTemporaries() {
  for (auto& slot : temporaries) {
    if (const char* name = slot.load()) unlink(name);
  }
}

OutputFile::~OutputFile() {
  if (IsOpen()) Discard();
}

bool OutputFile::Open(const std::string& path, std::string& error,
                      size_t bufferBytes) {
  if (IsOpen()) Discard();
  path_ = path;
  temporary_.clear();
  replacedMode_ = -1;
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
    fd = OpenDirect(path);
  } else {
    // The file named is made or replaced where it is, through any symbolic
    // links; one replaced keeps its permissions and owner. The temporary
    // file never has more permissions than the file it replaces.
    target_ = FollowLinks(path);
    fd = CreateTemporary(target_, exists ? info.st_mode & 0777 : 0666,
                         temporary_);
    if (fd >= 0 && exists) {
      // The owner only where the process may give the file away (as root).
      // The permissions come once the bytes are written (Commit): a change
      // of owner may clear the setgid bit, and so does a write by a process
      // without the privilege to keep it.
      const bool owned = fchown(fd, info.st_uid, info.st_gid) == 0;
      static_cast<void>(owned);
      replacedMode_ = static_cast<int>(info.st_mode & 07777);
    }
  }
  if (fd < 0) {
    const int reason = errno;
    error = "cannot write \"" + path + "\": " + Reason(reason);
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
  replacedMode_ = -1;
  errno_ = 0;
  Begin(STDOUT_FILENO, true, bufferBytes);
}

void OutputFile::Begin(int fd, bool standardOutput, size_t bufferBytes) {
  fd_ = fd;
  standardOutput_ = standardOutput;
  if (capacity_ != bufferBytes) {
    buffer_ = std::make_unique_for_overwrite<char[]>(bufferBytes);
    capacity_ = bufferBytes;
  }
  buffered_ = 0;
}

bool OutputFile::Write(const void* bytes, size_t count) {
  if (!IsOpen()) return false;
  if (buffered_ + count > capacity_ && !Flush()) return false;
  if (count >= capacity_) {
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
    if (replacedMode_ >= 0) fchmod(fd, static_cast<mode_t>(replacedMode_));
    if (::close(fd) != 0) {
      Fail(errno);
    } else if (!temporary_.empty()) {
      const SignalsHeld held;
      if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
      } else {
        Forget(temporary_.c_str());
        temporary_.clear();
      }
    }
  }
  fd_ = -1;
  if (Failed()) {
    error = Error();
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  Close();
  if (!temporary_.empty()) {
    const SignalsHeld held;
    unlink(temporary_.c_str());
    Forget(temporary_.c_str());
  }
  temporary_.clear();
}

void OutputFile::Close() {
  if (fd_ >= 0 && !standardOutput_) ::close(fd_);
  fd_ = -1;
  buffered_ = 0;
}

std::string OutputFile::Error() const {
  return "writing " + Name() + " failed: " + Reason(errno_);
}

std::string OutputFile::Name() const {
  return standardOutput_ ? "standard output" : "\"" + path_ + "\"";
}

}  // namespace files
