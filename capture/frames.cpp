#include "capture/frames.h"

#include <cerrno>
#include <cstring>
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
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create directory \"" + dir + "\": " + ec.message();
    return nullptr;
  }
  const std::string path =
      (std::filesystem::path(dir) / FramesFileName).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write \"" + path + "\": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<FramesWriter> writer(new FramesWriter(file, path, realtime));
  std::setvbuf(file, writer->buffer_.get(), _IOFBF, StreamBufferBytes);
  const std::string header = FramesHeader(realtime) + "\n";
  std::fwrite(header.data(), 1, header.size(), file);
  return writer;
}

FramesWriter::FramesWriter(std::FILE* file, std::string path, bool realtime)
    : file_(file),
      path_(std::move(path)),
      realtime_(realtime),
      buffer_(new char[StreamBufferBytes]),
      picture_(new uint8_t[PicturePixels]) {}

FramesWriter::~FramesWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void FramesWriter::Retrace(const pc::RetraceSample& sample) {
  std::string line = FrameLine(sample, realtime_, picture_.get());
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), file_);
}

bool FramesWriter::Close(std::string& error) {
  const bool failed = std::ferror(file_) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || closeFailed) {
    error = "writing \"" + path_ + "\" failed";
    return false;
  }
  return true;
}

}  // namespace capture
