// Integer prescale and linear filter, done as one resampling: an output
// pixel's centre is mapped into the enlarged picture, and the two enlarged
// pixels around it are blended. Inside one source pixel both are the same,
// so only the output pixels on a source pixel's edge are mixed.
#include "frontends/common/scaler.h"

#include <algorithm>
#include <cstring>

namespace frontends {

std::vector<Scaler::Tap> Scaler::Taps(int count, int source, int factor) {
  std::vector<Tap> taps(static_cast<size_t>(count));
  const int64_t enlarged = static_cast<int64_t>(source) * factor;
  for (int i = 0; i < count; ++i) {
    // The centre of output pixel i in enlarged pixels, minus one half, in
    // 1/256 steps: ((i + 1/2) * enlarged / count - 1/2) * 256.
    const int64_t pos = ((2 * i + 1) * enlarged * 256 / count - 256) / 2;
    int64_t u = pos >= 0 ? pos / 256 : -1;
    int64_t frac = pos >= 0 ? pos % 256 : 0;
    if (u < 0) {
      u = 0;
      frac = 0;
    }
    int64_t v = u + 1;
    if (v >= enlarged) {
      v = enlarged - 1;
      frac = 0;
    }
    const uint16_t a = static_cast<uint16_t>(u / factor);
    const uint16_t b = static_cast<uint16_t>(v / factor);
    taps[static_cast<size_t>(i)] = {
        a, b, a == b ? uint16_t{0} : static_cast<uint16_t>(frac)};
  }
  return taps;
}

void Scaler::Resize(Size size) {
  size_ = size;
  const Size factors = PrescaleFactors(size);
  columns_ = Taps(size.width, picture::Width, factors.width);
  rows_ = Taps(size.height, picture::Height, factors.height);
  wide_.assign(static_cast<size_t>(picture::Height) * size.width, 0);
}

namespace {

// Blends two opaque colours 0xFFRRGGBB, `weight` of 256 for the second.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  if (weight == 0) return a;
  const uint32_t keep = 256 - weight;
  const uint32_t rb =
      ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8;
  const uint32_t g =
      ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight + 0x008000) >> 8;
  return 0xFF000000u | (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

void Scaler::Render(const picture::Frame& frame, picture::RowSpan rows,
                    uint8_t* out, int pitch, int redShift, int greenShift,
                    int blueShift, int& firstRow, int& lastRow) {
  firstRow = lastRow = 0;
  if (size_.width <= 0 || size_.height <= 0 || rows.Empty()) return;
  const uint32_t* rgb = frame.Colours();
  const bool plain = redShift == 16 && greenShift == 8 && blueShift == 0;
  const int width = size_.width;

  for (int y = rows.first; y < rows.end; ++y) {
    const uint8_t* src = frame.pixels + y * picture::Width;
    uint32_t* dst = &wide_[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const Tap& t = columns_[static_cast<size_t>(x)];
      dst[x] = Blend(rgb[src[t.first]], rgb[src[t.second]], t.weight);
    }
  }

  bool any = false;
  for (int j = 0; j < size_.height; ++j) {
    const Tap& t = rows_[static_cast<size_t>(j)];
    if (!rows.Has(t.first) && !rows.Has(t.second)) continue;
    if (!any) firstRow = j;
    any = true;
    lastRow = j + 1;
    const uint32_t* a = &wide_[static_cast<size_t>(t.first) * width];
    const uint32_t* b = &wide_[static_cast<size_t>(t.second) * width];
    uint32_t* dst = reinterpret_cast<uint32_t*>(out + j * pitch);
    if (plain && t.weight == 0) {
      std::memcpy(dst, a, sizeof(uint32_t) * width);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t c = Blend(a[x], b[x], t.weight);
      dst[x] = plain ? c
                     : ((c >> 16) & 0xFF) << redShift |
                           ((c >> 8) & 0xFF) << greenShift |
                           (c & 0xFF) << blueShift;
    }
  }
}

}  // namespace frontends
