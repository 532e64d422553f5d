#include "capture/recordings/y4m.h"

#include <cmath>
#include <cstring>

#include "capture/options.h"

namespace capture {
namespace {

constexpr const char FrameMarker[] = "FRAME\n";
constexpr size_t FrameMarkerBytes = sizeof FrameMarker - 1;

uint8_t Clamp(double v, double low, double high) {
  return static_cast<uint8_t>(std::lround(std::fmin(high, std::fmax(low, v))));
}

}  // namespace

std::string Y4mHeader(unsigned scale) {
  return "YUV4MPEG2 W" + std::to_string(picture::Width * scale) + " H" +
         std::to_string(picture::Height * scale) +
         " F25175000:359200 Ip A5:6 C420jpeg\n";
}

Yuv ToYuv(uint8_t r, uint8_t g, uint8_t b) {
  const double y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
  const double cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
  const double cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
  return {Clamp(y, 16, 235), Clamp(cb, 16, 240), Clamp(cr, 16, 240)};
}

std::unique_ptr<Y4mWriter> Y4mWriter::Open(const std::string& path,
                                           unsigned scale, std::string& error) {
  std::unique_ptr<Y4mWriter> writer(new Y4mWriter(scale));
  if (!OpenRecordingFile(writer->file_, path, error)) return nullptr;
  const std::string header = Y4mHeader(scale);
  writer->file_.Write(header.data(), header.size());
  return writer;
}

Y4mWriter::Y4mWriter(unsigned scale)
    : layout_(picture::Width * static_cast<int>(scale),
              picture::Height * static_cast<int>(scale)),
      yuvFrame_(FrameMarkerBytes +
                static_cast<size_t>(layout_.width * layout_.height) * 3 / 2) {
  std::memcpy(yuvFrame_.data(), FrameMarker, FrameMarkerBytes);
}

void Y4mWriter::Retrace(const picture::Frame& frame) {
  if (file_.Failed()) return;
  // The frame's colours in YUV, made again only for other colours.
  if (!haveYuv_ || std::memcmp(yuvOf_, frame.Colours(), sizeof yuvOf_) != 0) {
    std::memcpy(yuvOf_, frame.Colours(), sizeof yuvOf_);
    for (int i = 0; i < picture::DacEntries; ++i) {
      const picture::Rgb c = frame.ColourRgb(static_cast<uint8_t>(i));
      yuv_[i] = ToYuv(c.red, c.green, c.blue);
    }
    haveYuv_ = true;
  }
  const Yuv* colours = yuv_;

  const int w = layout_.width, h = layout_.height;
  uint8_t* luma = yuvFrame_.data() + FrameMarkerBytes;
  uint8_t* cb = luma + w * h;
  uint8_t* cr = cb + (w / 2) * (h / 2);
  for (int y = 0; y < h; ++y) {
    uint8_t* line = luma + w * y;
    layout_.DrawRow(frame.pixels, y, 0, w, line);
    for (int x = 0; x < w; ++x) line[x] = colours[line[x]].y;
  }
  // Each chroma sample stands for a 2 x 2 block of image pixels, centred
  // between them: the mean of their four values, rounded.
  for (int cy = 0; cy < h / 2; ++cy) {
    const uint8_t* rows[2] = {
        frame.pixels + picture::Width * layout_.row[2 * cy],
        frame.pixels + picture::Width * layout_.row[2 * cy + 1]};
    for (int cx = 0; cx < w / 2; ++cx) {
      int sumB = 0, sumR = 0;
      for (const uint8_t* row : rows) {
        for (int dx = 0; dx < 2; ++dx) {
          const Yuv& c = colours[row[layout_.column[2 * cx + dx]]];
          sumB += c.cb;
          sumR += c.cr;
        }
      }
      cb[(w / 2) * cy + cx] = static_cast<uint8_t>((sumB + 2) / 4);
      cr[(w / 2) * cy + cx] = static_cast<uint8_t>((sumR + 2) / 4);
    }
  }
  if (!file_.Write(yuvFrame_.data(), yuvFrame_.size())) {
    EndRunForFailedWrite();
    return;
  }
  ++frames_;
}

Closing Y4mWriter::Close() {
  std::string error;
  if (!file_.Commit(error)) return {"--y4m: " + error, true};
  return {};
}

}  // namespace capture
