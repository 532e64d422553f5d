// The files the programs write (PNGs, the capture tool's recordings and
// resource dump): each is written under a temporary name in the folder it goes
// into and takes its name only when it is complete, so that a reader never
// sees half a file, and a file that fails is removed. A path that names no
// regular file (a device such as /dev/null, a pipe) and standard output
// cannot be renamed and are written directly.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace files {

// The file that writing `path` creates or replaces, as an absolute path
// with ".", ".." and every symbolic link followed, as the system follows
// them when it opens a path to create a file: a link whose target does
// not exist yet (a dangling one) included, and the parts that do not exist
// kept as they are.
std::string FollowLinks(const std::string& path);

// Removes every temporary file that an OutputFile has open and not yet
// committed or discarded. Only unlink() is called, so a signal handler may
// call it (the capture tool's, on a second signal, before it exits).
void RemoveTemporaries();

class OutputFile {
 public:
  OutputFile() = default;
  // A file that was opened and not committed is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` to be written from its start, with a buffer of
  // `bufferBytes`. False with "cannot write "PATH": REASON" in `error`, and
  // the reason in errno. A file that it replaces keeps its permissions
  // (and its owner, where the process may give it). Opening a FIFO blocks
  // until it has a reader, unless a signal breaks it off (see
  // GiveUpInterruptedWhen).
  bool Open(const std::string& path, std::string& error,
            size_t bufferBytes = 65536);
  // Standard output, which is never renamed or removed.
  void OpenStandardOutput(size_t bufferBytes = 65536);

  // Appends the bytes; false from the first failed write on, whose reason
  // Error() gives. The first failed write removes the file at once (as
  // Discard does), so that its room is free for the others.
  bool Write(const void* bytes, size_t count);
  // Hands the buffered bytes to the file now.
  bool Flush();
  bool Failed() const { return errno_ != 0; }

  // Flushes and closes the open file and gives it its name. False with
  // "writing WHAT failed: REASON" in `error` when any write failed; the
  // file is then gone.
  bool Commit(std::string& error);
  // Closes the file and removes it: nothing is left under its name, unless
  // it is not a regular file or standard output (whose bytes are gone).
  void Discard();

  // The message for a write that failed: "writing WHAT failed: REASON".
  std::string Error() const;
  // "\"PATH\"", or "standard output".
  std::string Name() const;
  bool IsOpen() const { return fd_ >= 0; }

 private:
  // Writes go to `fd` from now on, through a buffer of `bufferBytes`.
  void Begin(int fd, bool standardOutput, size_t bufferBytes);
  void Close();
  // Keeps the reason of a failed write and removes the file; false.
  bool Fail(int reason);

  int fd_ = -1;
  std::string path_;       // the path as given, for messages
  std::string target_;     // the file it names, symbolic links followed
  std::string temporary_;  // where it is written; empty when direct
  int replacedMode_ = -1;  // the permissions of the file replaced, if any
  bool standardOutput_ = false;
  int errno_ = 0;  // of the first failed write
  // Left uninitialised, so that a large buffer costs only the pages a file's
  // bytes reach (a zero fill would touch every page of it).
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t buffered_ = 0;
};

}  // namespace files
