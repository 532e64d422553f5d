#include "capture/recordings/frames_writer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace capture {
namespace {

// Large enough that a run of some thousand retraces is a handful of writes.
constexpr size_t StreamBufferBytes = 1 << 20;

}  // namespace

std::unique_ptr<FramesWriter> FramesWriter::Open(const std::string& dir,
                                                 bool realtime,
                                                 std::string& error) {
  // A symbolic link to a folder that does not exist yet makes that folder,
  // as a link to a file that does not exist makes the file.
  std::error_code ec;
  std::filesystem::create_directories(files::FollowLinks(dir), ec);
  if (ec) {
    error = "cannot create directory \"" + dir + "\": " + ec.message();
    errno = ec.value();
    return nullptr;
  }
  std::unique_ptr<FramesWriter> writer(new FramesWriter(realtime));
  const std::string path =
      (std::filesystem::path(dir) / FramesFileName).string();
  if (!writer->file_.Open(path, error, StreamBufferBytes)) return nullptr;
  const std::string header = FramesHeader(realtime) + "\n";
  writer->file_.Write(header.data(), header.size());
  return writer;
}

void FramesWriter::Retrace(const picture::Frame& frame) {
  char line[FrameLineBytes];
  size_t length = lines_.Format(frame, line);
  line[length++] = '\n';
  if (!file_.Write(line, length)) EndRunForFailedWrite();
}

Closing FramesWriter::Close() {
  std::string error;
  if (!file_.Commit(error)) return {"--out: " + error, true};
  return {};
}

}  // namespace capture
