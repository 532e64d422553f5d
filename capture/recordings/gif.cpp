#include "capture/recordings/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "files/output_file.h"
#include "picture/picture.h"

namespace capture {
namespace {

// The longest delay a frame can carry (a 16-bit field).
constexpr uint64_t MaxDelay = 65535;
// The loop extension: NETSCAPE2.0, sub-block 1, loop count 0 (for ever).
const GifByteType LoopIdentifier[] = "NETSCAPE2.0";
const GifByteType LoopForEver[] = {1, 0, 0};

// giflib's output function: the file stands in the encoder's user data.
int WriteBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* file = static_cast<files::OutputFile*>(gif->UserData);
  // giflib takes a count other than the one it asked for as a failed write, so 0 reports the
  // failure.
  return file->Write(bytes, static_cast<size_t>(count)) ? count : 0;
}

// A colour table of the frame's 256 colours.
ColorMapObject* ColourTable(const picture::Frame& frame) {
  GifColorType colours[picture::DacEntries];
  size_t i = 0;
  for (const picture::Rgb& c : frame.ColoursRgb())
    colours[i++] = {c.red, c.green, c.blue};
  return GifMakeMapObject(picture::DacEntries, colours);
}

// The first and last image position (columns or rows) whose picture
// position lies in [low, high]; the map is ascending.
std::pair<int, int> Span(const std::vector<uint16_t>& map, int low, int high) {
  // With a map that doubles positions (0, 0, 1, 1, ...), low 10 and high 12 give 20 to 25.
  const auto first = std::lower_bound(map.begin(), map.end(), low);
  const auto end = std::upper_bound(map.begin(), map.end(), high);
  return {static_cast<int>(first - map.begin()),
          static_cast<int>(end - map.begin()) - 1};
}

}  // namespace

int GifWidth(unsigned scale, bool aspect) {
  return static_cast<int>(scale) * (aspect ? 640 : picture::Width);
}

int GifHeight(unsigned scale, bool aspect) {
  return static_cast<int>(scale) * (aspect ? 480 : picture::Height);
}

namespace {

class GifWriter final : public Recording {
 public:
  // Creates `path` ("-": standard output); null with a message in `error`,
  // and the reason in errno, when it cannot be written. Frames come from
  // retraces `from` to `to` (to the end of the run when `to` is empty).
  static std::unique_ptr<GifWriter> Open(const std::string& path, uint64_t from,
                                         std::optional<uint64_t> to,
                                         unsigned fps, unsigned scale,
                                         bool aspect, std::string& error);
  ~GifWriter() override;

  bool Retrace(const picture::Frame& frame) override;
  bool HasEnd() const override { return to_.has_value(); }
  bool Complete() const override { return to_ && last_ && *last_ >= *to_; }
  // Writes the last frame and the trailer and gives the file its name. A
  // GIF that got no picture at all (the run ended before `from`) is
  // removed, and Frames() stays 0.
  Closing Close() override;

  uint64_t Count() const override { return frames_; }

 private:
  GifWriter(uint64_t from, std::optional<uint64_t> to, unsigned fps,
            unsigned scale, bool aspect);
  // Adds the kept picture `frame`, shown for `delay` centiseconds, to the
  // pending frame, or writes that frame and starts the next.
  void Keep(const picture::Frame& frame, uint64_t delay);
  // Writes the pending frame, or returns false.
  bool Emit();
  // Writes the header, the global colour table and the loop extension.
  bool Begin();
  // Records a failed write; returns false.
  bool Fail(const std::string& what, int gifError);

  files::OutputFile file_;
  std::string error_;  // why the GIF could not be written
  uint64_t from_;
  std::optional<uint64_t> to_;
  unsigned fps_;
  picture::ImageLayout layout_;
  GifFileType* gif_ = nullptr;  // the encoder, from the first frame on
  std::optional<uint64_t> last_;
  uint64_t next_ = 0;          // the next kept picture's number
  uint64_t frames_ = 0;        // frames written
  bool pendingValid_ = false;  // whether pending_ holds a picture
  uint64_t pendingDelay_ = 0;  // its delay so far, in centiseconds
  picture::Frame pending_;     // the frame being merged
  picture::Frame shown_;       // what the GIF shows after its last frame
  // What differs from shown_, and from pending_, to the newest frame taken.
  picture::Changes sinceShown_, sincePending_;
  uint8_t global_[picture::DacBytes] = {};  // the global colour table's DAC
  std::vector<uint8_t> changed_ = std::vector<uint8_t>(picture::Pixels);
  std::vector<GifPixelType> line_;
};

std::unique_ptr<GifWriter> GifWriter::Open(const std::string& path,
                                           uint64_t from,
                                           std::optional<uint64_t> to,
                                           unsigned fps, unsigned scale,
                                           bool aspect, std::string& error) {
  std::unique_ptr<GifWriter> writer(
      new GifWriter(from, to, fps, scale, aspect));
  if (!OpenRecordingFile(writer->file_, path, error)) return nullptr;
  return writer;
}

GifWriter::GifWriter(uint64_t from, std::optional<uint64_t> to, unsigned fps,
                     unsigned scale, bool aspect)
    : from_(from),
      to_(to),
      fps_(fps),
      layout_(GifWidth(scale, aspect), GifHeight(scale, aspect)),
      line_(static_cast<size_t>(layout_.width)) {}

GifWriter::~GifWriter() {
  // Close sets gif_ to null, so this runs only for a writer dropped before it was closed.
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

bool GifWriter::Retrace(const picture::Frame& frame) {
  if (!error_.empty()) return false;
  if (frame.retrace < from_ || (to_ && frame.retrace > *to_)) return true;
  last_ = frame.retrace;
  sinceShown_.Add(frame.changes);
  sincePending_.Add(frame.changes);
  // This retrace is shown from (k - from) to (k - from + 1) frame periods:
  // the kept pictures whose time j / fps lies in there show it.
  const uint64_t end = (frame.retrace - from_ + 1) * picture::FrameDots * fps_;
  while (next_ * picture::DotClockHz < end && error_.empty()) {
    Keep(frame, GifShowTime(next_ + 1, fps_) - GifShowTime(next_, fps_));
    ++next_;
  }
  return error_.empty();
}

void GifWriter::Keep(const picture::Frame& frame, uint64_t delay) {
  // Without recorded changes the pixel comparison is skipped. The limit splits a long still: a
  // pending 65530 takes 3 more, but 65534 does not, and the picture is written and held anew.
  if (pendingValid_ && (!sincePending_.Any() || pending_.SamePicture(frame)) &&
      pendingDelay_ + delay <= MaxDelay) {
    pendingDelay_ += delay;
    return;
  }
  if (pendingValid_ && !Emit()) return;
  // Emit has swapped the older picture into pending_, which is overwritten here. sincePending_ is
  // cleared only now because Emit copies it into sinceShown_.
  pending_ = frame;
  sincePending_ = {};
  pendingValid_ = true;
  pendingDelay_ = delay;
}

bool GifWriter::Fail(const std::string& what, int gifError) {
  if (file_.Failed()) {
    error_ = file_.Error();
  } else {
    error_ = "writing " + file_.Name() + " failed (" + what;
    if (const char* text = GifErrorString(gifError))
      error_ += ": " + std::string(text);
    error_ += ")";
  }
  return false;
}

bool GifWriter::Begin() {
  int error = 0;
  gif_ = EGifOpen(&file_, WriteBytes, &error);
  if (gif_ == nullptr) return Fail("start", error);
  // The version must be set before the screen descriptor, which writes the file header; the
  // extensions used here belong to GIF89a.
  EGifSetGifVersion(gif_, true);
  // The first picture's DAC is kept so that Emit can tell when a later one needs a colour table of
  // its own.
  std::memcpy(global_, pending_.Dac(), picture::DacBytes);
  ColorMapObject* table = ColourTable(pending_);
  const int put =
      EGifPutScreenDesc(gif_, layout_.width, layout_.height, 8, 0, table);
  GifFreeMapObject(table);
  if (put == GIF_ERROR) return Fail("screen", gif_->Error);
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, LoopIdentifier) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, LoopForEver) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    return Fail("loop", gif_->Error);
  return true;
}

bool GifWriter::Emit() {
  if (gif_ == nullptr && !Begin()) return false;
  // A pixel changed where its index or its colour did; the colours compare
  // through each picture's own colours. Only the rows that the frames'
  // changes since the shown picture name can differ.
  const picture::RowSpan compared =
      frames_ == 0 ? picture::AllRows : sinceShown_.Redrawn();
  int x0 = picture::Width, x1 = -1, y0 = picture::Height, y1 = -1;
  for (int y = compared.first; y < compared.end; ++y) {
    for (int x = 0; x < picture::Width; ++x) {
      const int p = picture::Width * y + x;
      const int a = pending_.pixels[p], b = shown_.pixels[p];
      // The same index counts as changed when its DAC entry shows another colour, as in a palette
      // fade.
      const bool changed = frames_ == 0 || a != b ||
                           pending_.Colour(static_cast<uint8_t>(a)) !=
                               shown_.Colour(static_cast<uint8_t>(b));
      changed_[p] = changed;
      if (changed) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) {  // nothing changed: a delay too long for one frame goes on
    x0 = x1 = y0 = y1 = 0;
    // Row 0 may lie outside the compared rows, where changed_ still holds marks from an earlier
    // frame, so its first entry is set by hand.
    changed_[0] = 1;
  }
  // An index that no changed pixel of the rectangle uses marks the pixels
  // that stay as they are.
  bool used[picture::DacEntries] = {};
  bool unchanged = false;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const int p = picture::Width * y + x;
      if (changed_[p]) {
        used[pending_.pixels[p]] = true;
      } else {
        unchanged = true;
      }
    }
  }
  // If the changed pixels use all 256 indexes, no transparent one is left and the unchanged pixels
  // are written with their own index, which looks the same.
  int transparent = NO_TRANSPARENT_COLOR;
  if (unchanged) {
    for (int i = picture::DacEntries - 1; i >= 0; --i) {
      if (!used[i]) {
        transparent = i;
        break;
      }
    }
  }

  GraphicsControlBlock control{};
  // The earlier frame has to stay on the canvas, since transparent pixels let it show through.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(pendingDelay_);
  control.TransparentColor = transparent;
  GifByteType extension[4];
  const size_t extensionBytes = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE,
                       static_cast<int>(extensionBytes),
                       extension) == GIF_ERROR)
    return Fail("frame", gif_->Error);

  const auto [left, right] = Span(layout_.column, x0, x1);
  const auto [top, bottom] = Span(layout_.row, y0, y1);
  const int width = right - left + 1;
  ColorMapObject* local =
      std::memcmp(pending_.Dac(), global_, picture::DacBytes) == 0
          ? nullptr
          : ColourTable(pending_);
  const int put =
      EGifPutImageDesc(gif_, left, top, width, bottom - top + 1, false, local);
  if (local != nullptr) GifFreeMapObject(local);
  if (put == GIF_ERROR) return Fail("frame", gif_->Error);
  for (int y = top; y <= bottom; ++y) {
    const int row = picture::Width * layout_.row[y];
    for (int i = 0; i < width; ++i) {
      const int p = row + layout_.column[left + i];
      line_[i] = transparent != NO_TRANSPARENT_COLOR && !changed_[p]
                     ? static_cast<GifPixelType>(transparent)
                     : pending_.pixels[p];
    }
    if (EGifPutLine(gif_, line_.data(), width) == GIF_ERROR)
      return Fail("frame", gif_->Error);
  }
  ++frames_;
  std::swap(shown_, pending_);
  // What changed since the old pending picture is now what changed since the shown one, including
  // the retrace that Keep is about to hold.
  sinceShown_ = sincePending_;
  pendingValid_ = false;
  return true;
}

Closing GifWriter::Close() {
  if (error_.empty() && pendingValid_) Emit();
  if (gif_ != nullptr) {
    int gifError = 0;
    if (EGifCloseFile(gif_, &gifError) == GIF_ERROR && error_.empty())
      Fail("trailer", gifError);
    // EGifCloseFile has released the encoder, and the destructor must not close it again.
    gif_ = nullptr;
  }
  std::string error;
  if (error_.empty() && frames_ > 0 && !file_.Commit(error)) error_ = error;
  if (!error_.empty()) {
    file_.Discard();
    return {"--gif: " + error_, true};
  }
  if (frames_ == 0) {
    file_.Discard();
    return {"--gif: the run ended before retrace " + std::to_string(from_) +
                "; no GIF written",
            false};
  }
  // frames_ above 0 means that a retrace was taken, so last_ has a value. The GIF is already
  // committed and stays; this is a note, not a failure.
  if (to_ && *last_ < *to_) {
    return {"--gif: the run ended at retrace " + std::to_string(*last_) +
                ", before --to " + std::to_string(*to_),
            false};
  }
  return {};
}

}  // namespace

std::unique_ptr<Recording> GifAnimation::Open(const OptionValues& values,
                                              const RunSettings&,
                                              std::string& error) {
  std::optional<uint64_t> to;
  if (values.Has("--to")) to = values.Number("--to", 0);
  return GifWriter::Open(
      values.Text("--gif"), values.Number("--from", 0), to,
      static_cast<unsigned>(values.Number("--gif-fps", DefaultGifFps)),
      Scale(values), Aspect(values), error);
}

}  // namespace capture
