#include "capture/recordings/frames_writer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/output_file.h"

namespace capture {
namespace {

// Large enough that a run of some thousand retraces is a handful of writes.
constexpr size_t StreamBufferBytes = 1 << 20;

// Writes frames.tsv as the retraces come.
class FramesWriter final : public Recording {
 public:
  explicit FramesWriter(bool realtime) : lines_(realtime) {}

  bool Open(const std::string& dir, std::string& error) {
    // A symbolic link to a folder that does not exist yet makes that
    // folder, as a link to a file that does not exist makes the file.
    std::error_code ec;
    std::filesystem::create_directories(files::FollowLinks(dir), ec);
    if (ec) {
      error = "cannot create directory \"" + dir + "\": " + ec.message();
      errno = ec.value();
      return false;
    }
    const std::string path =
        (std::filesystem::path(dir) / FramesFileName).string();
    if (!file_.Open(path, error, StreamBufferBytes)) return false;
    const std::string header = lines_.Header();
    file_.Write(header.data(), header.size());
    return true;
  }

  bool Retrace(const picture::Frame& frame) override {
    char line[FrameLineBytes];
    return file_.Write(line, lines_.FormatWithEnd(frame, line));
  }

  Closing Close() override {
    std::string error;
    if (!file_.Commit(error)) return {"--out: " + error, true};
    return {};
  }

 private:
  files::OutputFile file_;
  FrameLines lines_;
};

}  // namespace

void FramesTsv::Outputs(const OptionValues& values,
                        std::vector<Output>& outputs) {
  outputs.push_back({"--out", values.Text("--out"), FramesFileName});
}

std::unique_ptr<Recording> FramesTsv::Open(const OptionValues& values,
                                           const RunSettings& run,
                                           std::string& error) {
  auto writer = std::make_unique<FramesWriter>(run.realtime);
  if (!writer->Open(values.Text("--out"), error)) return nullptr;
  return writer;
}

}  // namespace capture
