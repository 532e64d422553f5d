/*
 * Writes the frames of a range of retraces as separate PNG files in the --out directory. Open
 * builds a writer that is handed the run's frames, skips those outside the range and keeps the
 * first error, the picture count and whether the last retrace was reached, from which Close words
 * its note. Outputs gives the checks made before the run a test for file names, built on the same
 * naming function as the writer, so the two agree.
 */
#include "capture/recordings/png.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "picture/png.h"

namespace capture {

int PngWidth(unsigned scale, bool aspect) {
  return picture::Width * static_cast<int>(scale) *
         (aspect ? picture::AspectBlockWidth : 1);
}

int PngHeight(unsigned scale, bool aspect) {
  return picture::Height * static_cast<int>(scale) *
         (aspect ? picture::AspectBlockHeight : 1);
}

std::string PngFileName(uint64_t retrace) {
  // Six digits is a minimum: retrace 1234567 gives seven. The longest name, with 20 digits, takes
  // 33 bytes with its terminator.
  char name[40];
  std::snprintf(name, sizeof name, "retrace-%06llu.png",
                static_cast<unsigned long long>(retrace));
  return name;
}

namespace {

// Whether `name` is the file name of a picture of `range`
// (retrace-NNNNNN.png).
bool IsPngName(const std::string& name, const RetraceRange& range) {
  const std::string prefix = "retrace-", suffix = ".png";
  if (name.size() <= prefix.size() + suffix.size() ||
      !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Any 19-digit number fits in 64 bits, so std::stoull cannot throw for overflow.
  if (digits.size() > 19 ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const uint64_t retrace = std::stoull(digits);
  // Naming the number again rejects other paddings: "retrace-0000012.png" reads as 12, whose name
  // is "retrace-000012.png".
  return PngFileName(retrace) == name && retrace >= range.first &&
         retrace <= range.last;
}

class PngWriter final : public Recording {
 public:
  PngWriter(std::string dir, RetraceRange range, unsigned scale, bool aspect,
            bool (*stopping)())
      : dir_(std::move(dir)),
        range_(range),
        layout_(PngWidth(scale, aspect), PngHeight(scale, aspect)),
        stopping_(stopping) {}

  bool Retrace(const picture::Frame& frame) override {
    // After a failure later frames are passed over, so error_ still holds the first cause when
    // Close reads it.
    if (!error_.empty() || frame.retrace < range_.first ||
        frame.retrace > range_.last)
      return true;
    const std::string path =
        (std::filesystem::path(dir_) / PngFileName(frame.retrace)).string();
    // A signal to stop gives up the picture being written: it is removed,
    // and the run ends at the retrace before.
    const auto stopping = [this] { return stopping_ && stopping_(); };
    if (!picture::WritePicturePng(path, frame, layout_, error_, stopping)) {
      if (stopping()) {
        // Without this, Close would report the abandoned picture as a failed write. Returning true
        // keeps the caller from ending the run as a write failure; it learns of this from GaveUp.
        error_.clear();
        gaveUp_ = true;
        return true;
      }
      // Close tells a failure by error_ alone, so it must not stay empty here.
      if (error_.empty()) error_ = "writing \"" + path + "\" failed";
      return false;
    }
    ++written_;
    if (frame.retrace == range_.last) complete_ = true;
    return true;
  }
  bool HasEnd() const override { return true; }
  bool Complete() const override { return complete_; }
  bool CanGiveUp() const override { return true; }
  bool GaveUp() const override { return gaveUp_; }
  uint64_t Count() const override { return written_; }

  Closing Close() override {
    if (!error_.empty()) return {"--png: " + error_, true};
    if (complete_) return {};
    // Stopping early is a note and not a failure: range 10 to 20 ended after retrace 14 reports 5
    // pictures.
    return {"--png: the run ended before retrace " +
                std::to_string(range_.last) + "; " + std::to_string(written_) +
                " pictures written",
            false};
  }

 private:
  std::string dir_;
  RetraceRange range_;
  picture::ImageLayout layout_;
  bool (*stopping_)();
  std::string error_;  // why a picture could not be written
  bool complete_ = false;
  bool gaveUp_ = false;  // the last picture, for a signal
  uint64_t written_ = 0;
};

}  // namespace

void PngPictures::Outputs(const OptionValues& values,
                          std::vector<Output>& outputs) {
  outputs.push_back({"--png", values.Text("--out"), "",
                     [](const std::string& name, const OptionValues& given) {
                       return IsPngName(name, given.Range("--png"));
                     },
                     "pictures"});
}

std::unique_ptr<Recording> PngPictures::Open(const OptionValues& values,
                                             const RunSettings& run,
                                             std::string&) {
  return std::make_unique<PngWriter>(values.Text("--out"),
                                     values.Range("--png"), Scale(values),
                                     Aspect(values), run.stopping);
}

}  // namespace capture
