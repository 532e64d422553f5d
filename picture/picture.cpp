#include "picture/picture.h"

#include <bit>

namespace picture {
namespace {

// Words of video memory in one row of the picture.
constexpr int RowWords = Width / 4;
// The runs of rows compared at once while looking for the first or last
// changed row, longest first: few calls where nothing changed, few rows to
// look at again where one did.
constexpr int RunRows[] = {40, 8, 1};

// The shown picture's rows where video memory holds them. On a
// little-endian host a word's bytes in memory order are four neighbouring
// pixels (plane 0 first), so a row is 320 bytes of video memory, or two
// runs of them where it wraps past word 65,535, and a picture that does not
// wrap is 64,000 bytes in a row.
class Source {
 public:
  Source(const uint32_t* vram, uint16_t start)
      : vram_(vram),
        start_(start),
        linear_(std::endian::native == std::endian::little &&
                start + Pixels / 4 <= VramWords) {}

  // Whether rows y to y + count - 1 are the ones at `pixels`.
  bool Same(int y, int count, const uint8_t* pixels) const {
    if (linear_)
      return std::memcmp(Linear(y), pixels,
                         static_cast<size_t>(Width) * count) == 0;
    for (int row = y; row < y + count; ++row, pixels += Width) {
      if (!RowSame(row, pixels)) return false;
    }
    return true;
  }

  // Copies rows y to y + count - 1 to `pixels`.
  void Copy(int y, int count, uint8_t* pixels) const {
    if (linear_) {
      std::memcpy(pixels, Linear(y), static_cast<size_t>(Width) * count);
      return;
    }
    for (int row = y; row < y + count; ++row, pixels += Width)
      ReadRow(row, pixels);
  }

 private:
  // Row y of a picture that does not wrap, where video memory holds it.
  const uint8_t* Linear(int y) const {
    return reinterpret_cast<const uint8_t*>(vram_ + start_) + Width * y;
  }
  // The word where row y begins.
  uint16_t RowStart(int y) const {
    return static_cast<uint16_t>(start_ + RowWords * y);
  }
  // How many words of a row that begins at `offset` come before the wrap.
  static int BeforeWrap(uint16_t offset) {
    return std::min(RowWords, VramWords - offset);
  }

  // Row y's 320 indexes into `line`, on any host and any page.
  void ReadRow(int y, uint8_t* line) const {
    const uint16_t offset = RowStart(y);
    if constexpr (std::endian::native == std::endian::little) {
      const int first = BeforeWrap(offset);
      std::memcpy(line, vram_ + offset, 4 * static_cast<size_t>(first));
      std::memcpy(line + 4 * first, vram_,
                  4 * static_cast<size_t>(RowWords - first));
    } else {
      for (int k = 0; k < RowWords; ++k) {
        const uint32_t word = vram_[static_cast<uint16_t>(offset + k)];
        for (int p = 0; p < 4; ++p)
          line[4 * k + p] = static_cast<uint8_t>(word >> (8 * p));
      }
    }
  }

  // Whether row y's 320 indexes are the ones at `line`.
  bool RowSame(int y, const uint8_t* line) const {
    const uint16_t offset = RowStart(y);
    if constexpr (std::endian::native == std::endian::little) {
      const int first = BeforeWrap(offset);
      return std::memcmp(line, vram_ + offset,
                         4 * static_cast<size_t>(first)) == 0 &&
             std::memcmp(line + 4 * first, vram_,
                         4 * static_cast<size_t>(RowWords - first)) == 0;
    } else {
      uint8_t row[Width];
      ReadRow(y, row);
      return std::memcmp(row, line, Width) == 0;
    }
  }

  const uint32_t* vram_;
  uint16_t start_;
  bool linear_;
};

// The first row of `rows` that differs from `reference` (a whole picture),
// or rows.end.
int FirstChangedRow(const Source& source, const uint8_t* reference,
                    RowSpan within) {
  if (within.Empty()) return within.end;
  int y = within.first, end = within.end;  // the first changed row: [y, end)
  for (const int rows : RunRows) {
    while (y < end) {
      const int count = std::min(rows, end - y);
      if (!source.Same(y, count, reference + Width * y)) {
        end = y + count;
        break;
      }
      y += count;
    }
    if (y == within.end) return within.end;
  }
  return y;
}

// The end of the changed rows: one past the last row before `last` that
// differs from `reference`, given that row `first` does.
int ChangedRowsEnd(const Source& source, const uint8_t* reference, int first,
                   int last) {
  int begin = first, end = last;  // the last changed row lies in [begin, end)
  for (const int rows : RunRows) {
    while (end > begin) {
      const int count = std::min(rows, end - begin);
      if (!source.Same(end - count, count, reference + Width * (end - count))) {
        begin = end - count;
        break;
      }
      end -= count;
    }
  }
  return end;
}

// The first and the last bit set of bits[from] to bits[to - 1], as
// {first, last}, or {-1, -1} for none.
struct BitRange {
  int first = -1, last = -1;
};
BitRange SetBits(const uint64_t* bits, int from, int to) {
  BitRange found;
  if (from >= to) return found;
  const auto word = [bits, from, to](int k) {
    uint64_t w = bits[k];
    if (k == from / 64) w &= ~uint64_t{0} << (from % 64);
    if (k == (to - 1) / 64) w &= ~uint64_t{0} >> (63 - (to - 1) % 64);
    return w;
  };
  for (int k = from / 64; k <= (to - 1) / 64; ++k) {
    if (const uint64_t w = word(k)) {
      found.first = 64 * k + std::countr_zero(w);
      break;
    }
  }
  if (found.first < 0) return found;
  for (int k = (to - 1) / 64;; --k) {
    if (const uint64_t w = word(k)) {
      found.last = 64 * k + 63 - std::countl_zero(w);
      return found;
    }
  }
}

// The rows of the picture at `start` that hold a word of a granule set in
// `written`: from the first such row to the last.
RowSpan WrittenRows(const uint64_t* written, uint16_t start) {
  constexpr int Granules = 64 * WrittenWords;
  // The granules that hold the picture's words, from the one that holds
  // its first, as far as the window's end and then on from its start; a
  // granule at each end may hold other words too.
  const int firstGranule = start / WrittenGranuleWords;
  const int endGranule = (start + Pixels / 4 - 1) / WrittenGranuleWords + 1;
  const BitRange before =
      SetBits(written, firstGranule, std::min(endGranule, Granules));
  const BitRange after = SetBits(written, 0, endGranule - Granules);
  if (before.first < 0 && after.first < 0) return {};
  // As granules counted on from the window's start, past its end.
  const int first = before.first >= 0 ? before.first : after.first + Granules;
  const int last = after.last >= 0 ? after.last + Granules : before.last;
  // Their words, as offsets into the picture.
  const int firstWord = std::max(0, first * WrittenGranuleWords - start);
  const int lastWord =
      std::min(Pixels / 4 - 1, (last + 1) * WrittenGranuleWords - 1 - start);
  return {firstWord / RowWords, lastWord / RowWords + 1};
}

}  // namespace

void MakeColours(const uint8_t* dac, ColourOrder order, uint32_t* colours) {
  for (int i = 0; i < DacEntries; ++i, dac += 3) {
    colours[i] = PackColour({WidenComponent(dac[0]), WidenComponent(dac[1]),
                             WidenComponent(dac[2])},
                            order);
  }
}

void Frame::SetDac(const uint8_t* dac) {
  if (std::memcmp(dac_, dac, DacBytes) == 0) return;
  std::memcpy(dac_, dac, DacBytes);
  MakeColours(dac_, order_, colours_);
}

// Gives `to` the DAC of `from` and the colours made from it, copied where
// both are in the same order.
void CopyDac(const Frame& from, Frame& to) {
  if (to.order_ != from.order_) {
    to.SetDac(from.dac_);
  } else if (std::memcmp(to.dac_, from.dac_, DacBytes) != 0) {
    std::memcpy(to.dac_, from.dac_, DacBytes);
    std::memcpy(to.colours_, from.colours_, sizeof to.colours_);
  }
}

namespace {

// What differs between the picture `source` shows and `previous`, the frame
// gathered before it (null for none: everything). The one place where a
// gathering compares: the rows from the first changed one to the last, and
// the DAC, unless the scanout's flags answer for them.
Changes Compare(const Source& source, const Scanout& scanout,
                const Frame* previous, RowSpan candidates) {
  Changes changes = Everything;
  if (previous == nullptr) return changes;
  // The flags speak of the retrace just before this one, and of the
  // picture at the same address.
  const bool follows = previous->retrace + 1 == scanout.retrace;
  if (follows && scanout.sameVram && previous->start == scanout.start) {
    changes.rows = {};
  } else {
    const int first = FirstChangedRow(source, previous->pixels, candidates);
    changes.rows = first == candidates.end
                       ? RowSpan{}
                       : RowSpan{first, ChangedRowsEnd(source, previous->pixels,
                                                       first, candidates.end)};
  }
  changes.dac = !(follows && scanout.sameDac) &&
                std::memcmp(previous->Dac(), scanout.dac, DacBytes) != 0;
  return changes;
}

}  // namespace

void Gather(const Scanout& scanout, const Frame* previous, RowSpan stale,
            Frame& frame, RowSpan candidates) {
  const Source source(scanout.vram, scanout.start);
  const Changes changes = Compare(source, scanout, previous, candidates);
  RowSpan copied = changes.rows;
  copied.Add(stale);
  if (!copied.Empty()) {
    source.Copy(copied.first, copied.end - copied.first,
                frame.pixels + Width * copied.first);
  }
  if (previous == nullptr || changes.dac) {
    frame.SetDac(scanout.dac);
  } else if (previous != &frame) {
    CopyDac(*previous, frame);
  }
  frame.changes = changes;
  frame.retrace = scanout.retrace;
  frame.start = scanout.start;
  frame.startMicros = scanout.startMicros;
}

Gatherer::Gatherer(int buffers, ColourOrder order)
    : stale_(static_cast<size_t>(buffers), AllRows) {
  for (int k = 0; k < buffers; ++k)
    frames_.push_back(std::make_unique<Frame>(order));
}

void Gatherer::Restart() {
  last_ = nullptr;
  remembered_ = 0;
  for (RowSpan& stale : stale_) stale = AllRows;
}

RowSpan Gatherer::Candidates(const Scanout& scanout) {
  // What is remembered speaks of the retraces up to the one before.
  if (last_ == nullptr || last_->retrace + 1 != scanout.retrace)
    remembered_ = 0;
  for (int k = 0; k < remembered_; ++k) {
    Since& since = Nth(k);
    if (scanout.writtenGranules == nullptr) {
      since.anywhere = true;
    } else if (!since.anywhere && scanout.writtenFirst < scanout.writtenEnd) {
      for (int w = scanout.writtenFirst; w < scanout.writtenEnd; ++w)
        since.written[w] |= scanout.writtenGranules[w];
      if (since.firstWord >= since.endWord) {
        since.firstWord = scanout.writtenFirst;
        since.endWord = scanout.writtenEnd;
      } else {
        since.firstWord = std::min<int>(since.firstWord, scanout.writtenFirst);
        since.endWord = std::max<int>(since.endWord, scanout.writtenEnd);
      }
    }
  }
  for (int k = remembered_ - 1; k >= 0; --k) {
    const Since& since = Nth(k);
    if (since.start != scanout.start) continue;
    if (since.anywhere) return AllRows;
    RowSpan rows = WrittenRows(since.written, scanout.start);
    rows.Add(since.changed);
    return rows;
  }
  return AllRows;
}

void Gatherer::Remember(const Frame& frame) {
  for (int k = 0; k < remembered_; ++k) Nth(k).changed.Add(frame.changes.rows);
  if (remembered_ == Remembered) {
    oldest_ = (oldest_ + 1) % Remembered;
    --remembered_;
  }
  Since& newest = Nth(remembered_++);
  newest.retrace = frame.retrace;
  newest.start = frame.start;
  newest.anywhere = false;
  std::fill(newest.written + newest.firstWord, newest.written + newest.endWord,
            uint64_t{0});
  newest.firstWord = newest.endWord = 0;
  newest.changed = {};
}

const Frame& Gatherer::Gather(const Scanout& scanout, Frame& into) {
  size_t mine = 0;
  while (frames_[mine].get() != &into) ++mine;
  const RowSpan candidates = Candidates(scanout);
  picture::Gather(scanout, last_, stale_[mine], into, candidates);
  Remember(into);
  for (size_t k = 0; k < frames_.size(); ++k) {
    if (k == mine) {
      stale_[k] = {};
    } else {
      stale_[k].Add(into.changes.rows);
    }
  }
  last_ = &into;
  return into;
}

}  // namespace picture
