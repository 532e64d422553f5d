#include "capture/frames.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace capture {
namespace {

// Large enough that a run of some thousand retraces is a handful of writes.
constexpr size_t StreamBufferBytes = 1 << 20;

// The shown picture's 64,000 colour indexes in row-major order. A word of
// video memory holds four neighbouring pixels, plane 0 in its low byte, so
// on a little-endian host a picture that does not wrap past offset 65,535 is
// video memory itself; one that wraps is gathered into `scratch`
// (picture::Pixels bytes).
const uint8_t* PictureBytes(const pc::RetraceSample& sample, uint8_t* scratch) {
  if (std::endian::native == std::endian::little &&
      sample.start + picture::Pixels / 4 <= 65536) {
    return reinterpret_cast<const uint8_t*>(sample.vram + sample.start);
  }
  pc::GatherPicture(sample.vram, sample.start, scratch);
  return scratch;
}

}  // namespace

uint32_t PictureCrcCache::Crc(const pc::RetraceSample& sample) {
  const uint8_t* picture = PictureBytes(sample, scratch_.get());
  auto page = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) {
    return p.start == sample.start;
  });
  const bool fresh = page == pages_.end();
  if (fresh) {
    if (pages_.size() == PagesKept) pages_.erase(pages_.begin());
    pages_.push_back(
        {sample.start, std::make_unique<uint8_t[]>(picture::Pixels)});
    page = pages_.end() - 1;
  } else if (page != pages_.end() - 1) {
    std::rotate(page, page + 1, pages_.end());
    page = pages_.end() - 1;
  }
  // The first chunk that differs from the page's last picture.
  uint8_t* kept = page->bytes.get();
  int first = 0;
  if (!fresh) {
    while (first < Chunks &&
           std::memcmp(picture + first * ChunkBytes, kept + first * ChunkBytes,
                       ChunkBytes) == 0) {
      ++first;
    }
    if (first == Chunks) return page->crcThrough[Chunks - 1];
  }
  std::memcpy(kept + first * ChunkBytes, picture + first * ChunkBytes,
              static_cast<size_t>(Chunks - first) * ChunkBytes);
  uint32_t crc = first == 0 ? 0 : page->crcThrough[first - 1];
  for (int k = first; k < Chunks; ++k) {
    crc = Crc32(picture + k * ChunkBytes, ChunkBytes, crc);
    page->crcThrough[k] = crc;
  }
  return crc;
}

std::unique_ptr<FramesWriter> FramesWriter::Open(const std::string& dir,
                                                 bool realtime,
                                                 std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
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

void FramesWriter::Retrace(const pc::RetraceSample& sample) {
  std::string line = lines_.Line(sample);
  line += '\n';
  if (!file_.Write(line.data(), line.size())) EndRunForFailedWrite();
}

Closing FramesWriter::Close() {
  std::string error;
  if (!file_.Commit(error)) return {"--out: " + error, true};
  return {};
}

}  // namespace capture
