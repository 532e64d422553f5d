/*
 * Turns each retrace's picture of palette indices into one planar 4:2:0 YUV frame and appends it
 * to a file or standard output. Open writes the stream header before it hands out the writer, so
 * frames can only follow it. Retrace converts the palette once, then looks pixels up in that
 * table, filling one reused buffer. A short write there halts the run and stops further frames,
 * and Close gives the final verdict on the stream.
 */
#include "capture/y4m.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "capture/options.h"
#include "capture/output_file.h"

namespace capture {
namespace {

constexpr const char FrameMarker[] = "FRAME\n";
// Leaves out the terminating zero, which must not enter the stream: 6 bytes.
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

// Limited range: white (255, 255, 255) gives y = 16 + 219 = 235 with both chroma values at 128,
// and black gives 16, 128, 128.
Yuv ToYuv(uint8_t r, uint8_t g, uint8_t b) {
  const double y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
  const double cb = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
  const double cr = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
  return {Clamp(y, 16, 235), Clamp(cb, 16, 240), Clamp(cr, 16, 240)};
}

std::unique_ptr<Y4mWriter> Y4mWriter::Open(const std::string& path,
                                           unsigned scale, std::string& error) {
  std::FILE* file =
      path == StandardOutputPath ? stdout : CreateFile(path, error);
  if (file == nullptr) return nullptr;
  std::unique_ptr<Y4mWriter> writer(new Y4mWriter(file, path, scale));
  const std::string header = Y4mHeader(scale);
  std::fwrite(header.data(), 1, header.size(), file);
  return writer;
}

Y4mWriter::Y4mWriter(std::FILE* file, std::string path, unsigned scale)
    : file_(file),
      path_(std::move(path)),
      toStdout_(file == stdout),
      layout_(picture::Width * static_cast<int>(scale),
              picture::Height * static_cast<int>(scale)),
      frame_(FrameMarkerBytes +
             static_cast<size_t>(layout_.width * layout_.height) * 3 / 2) {
  // Written once, as Retrace fills only the bytes after it.
  std::memcpy(frame_.data(), FrameMarker, FrameMarkerBytes);
}

Y4mWriter::~Y4mWriter() {
  if (file_ != nullptr && !toStdout_) std::fclose(file_);
}

void Y4mWriter::Retrace(const pc::RetraceSample& sample) {
  if (failed_) return;
  picture_.Take(sample);
  uint8_t rgb[picture::DacBytes];
  picture::DacColours(picture_.dac, rgb);
  Yuv colours[picture::DacEntries];
  for (int i = 0; i < picture::DacEntries; ++i)
    colours[i] = ToYuv(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);

  const int w = layout_.width, h = layout_.height;
  uint8_t* luma = frame_.data() + FrameMarkerBytes;
  // The planes lie end to end: a 4 x 2 image has 8 luma bytes, then 2 of cb and 2 of cr, 12 = 8 *
  // 3 / 2.
  uint8_t* cb = luma + w * h;
  uint8_t* cr = cb + (w / 2) * (h / 2);
  for (int y = 0; y < h; ++y) {
    uint8_t* line = luma + w * y;
    // DrawRow leaves palette indices in the line, which the next loop replaces in place with their
    // luma.
    layout_.DrawRow(picture_.pixels, y, 0, w, line);
    for (int x = 0; x < w; ++x) line[x] = colours[line[x]].y;
  }
  // Each chroma sample stands for a 2 x 2 block of image pixels, centred
  // between them: the mean of their four values, rounded.
  for (int cy = 0; cy < h / 2; ++cy) {
    // Chroma goes back to the source picture through the layout's maps, because the luma plane no
    // longer holds indices.
    const uint8_t* rows[2] = {
        picture_.pixels + picture::Width * layout_.row[2 * cy],
        picture_.pixels + picture::Width * layout_.row[2 * cy + 1]};
    for (int cx = 0; cx < w / 2; ++cx) {
      int sumB = 0, sumR = 0;
      for (const uint8_t* row : rows) {
        for (int dx = 0; dx < 2; ++dx) {
          const Yuv& c = colours[row[layout_.column[2 * cx + dx]]];
          sumB += c.cb;
          sumR += c.cr;
        }
      }
      // Adding 2 rounds halves up: a sum of 510 (mean 127.5) gives 512 / 4 = 128.
      cb[(w / 2) * cy + cx] = static_cast<uint8_t>((sumB + 2) / 4);
      cr[(w / 2) * cy + cx] = static_cast<uint8_t>((sumR + 2) / 4);
    }
  }
  if (std::fwrite(frame_.data(), 1, frame_.size(), file_) != frame_.size()) {
    failed_ = true;
    pc::RequestHalt(
        OutputFailedExitCode,
        "--y4m: writing " +
            (toStdout_ ? std::string("standard output") : "\"" + path_ + "\"") +
            " failed: " + std::strerror(errno));
    return;
  }
  ++frames_;
}

bool Y4mWriter::Close(std::string& error) {
  // Earlier writes may still sit in the stream's buffer, so a full disk can first show here. Call
  // this once: file_ is null afterwards, which also keeps the destructor from closing it again.
  bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  if (!toStdout_ && std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  // A failure met in Retrace was already reported with its halt request, so `error` stays as it
  // was, though the result is still false.
  if (!ok && !failed_)
    error = "writing " +
            (toStdout_ ? std::string("standard output") : "\"" + path_ + "\"") +
            " failed";
  return ok && !failed_;
}

}  // namespace capture
