#include "capture/progress.h"

#include <unistd.h>

#include <cstring>

#include "files/write_all.h"
#include "picture/picture.h"

namespace capture {
namespace {

// How long a run goes on before the line appears, and how often it is
// redrawn after that.
constexpr auto QuietTime = std::chrono::seconds(1);
constexpr auto RedrawTime = std::chrono::milliseconds(100);

// Writes the bytes to standard error at once; a failure is not worth a word.
void WriteError(const std::string& text) {
  files::WriteAll(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

const char* StageName(uint64_t retrace, bool firstDac) {
  if (!firstDac) return "fade";
  return retrace <= BakeRetrace ? "zoom" : "scroller";
}

Progress::Progress(bool enabled)
    : enabled_(enabled),
      start_(std::chrono::steady_clock::now()),
      nextDraw_(start_ + QuietTime) {}

void Progress::Count(std::string label, std::function<uint64_t()> count) {
  counters_.push_back({std::move(label), std::move(count)});
}

void Progress::PlanarMode(bool active) {
  if (!active) Clear();
}

void Progress::Retrace(const picture::Frame& frame) {
  if (!enabled_) return;
  retraces_ = frame.retrace + 1;
  // The DAC is compared with the first one only when it changed.
  if (!haveDac_) {
    std::memcpy(firstDac_, frame.Dac(), picture::DacBytes);
    haveDac_ = true;
  } else if (frame.changes.dac) {
    firstDacShown_ =
        std::memcmp(firstDac_, frame.Dac(), picture::DacBytes) == 0;
  }
  stage_ = StageName(frame.retrace, firstDacShown_);
  const auto now = std::chrono::steady_clock::now();
  if (now < nextDraw_) return;
  nextDraw_ = now + RedrawTime;
  Draw();
}

void Progress::Draw() {
  std::string line = "\rmorv-intro-capture: " + std::to_string(retraces_) +
                     " retraces, " + stage_;
  for (const Counter& counter : counters_)
    line += ", " + std::to_string(counter.count()) + " " + counter.label;
  line += "\x1b[K";
  WriteError(line);
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  WriteError("\r\x1b[K");
  shown_ = false;
}

}  // namespace capture
