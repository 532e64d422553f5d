#include "capture/recordings/y4m.h"

#include <cmath>
#include <cstring>

#include "files/output_file.h"
#include "picture/picture.h"

namespace capture {
namespace {

constexpr const char FrameMarker[] = "FRAME\n";
constexpr size_t FrameMarkerBytes = sizeof FrameMarker - 1;

uint8_t Clamp(double v, double low, double high) {
  return static_cast<uint8_t>(std::lround(std::fmin(high, std::fmax(low, v))));
}

}  // namespace

int Y4mWidth(const Y4mFormat& format) {
  return picture::Width * static_cast<int>(format.scale);
}

int Y4mHeight(const Y4mFormat& format) {
  return (format.aspect ? 240 : picture::Height) *
         static_cast<int>(format.scale);
}

std::string Y4mHeader(const Y4mFormat& format) {
  const std::string rate = format.fps == 0
                               ? std::to_string(picture::DotClockHz) + ":" +
                                     std::to_string(picture::FrameDots)
                               : std::to_string(format.fps) + ":1";
  return "YUV4MPEG2 W" + std::to_string(Y4mWidth(format)) + " H" +
         std::to_string(Y4mHeight(format)) + " F" + rate + " Ip A" +
         (format.aspect ? "1:1" : "5:6") + " C420jpeg\n";
}

Yuv ToYuv(uint8_t r, uint8_t g, uint8_t b) {
  const double y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
  const double cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
  const double cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
  return {Clamp(y, 16, 235), Clamp(cb, 16, 240), Clamp(cr, 16, 240)};
}

namespace {

class Y4mWriter final : public Recording {
 public:
  // Opens `path` ("-": standard output) and writes the header; null with a
  // message in `error`, and the reason in errno, when it cannot be written.
  static std::unique_ptr<Y4mWriter> Open(const std::string& path,
                                         const Y4mFormat& format,
                                         std::string& error);

  bool Retrace(const picture::Frame& frame) override;
  // Gives the stream its name; a stream whose write failed is removed.
  Closing Close() override;

  uint64_t Count() const override { return frames_; }

 private:
  explicit Y4mWriter(const Y4mFormat& format);
  // Writes the stream's frames due before `end` (a moment times fps, in dot
  // clocks) with the picture in yuvFrame_; false when a write failed.
  bool WriteDue(uint64_t end);
  // Makes yuvFrame_ the picture of `frame`, which follows the frame it
  // holds (frame.changes); once for each frame.
  void Convert(const picture::Frame& frame);

  files::OutputFile file_;
  Y4mFormat format_;
  picture::ImageLayout layout_;
  uint64_t frames_ = 0;
  // The YUV colours of the DAC of the picture in yuvFrame_.
  Yuv yuv_[picture::DacEntries]{};
  std::vector<uint8_t> yuvFrame_;  // "FRAME\n", Y, Cb, Cr
};

std::unique_ptr<Y4mWriter> Y4mWriter::Open(const std::string& path,
                                           const Y4mFormat& format,
                                           std::string& error) {
  std::unique_ptr<Y4mWriter> writer(new Y4mWriter(format));
  if (!OpenRecordingFile(writer->file_, path, error)) return nullptr;
  const std::string header = Y4mHeader(format);
  writer->file_.Write(header.data(), header.size());
  return writer;
}

Y4mWriter::Y4mWriter(const Y4mFormat& format)
    : format_(format),
      layout_(Y4mWidth(format), Y4mHeight(format)),
      yuvFrame_(FrameMarkerBytes +
                static_cast<size_t>(layout_.width * layout_.height) * 3 / 2) {
  std::memcpy(yuvFrame_.data(), FrameMarker, FrameMarkerBytes);
}

bool Y4mWriter::Retrace(const picture::Frame& frame) {
  if (file_.Failed()) return false;
  if (format_.fps == 0) {
    Convert(frame);
    if (!file_.Write(yuvFrame_.data(), yuvFrame_.size())) return false;
    ++frames_;
    return true;
  }
  // Moments in dot clocks times fps from the start of retrace 0: moment k
  // at k x DotClockHz. The moments from this retrace's start to its end
  // still show the picture before it (retrace 0's for moment 0); from its
  // end to the next retrace's start they show this one.
  const uint64_t fps = format_.fps;
  const uint64_t begins = frame.retrace * picture::FrameDots * fps;
  const bool first = frames_ == 0;
  if (first) Convert(frame);
  if (!WriteDue(begins + picture::RetraceDots * fps)) return false;
  if (!first) Convert(frame);
  return WriteDue(begins + picture::FrameDots * fps);
}

bool Y4mWriter::WriteDue(uint64_t end) {
  while (frames_ * picture::DotClockHz < end) {
    if (!file_.Write(yuvFrame_.data(), yuvFrame_.size())) return false;
    ++frames_;
  }
  return true;
}

void Y4mWriter::Convert(const picture::Frame& frame) {
  // Only what changed since the frame before is made again (the first
  // frame's changes are everything): the YUV colours with the DAC, and the
  // picture rows that differ.
  const picture::Changes& changes = frame.changes;
  if (!changes.Any()) return;
  if (changes.dac) {
    size_t i = 0;
    for (const picture::Rgb& c : frame.ColoursRgb())
      yuv_[i++] = ToYuv(c.red, c.green, c.blue);
  }
  const picture::RowSpan redraw = changes.Redrawn();
  const Yuv* colours = yuv_;

  const int w = layout_.width, h = layout_.height;
  uint8_t* luma = yuvFrame_.data() + FrameMarkerBytes;
  uint8_t* cb = luma + w * h;
  uint8_t* cr = cb + (w / 2) * (h / 2);
  // An image row of the same picture row as the one above is a copy of it.
  const std::vector<uint16_t>& row = layout_.row;
  for (int y = 0; y < h; ++y) {
    uint8_t* line = luma + w * y;
    if (!redraw.Has(row[y])) continue;
    if (y > 0 && row[y] == row[y - 1]) {
      std::memcpy(line, line - w, static_cast<size_t>(w));
      continue;
    }
    layout_.DrawRow(frame.pixels, y, 0, w, line);
    for (int x = 0; x < w; ++x) line[x] = colours[line[x]].y;
  }
  // Each chroma sample stands for a 2 x 2 block of image pixels, centred
  // between them: the mean of their four values, rounded to the nearest
  // (halves up). A row of blocks over the same two picture rows as the one
  // above is a copy of it.
  const int cw = w / 2;
  for (int cy = 0; cy < h / 2; ++cy) {
    if (!redraw.Has(row[2 * cy]) && !redraw.Has(row[2 * cy + 1])) continue;
    if (cy > 0 && row[2 * cy] == row[2 * cy - 2] &&
        row[2 * cy + 1] == row[2 * cy - 1]) {
      std::memcpy(cb + cw * cy, cb + cw * (cy - 1), static_cast<size_t>(cw));
      std::memcpy(cr + cw * cy, cr + cw * (cy - 1), static_cast<size_t>(cw));
      continue;
    }
    const uint8_t* rows[2] = {frame.pixels + picture::Width * row[2 * cy],
                              frame.pixels + picture::Width * row[2 * cy + 1]};
    for (int cx = 0; cx < cw; ++cx) {
      int sumB = 0, sumR = 0;
      for (const uint8_t* row : rows) {
        for (int dx = 0; dx < 2; ++dx) {
          const Yuv& c = colours[row[layout_.column[2 * cx + dx]]];
          sumB += c.cb;
          sumR += c.cr;
        }
      }
      cb[cw * cy + cx] = static_cast<uint8_t>((sumB + 2) / 4);
      cr[cw * cy + cx] = static_cast<uint8_t>((sumR + 2) / 4);
    }
  }
}

Closing Y4mWriter::Close() {
  std::string error;
  if (!file_.Commit(error)) return {"--y4m: " + error, true};
  return {};
}

}  // namespace

std::unique_ptr<Recording> Y4mStream::Open(const OptionValues& values,
                                           const RunSettings&,
                                           std::string& error) {
  return Y4mWriter::Open(values.Text("--y4m"),
                         {Scale(values), Aspect(values),
                          static_cast<unsigned>(values.Number("--y4m-fps", 0))},
                         error);
}

}  // namespace capture
