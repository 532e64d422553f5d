/*
 * Writes one tab-separated text line per retrace, below a header, to a file in the output
 * directory. FramesWriter hands each frame to FrameLines, which supplies the CRCs of the pixels
 * and the DAC and has FormatFrameLine lay out the numbers. Both CRCs are carried from frame to
 * frame and renewed only where the frame's change record says so, so frames must come in order
 * with none skipped. Open comes first, Close commits the file.
 */
#include "capture/frames.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace capture {
namespace {

// Large enough that a run of some thousand retraces is a handful of writes.
constexpr size_t StreamBufferBytes = 1 << 20;

// Appends `value` as 8 lower-case hex digits.
char* Hex(uint32_t value, char* out) {
  constexpr char Digits[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4)
    *out++ = Digits[value >> shift & 15];
  return out;
}

}  // namespace

// Adds neither a newline nor a terminating null, so callers must go by the returned length.
size_t FormatFrameLine(const picture::Frame& frame, bool realtime,
                       uint32_t pixels, uint32_t dac, char* line) {
  // Each number in the room its widest value takes: 20 characters for a
  // 64-bit one, 5 for the start address.
  char* out = std::to_chars(line, line + 20, frame.retrace).ptr;
  *out++ = '\t';
  out = std::to_chars(out, out + 5, frame.start).ptr;
  *out++ = '\t';
  out = Hex(pixels, out);
  *out++ = '\t';
  out = Hex(dac, out);
  if (realtime) {
    *out++ = '\t';
    out = std::to_chars(out, out + 20, frame.startMicros).ptr;
  }
  return static_cast<size_t>(out - line);
}

uint32_t PictureCrcCache::Crc(const picture::Frame& frame) {
  const picture::RowSpan changed = frame.changes.rows;
  // The CRC is chained through the chunks, so a change leaves the values before its chunk valid.
  // If the first changed row lies in chunk 3, work resumes from crcThrough_[2]; with no changed
  // rows the loop is skipped and the last stored value returned.
  const int first = !valid_           ? 0
                    : changed.Empty() ? Chunks
                                      : changed.first / ChunkRows;
  valid_ = true;
  uint32_t crc = first == 0 ? 0 : crcThrough_[first - 1];
  for (int k = first; k < Chunks; ++k) {
    crc = Crc32(frame.pixels + k * ChunkBytes, ChunkBytes, crc);
    crcThrough_[k] = crc;
  }
  return crc;
}

size_t FrameLines::Format(const picture::Frame& frame, char* line) {
  if (!haveDac_ || frame.changes.dac) {
    dacCrc_ = Crc32(frame.Dac(), picture::DacBytes);
    haveDac_ = true;
  }
  return FormatFrameLine(frame, realtime_, crcs_.Crc(frame), dacCrc_, line);
}

std::unique_ptr<FramesWriter> FramesWriter::Open(const std::string& dir,
                                                 bool realtime,
                                                 std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create directory \"" + dir + "\": " + ec.message();
    // Set after the message is built, as allocating strings may alter errno.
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
  // FrameLineBytes must leave room for this newline.
  line[length++] = '\n';
  if (!file_.Write(line, length)) EndRunForFailedWrite();
}

Closing FramesWriter::Close() {
  std::string error;
  if (!file_.Commit(error)) return {"--out: " + error, true};
  return {};
}

}  // namespace capture
