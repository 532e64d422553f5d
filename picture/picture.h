// The shown picture as every front end and tool takes it from the display:
// once a retrace the shown page is gathered into a frame (the 64,000 colour
// indexes, the DAC, and the DAC's colours in the byte order its consumers
// draw with), and every consumer is handed the same frame. It knows nothing
// of the emulated PC: it reads plain plane-packed memory. Free of libpng and
// zlib, so that any front end can use it; the nearest-neighbour map onto a
// larger image is here too.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace picture {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr int Pixels = Width * Height;
constexpr int DacEntries = 256;
constexpr int DacBytes = 3 * DacEntries;
// Video memory: 65,536 words, plane p of each in bits 8p to 8p + 7.
constexpr int VramWords = 65536;

// The display's clock in mode 13h: a retrace every 359,200 dot clocks of
// 25.175 MHz (70.086 a second), the picture read when the retrace ends,
// 1,600 dot clocks after it begins. The emulated PC keeps the same times
// (pc_picture/scanout.h checks that they agree).
constexpr uint64_t DotClockHz = 25175000;
constexpr uint64_t FrameDots = 359200;
constexpr uint64_t RetraceDots = 1600;

// The picture at 4:3 in square pixels: each pixel a block 5 wide and 6 high,
// 1,600 x 1,200 in all.
constexpr int AspectBlockWidth = 5;
constexpr int AspectBlockHeight = 6;

// An 8-bit channel from a 6-bit DAC component: v * 255 / 63, rounded. No
// component lies halfway (63 is odd and 255 / 63 = 85 / 21), so rounding
// needs no tie rule.
constexpr uint8_t WidenComponent(uint8_t v) {
  return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// The byte order of a frame's colour words, opaque alpha included.
enum class ColourOrder : uint8_t {
  // 0xAARRGGBB words: SDL's ARGB8888, as the window, the terminal and the
  // recordings use them.
  Argb,
  // The bytes red, green, blue, alpha in memory: a canvas's ImageData.
  Rgba,
};

// One colour in 8-bit channels.
struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// `colour` as an opaque colour word in `order`.
constexpr uint32_t PackColour(Rgb colour, ColourOrder order) {
  const uint32_t r = colour.red, g = colour.green, b = colour.blue;
  if (order == ColourOrder::Argb) return 0xFF000000u | r << 16 | g << 8 | b;
  if constexpr (std::endian::native == std::endian::little) {
    return 0xFF000000u | b << 16 | g << 8 | r;
  } else {
    return r << 24 | g << 16 | b << 8 | 0xFFu;
  }
}

// The channels of a colour word in `order`.
constexpr Rgb UnpackColour(uint32_t word, ColourOrder order) {
  if (order == ColourOrder::Rgba && std::endian::native == std::endian::big)
    word >>= 8;
  const auto byte = [word](int shift) {
    return static_cast<uint8_t>(word >> shift);
  };
  if (order == ColourOrder::Argb || std::endian::native == std::endian::big)
    return {byte(16), byte(8), byte(0)};
  return {byte(0), byte(8), byte(16)};
}

// The 256 colours that the DAC's 768 components show, as colour words in
// `order`. The only place where a DAC becomes a colour table: a frame makes
// its own with it, once for each DAC it gets.
void MakeColours(const uint8_t* dac, ColourOrder order, uint32_t* colours);

// The rows first to end - 1 of a picture; empty when first >= end.
struct RowSpan {
  int first = 0;
  int end = 0;

  // Whether it holds no row, and whether it holds row y.
  bool Empty() const { return first >= end; }
  bool Has(int y) const { return y >= first && y < end; }
  // Grows to take in `other` too (and the rows between).
  void Add(RowSpan other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
    } else {
      first = std::min(first, other.first);
      end = std::max(end, other.end);
    }
  }
};
constexpr RowSpan AllRows{0, Height};

// What differs between a frame and one before it: the rows whose colour
// indexes differ (all of them, and any between them), and whether the DAC,
// and so every pixel's colour, does.
struct Changes {
  RowSpan rows;
  bool dac = false;

  // Whether anything differs.
  bool Any() const { return dac || !rows.Empty(); }
  // The rows whose colours may differ.
  RowSpan Redrawn() const { return dac ? AllRows : rows; }
  // Takes in what changed after these changes, for one who skipped a frame.
  void Add(const Changes& later) {
    rows.Add(later.rows);
    dac = dac || later.dac;
  }
};
constexpr Changes Everything{AllRows, true};

// One retrace's picture, as the display shows it. Its colours always match
// its DAC: the DAC is set only with the colours.
class Frame {
 public:
  explicit Frame(ColourOrder order = ColourOrder::Argb) : order_(order) {
    MakeColours(dac_, order_, colours_);
  }

  uint64_t retrace = 0;     // counted from the first after the mode set
  uint16_t start = 0;       // the start address latched at that retrace
  int64_t startMicros = 0;  // see pc::RetraceSample; 0 on the virtual clock
  // The colour indexes, row-major; on a cache line's start, so that
  // comparing and copying rows makes no load that straddles two lines.
  alignas(64) uint8_t pixels[Pixels]{};
  // What differs from the frame gathered before this one (everything for a
  // frame made by hand).
  Changes changes = Everything;

  // The DAC's 768 6-bit components, entry 0 red first; its 256 colours as
  // colour words in Order(); one of them, as a word and as its channels.
  const uint8_t* Dac() const { return dac_; }
  const uint32_t* Colours() const { return colours_; }
  uint32_t Colour(uint8_t index) const { return colours_[index]; }
  Rgb ColourRgb(uint8_t index) const {
    return UnpackColour(colours_[index], order_);
  }
  // All 256 colours as their channels, entry 0 first: the colour table of
  // a palette image or a video's conversion.
  std::array<Rgb, DacEntries> ColoursRgb() const {
    std::array<Rgb, DacEntries> rgb;
    for (int i = 0; i < DacEntries; ++i)
      rgb[static_cast<size_t>(i)] = UnpackColour(colours_[i], order_);
    return rgb;
  }
  ColourOrder Order() const { return order_; }

  // Takes the DAC's 768 components and makes the colours from them, unless
  // they are the ones it has.
  void SetDac(const uint8_t* dac);
  // Whether both show the same: the same indexes and the same DAC.
  bool SamePicture(const Frame& other) const {
    return std::memcmp(pixels, other.pixels, Pixels) == 0 &&
           std::memcmp(dac_, other.dac_, DacBytes) == 0;
  }

 private:
  friend void CopyDac(const Frame& from, Frame& to);
  ColourOrder order_;             // of colours_, fixed when made
  uint8_t dac_[DacBytes]{};       // 6-bit components
  uint32_t colours_[DacEntries];  // dac_'s colours in order_
};

constexpr int WrittenGranuleWords = 16;
constexpr int WrittenWords = VramWords / WrittenGranuleWords / 64;

// What the display reads when a retrace ends, as plain memory.
struct Scanout {
  const uint32_t* vram;  // VramWords words, plane p in bits 8p to 8p + 7
  uint16_t start;        // the latched start address
  const uint8_t* dac;    // DacBytes 6-bit components
  uint64_t retrace;
  int64_t startMicros;
  // Whether video memory, and the DAC, had no write since the retrace
  // before this one was read (pc::RetraceSample's flags). When `previous`
  // is that retrace's frame, at the same start address, Gather takes what
  // they say instead of comparing.
  bool sameVram = false;
  bool sameDac = false;
  // Where video memory may have been written since the retrace before this
  // one was read: a bit for each granule of WrittenGranuleWords words
  // (granule g in bit g mod 64 of word g / 64), or null for anywhere. A
  // Gatherer compares only the rows it and the frames between can have
  // changed.
  const uint64_t* writtenGranules = nullptr;
  // The words of writtenGranules that can have a bit set: first to end.
  uint16_t writtenFirst = 0;
  uint16_t writtenEnd = WrittenWords;
};

// Gathers the shown picture into `frame`: pixel (x, y) is plane x mod 4 of
// word (start + 80 y + x div 4) mod 65,536. `previous` is the frame gathered
// just before (null for none; `frame` itself to gather in place), and
// frame.changes becomes what differs from it, found by comparing the rows
// of `candidates`, which hold every row that can differ (none compared when
// the scanout's flags say nothing can differ). `stale`: the rows in which
// `frame` may differ from `previous` besides those; only the rows of either
// are copied (AllRows when `frame` holds nothing known). The colours are
// made only for a DAC that `frame` and `previous` do not already have.
void Gather(const Scanout& scanout, const Frame* previous, RowSpan stale,
            Frame& frame, RowSpan candidates = AllRows);

// The frames of one run of the planar mode, gathered a retrace at a time,
// each compared with the one gathered just before it: in place, into one
// frame (one buffer), or into buffers that change hands between the one
// who gathers and those who read (the frame mailbox's three), each of which
// keeps the rows in which it may differ from the newest frame, so that only
// those and the changed ones are copied into it.
class Gatherer {
 public:
  explicit Gatherer(int buffers = 1, ColourOrder order = ColourOrder::Argb);

  // Buffer k of the ones it gathers into, 0 to buffers - 1.
  Frame& Buffer(int k) { return *frames_[static_cast<size_t>(k)]; }
  // Gathers `scanout` into `into`, one of its buffers, compared with the
  // frame gathered last (none before the first); returns `into`. No one may
  // write the frame gathered last until the next Gather.
  const Frame& Gather(const Scanout& scanout, Frame& into);
  // Gathers in place, into buffer 0.
  const Frame& Gather(const Scanout& scanout) {
    return Gather(scanout, Buffer(0));
  }
  // The frame gathered last; null before the first and after Restart.
  const Frame* Last() const { return last_; }
  // Begins again: the next frame is compared with none (a new run).
  void Restart();

 private:
  // One of the last frames gathered, and what was written and what changed
  // since: a frame that shows the same page as it differs from it only in
  // the rows written since, and it differs from the frame just before in
  // no other rows than those and the ones that changed between.
  struct Since {
    uint64_t retrace = 0;
    uint16_t start = 0;
    bool anywhere = false;             // written anywhere since
    uint64_t written[WrittenWords]{};  // the granules written since
    // The words of `written` that can have a bit set: first to end.
    int firstWord = 0;
    int endWord = 0;
    RowSpan changed;  // what the frames after it changed
  };
  static constexpr int Remembered = 4;
  // The rows of `scanout`'s picture that can differ from last_'s.
  RowSpan Candidates(const Scanout& scanout);
  // Takes in the frame just gathered.
  void Remember(const Frame& frame);

  // The k-th oldest of the frames remembered.
  Since& Nth(int k) { return since_[(oldest_ + k) % Remembered]; }

  Since since_[Remembered];  // a ring, from oldest_
  int oldest_ = 0;
  int remembered_ = 0;
  // Each made where it stays, in its colour order.
  std::vector<std::unique_ptr<Frame>> frames_;
  // For each buffer, the rows in which it may differ from last_.
  std::vector<RowSpan> stale_;
  const Frame* last_ = nullptr;
};

// Where each column and row of a width x height image comes from in the
// picture: the picture pixel under the centre of the image pixel (nearest
// neighbour). For whole multiples of 320 x 200 each picture pixel becomes a
// block; 480 rows repeat the picture's rows 2 or 3 times (12 rows for 5).
struct ImageLayout {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> column;  // picture x of each image column
  std::vector<uint16_t> row;     // picture y of each image row

  ImageLayout(int w, int h) : width(w), height(h), column(w), row(h) {
    for (int x = 0; x < w; ++x)
      column[x] = static_cast<uint16_t>(((2 * x + 1) * Width) / (2 * w));
    for (int y = 0; y < h; ++y)
      row[y] = static_cast<uint16_t>(((2 * y + 1) * Height) / (2 * h));
  }

  // Image row y of `pixels` (a picture's indexes) into `line`, image columns
  // `left` to `left + count - 1`.
  void DrawRow(const uint8_t* pixels, int y, int left, int count,
               uint8_t* line) const {
    const uint8_t* source = pixels + Width * row[y];
    for (int i = 0; i < count; ++i) line[i] = source[column[left + i]];
  }
};

}  // namespace picture
