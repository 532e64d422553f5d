// The shown picture as the front ends and tools share it: the frame
// gathered from plane-packed memory and what it says changed, the DAC's
// colours in 8 bits, the nearest-neighbour layout of a larger image, and
// the PNG writer, read back with libpng.
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "picture/png.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/machines/layout_rule.h"
#include "tests/support/processes/files.h"

namespace {

TEST(PictureColours, SixBitComponentsWidenRounded) {
  // v * 255 / 63, rounded to the nearest, worked by hand.
  const struct {
    uint8_t v, widened;
  } cases[] = {{0, 0},    {1, 4},    {2, 8},    {12, 49},
               {32, 130}, {47, 190}, {62, 251}, {63, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(picture::WidenComponent(c.v), c.widened) << int{c.v};
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(picture::WidenComponent(static_cast<uint8_t>(v)),
              std::lround(v * 255.0 / 63.0))
        << v;
    // Only the DAC's six bits count.
    EXPECT_EQ(picture::WidenComponent(static_cast<uint8_t>(v | 0xC0)),
              picture::WidenComponent(static_cast<uint8_t>(v)));
  }
}

// The bytes red, green, blue, alpha in memory (a canvas's) and the
// 0xAARRGGBB words (SDL's ARGB8888) are the same opaque colours, entry 0
// red first, and each unpacks to its channels.
TEST(PictureColours, TriplesAndWordsAgree) {
  uint8_t dac[picture::DacBytes];
  for (int i = 0; i < picture::DacBytes; ++i)
    dac[i] = static_cast<uint8_t>(i * 7 % 64);
  uint32_t words[picture::DacEntries], rgba[picture::DacEntries];
  picture::MakeColours(dac, picture::ColourOrder::Argb, words);
  picture::MakeColours(dac, picture::ColourOrder::Rgba, rgba);
  for (int i = 0; i < picture::DacEntries; ++i) {
    const uint8_t r = picture::WidenComponent(dac[3 * i]);
    const uint8_t g = picture::WidenComponent(dac[3 * i + 1]);
    const uint8_t b = picture::WidenComponent(dac[3 * i + 2]);
    EXPECT_EQ(words[i], 0xFF000000u | r << 16 | g << 8 | b) << i;
    uint8_t bytes[4];
    std::memcpy(bytes, &rgba[i], 4);
    EXPECT_EQ(bytes[0], r) << i;
    EXPECT_EQ(bytes[1], g) << i;
    EXPECT_EQ(bytes[2], b) << i;
    EXPECT_EQ(bytes[3], 255) << i;
    const picture::Rgb colour{r, g, b};
    EXPECT_EQ(picture::UnpackColour(words[i], picture::ColourOrder::Argb),
              colour)
        << i;
    EXPECT_EQ(picture::UnpackColour(rgba[i], picture::ColourOrder::Rgba),
              colour)
        << i;
  }
}

// ------------------------------------------------------------ the gather

// Plane-packed memory where every plane byte differs from its neighbours.
std::vector<uint32_t> Planes(uint32_t seed) {
  std::vector<uint32_t> vram(picture::VramWords);
  std::mt19937 random(seed);
  for (uint32_t& word : vram) word = random();
  return vram;
}

bool Shows(const picture::Frame& frame, const std::vector<uint8_t>& pixels) {
  return std::memcmp(frame.pixels, pixels.data(), picture::Pixels) == 0;
}

// Pages that lie wholly below 65,536 words and pages that wrap past it: in
// the middle of a row (65456 + 80 k + 40), at a row's end (65456), and
// after the first word (65535).
const uint16_t Starts[] = {0, 16128, 49536, 65456, 65496, 65535, 40000};

// From scratch, every page is gathered by the layout rule, with the start
// address, the retrace and the DAC it was read with, and everything new.
TEST(PictureGather, EveryPageByTheLayoutRule) {
  const std::vector<uint32_t> vram = Planes(1);
  std::vector<uint8_t> dac(picture::DacBytes);
  for (int i = 0; i < picture::DacBytes; ++i)
    dac[i] = static_cast<uint8_t>(i % 64);
  const auto frame = std::make_unique<picture::Frame>();
  for (const uint16_t start : Starts) {
    picture::Gather({vram.data(), start, dac.data(), 77, 5}, nullptr,
                    picture::AllRows, *frame);
    EXPECT_TRUE(Shows(*frame, ByTheRule(vram, start))) << start;
    EXPECT_EQ(frame->start, start);
    EXPECT_EQ(frame->retrace, 77u);
    EXPECT_EQ(frame->startMicros, 5);
    EXPECT_EQ(std::memcmp(frame->Dac(), dac.data(), picture::DacBytes), 0);
    EXPECT_EQ(frame->changes.rows.first, 0);
    EXPECT_EQ(frame->changes.rows.end, 200);
    EXPECT_TRUE(frame->changes.dac);
  }
}

// Gathered in place after a change to some rows, a frame shows the new
// picture and says which rows changed: from the first that differs to the
// last, none for a picture that stayed. On pages that wrap too, with the
// change in the part past the wrap, and from one page to another.
TEST(PictureGather, InPlaceTheChangedRowsFromFirstToLast) {
  const struct {
    int first, last;  // rows to change; first < 0: none
  } cases[] = {{-1, -1}, {0, 0},    {199, 199}, {135, 194},
               {3, 3},   {10, 180}, {0, 199},   {7, 8}};
  std::vector<uint8_t> dac(picture::DacBytes, 1);
  for (const uint16_t start : Starts) {
    std::vector<uint32_t> vram = Planes(start);
    const auto frame = std::make_unique<picture::Frame>();
    picture::Gather({vram.data(), start, dac.data(), 0, 0}, nullptr,
                    picture::AllRows, *frame);
    for (const auto& c : cases) {
      // The first row's last word and the last row's middle one, a plane
      // byte each: the rows between stay.
      if (c.first >= 0) {
        vram[static_cast<uint16_t>(start + 80 * c.first + 79)] ^= 0x100;
        vram[static_cast<uint16_t>(start + 80 * c.last + 40)] ^= 0x1;
      }
      picture::Gather({vram.data(), start, dac.data(), 1, 0}, frame.get(), {},
                      *frame);
      ASSERT_TRUE(Shows(*frame, ByTheRule(vram, start)))
          << start << ": rows " << c.first << " to " << c.last;
      EXPECT_EQ(frame->changes.rows.Empty(), c.first < 0) << start;
      if (c.first >= 0) {
        EXPECT_EQ(frame->changes.rows.first, c.first) << start;
        EXPECT_EQ(frame->changes.rows.end, c.last + 1) << start;
      }
      EXPECT_FALSE(frame->changes.dac);
    }
    // To another page: every row differs.
    const uint16_t other = static_cast<uint16_t>(start + 16128);
    picture::Gather({vram.data(), other, dac.data(), 2, 0}, frame.get(), {},
                    *frame);
    EXPECT_TRUE(Shows(*frame, ByTheRule(vram, other))) << other;
    EXPECT_EQ(frame->changes.rows.first, 0);
    EXPECT_EQ(frame->changes.rows.end, 200);
  }
}

// The machine's flags that nothing was written since the retrace before
// stand for the comparison only when `previous` is that retrace's frame (and,
// for the picture, at the same start address): then a picture and a DAC
// that did change (written behind the flags' back here) count as unchanged;
// otherwise the rows and the DAC are compared as ever.
TEST(PictureGather, TheUnchangedFlagsOnlyForTheRetraceJustBefore) {
  const struct {
    uint64_t retrace;  // the previous frame's is 4
    uint16_t start;    // the previous frame's is 0
    bool sameVram, sameDac;
    bool rowsTaken, dacTaken;  // whether Gather takes the flags' word
  } cases[] = {
      {5, 0, true, true, true, true},      {5, 0, true, false, true, false},
      {5, 0, false, true, false, true},    {6, 0, true, true, false, false},
      {5, 16128, true, true, false, true}, {4, 0, true, true, false, false},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> vram = Planes(3);
    std::vector<uint8_t> dac(picture::DacBytes, 1);
    const auto frame = std::make_unique<picture::Frame>();
    picture::Gather({vram.data(), 0, dac.data(), 4, 0}, nullptr,
                    picture::AllRows, *frame);
    vram[c.start + 80 * 50] ^= 0x1;
    dac[30] = 2;
    picture::Gather(
        {vram.data(), c.start, dac.data(), c.retrace, 0, c.sameVram, c.sameDac},
        frame.get(), {}, *frame);
    EXPECT_EQ(frame->changes.rows.Empty(), c.rowsTaken)
        << c.retrace << " " << c.start;
    EXPECT_EQ(frame->changes.dac, !c.dacTaken) << c.retrace << " " << c.start;
    if (!c.rowsTaken) {
      EXPECT_TRUE(Shows(*frame, ByTheRule(vram, c.start)));
    }
  }
}

// A new DAC with the same pixels changes the colours and nothing else; the
// same DAC again changes nothing. The colours are always the DAC's.
TEST(PictureGather, ADacThatChangedWithoutThePixels) {
  const std::vector<uint32_t> vram = Planes(7);
  std::vector<uint8_t> dac(picture::DacBytes, 0);
  const auto frame = std::make_unique<picture::Frame>();
  picture::Gather({vram.data(), 0, dac.data(), 0, 0}, nullptr, picture::AllRows,
                  *frame);
  EXPECT_EQ(frame->Colour(9), 0xFF000000u);
  dac[3 * 9] = 63;      // entry 9 red
  dac[3 * 9 + 2] = 32;  // and some blue
  picture::Gather({vram.data(), 0, dac.data(), 1, 0}, frame.get(), {}, *frame);
  EXPECT_TRUE(frame->changes.dac);
  EXPECT_TRUE(frame->changes.rows.Empty());
  EXPECT_EQ(frame->changes.Redrawn().end, 200);  // every colour may differ
  EXPECT_EQ(frame->Colour(9), 0xFFFF0082u);
  EXPECT_EQ(frame->Dac()[27], 63);
  picture::Gather({vram.data(), 0, dac.data(), 2, 0}, frame.get(), {}, *frame);
  EXPECT_FALSE(frame->changes.Any());
  EXPECT_EQ(frame->Colour(9), 0xFFFF0082u);

  // Into another frame that holds an older DAC: the colours of the new one,
  // whether they are copied from the frame before or made.
  const auto other = std::make_unique<picture::Frame>();
  picture::Gather({vram.data(), 0, dac.data(), 3, 0}, frame.get(),
                  picture::AllRows, *other);
  EXPECT_FALSE(other->changes.Any());
  EXPECT_EQ(other->Colour(9), 0xFFFF0082u);
  EXPECT_TRUE(other->SamePicture(*frame));
}

// Gathered into a buffer that holds an older picture, as the mailbox's
// three do: the rows that differ from the frame before are found by
// comparing with it, and the buffer's stale rows are copied besides.
TEST(PictureGather, IntoABufferWithStaleRows) {
  std::vector<uint32_t> vram = Planes(3);
  const std::vector<uint8_t> dac(picture::DacBytes, 5);
  const uint16_t start = 65456;  // a page that wraps
  const auto older = std::make_unique<picture::Frame>();
  const auto previous = std::make_unique<picture::Frame>();
  picture::Gather({vram.data(), start, dac.data(), 0, 0}, nullptr,
                  picture::AllRows, *older);
  vram[static_cast<uint16_t>(start + 80 * 20)] ^= 0xFF;  // row 20
  picture::Gather({vram.data(), start, dac.data(), 1, 0}, older.get(),
                  picture::AllRows, *previous);
  EXPECT_EQ(previous->changes.rows.first, 20);
  EXPECT_EQ(previous->changes.rows.end, 21);
  vram[static_cast<uint16_t>(start + 80 * 150 + 3)] ^= 0xFF00;  // row 150
  // `older` lacks row 20's change: it is stale there.
  picture::Gather({vram.data(), start, dac.data(), 2, 0}, previous.get(),
                  {20, 21}, *older);
  EXPECT_TRUE(Shows(*older, ByTheRule(vram, start)));
  EXPECT_EQ(older->changes.rows.first, 150);
  EXPECT_EQ(older->changes.rows.end, 151);
}

// The gatherer's buffers, handed round as the mailbox hands them (and one
// skipped for a while, as a display that takes no frame leaves it): each
// frame shows the picture by the layout rule, and its changes are the rows
// that differ from the frame gathered just before, whichever buffer that
// was. After a restart the first frame is new again.
TEST(PictureGatherer, BuffersThatChangeHandsShowEveryPicture) {
  std::vector<uint32_t> vram = Planes(4);
  const std::vector<uint8_t> dac(picture::DacBytes, 9);
  const uint16_t start = 65496;  // a page that wraps within a row
  picture::Gatherer gatherer(3);
  // The buffer gathered into at each retrace, and the row changed before.
  const struct {
    int buffer, row;
  } steps[] = {{0, -1}, {1, 10},  {2, 199}, {1, 0},
               {1, 57}, {0, 120}, {2, -1},  {0, 33}};
  for (uint64_t n = 0; n < std::size(steps); ++n) {
    const auto& step = steps[n];
    if (step.row >= 0)
      vram[static_cast<uint16_t>(start + 80 * step.row + 7)] ^= 0x00FF0000;
    const picture::Frame& frame = gatherer.Gather(
        {vram.data(), start, dac.data(), n, 0}, gatherer.Buffer(step.buffer));
    EXPECT_EQ(&frame, &gatherer.Buffer(step.buffer));
    EXPECT_EQ(gatherer.Last(), &frame);
    EXPECT_TRUE(Shows(frame, ByTheRule(vram, start))) << n;
    const picture::RowSpan expected =
        n == 0         ? picture::AllRows
        : step.row < 0 ? picture::RowSpan{}
                       : picture::RowSpan{step.row, step.row + 1};
    EXPECT_EQ(frame.changes.rows.first, expected.first) << n;
    EXPECT_EQ(frame.changes.rows.end, expected.end) << n;
    EXPECT_EQ(frame.changes.dac, n == 0) << n;
  }
  gatherer.Restart();
  EXPECT_EQ(gatherer.Last(), nullptr);
  const picture::Frame& again = gatherer.Gather(
      {vram.data(), start, dac.data(), 0, 0}, gatherer.Buffer(1));
  EXPECT_TRUE(again.changes.dac);
  EXPECT_EQ(again.changes.rows.first, 0);
  EXPECT_EQ(again.changes.rows.end, picture::Height);
}

// Told where video memory was written, the gatherer compares only rows
// that can differ: those written since the page shown was last gathered,
// and those that changed in the frames between. Two pages that differ in
// row 5 alone, shown A, B, A with nothing written: the second A differs
// from B in row 5 though nothing was written there. Then a write in row 40
// of A, told as written where it is (or told nowhere, wrongly, to show
// that the granules are what it goes by).
TEST(PictureGatherer, ComparesTheRowsWrittenAndThoseChangedBetween) {
  std::vector<uint32_t> vram = Planes(4);
  const std::vector<uint8_t> dac(picture::DacBytes, 9);
  constexpr uint16_t pageA = 0, pageB = 16000;
  std::copy_n(vram.begin() + pageA, 16000, vram.begin() + pageB);
  vram[pageB + 80 * 5 + 2] ^= 0x0000FF00;
  uint64_t nothing[picture::WrittenWords] = {};
  uint64_t row40[picture::WrittenWords] = {};
  const int granule = (pageA + 80 * 40 + 9) / picture::WrittenGranuleWords;
  row40[granule / 64] = uint64_t{1} << (granule % 64);
  picture::Gatherer gatherer;
  const auto show = [&](uint64_t n, uint16_t start, const uint64_t* written) {
    picture::Scanout scanout{vram.data(), start, dac.data(), n, 0};
    scanout.writtenGranules = written;
    return gatherer.Gather(scanout).changes.rows;
  };
  show(0, pageA, nothing);
  EXPECT_EQ(show(1, pageB, nothing).first, 5);
  const picture::RowSpan back = show(2, pageA, nothing);
  EXPECT_EQ(back.first, 5);
  EXPECT_EQ(back.end, 6);
  vram[pageA + 80 * 40 + 9] ^= 0x00FF0000;
  const picture::RowSpan written = show(3, pageA, row40);
  EXPECT_EQ(written.first, 40);
  EXPECT_EQ(written.end, 41);
  vram[pageA + 80 * 40 + 9] ^= 0x00FF0000;
  EXPECT_TRUE(show(4, pageA, nothing).Empty());
}

// How many image rows (or columns) show each picture row (or column).
std::vector<int> Repeats(const std::vector<uint16_t>& map, int source) {
  std::vector<int> repeats(static_cast<size_t>(source));
  for (size_t i = 0; i < map.size(); ++i) {
    ++repeats[map[i]];
    if (i > 0) {
      EXPECT_GE(map[i], map[i - 1]) << i;
    }
  }
  return repeats;
}

// Whole multiples make blocks of one size; 480 rows repeat the picture's
// 2, 3, 2, 3, 2 times for every 5 (12 rows for 5), as nearest neighbour
// from the centre of each image row gives.
TEST(PictureLayout, NearestNeighbourBlocks) {
  const struct {
    int width, height;
    std::vector<int> columnRepeats, rowRepeats;  // one period of each
  } cases[] = {
      {320, 200, {1}, {1}},
      {640, 400, {2}, {2}},
      {1600, 1200, {5}, {6}},
      {640, 480, {2}, {2, 3, 2, 3, 2}},
  };
  for (const auto& c : cases) {
    const picture::ImageLayout layout(c.width, c.height);
    const std::vector<int> columns = Repeats(layout.column, picture::Width);
    const std::vector<int> rows = Repeats(layout.row, picture::Height);
    for (int x = 0; x < picture::Width; ++x)
      ASSERT_EQ(columns[x], c.columnRepeats[x % c.columnRepeats.size()])
          << c.width << " x " << c.height << ", column " << x;
    for (int y = 0; y < picture::Height; ++y)
      ASSERT_EQ(rows[y], c.rowRepeats[y % c.rowRepeats.size()])
          << c.width << " x " << c.height << ", row " << y;
  }
  // A row drawn from a column on: the picture's pixels under those columns.
  std::vector<uint8_t> pixels(picture::Pixels);
  for (int i = 0; i < picture::Pixels; ++i)
    pixels[i] = static_cast<uint8_t>(i * 31 % 251);
  const picture::ImageLayout layout(1600, 1200);
  uint8_t line[7];
  layout.DrawRow(pixels.data(), 13, 9, 7, line);  // picture row 2
  const int from[7] = {1, 2, 2, 2, 2, 2, 3};      // image columns 9 to 15
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(line[i], pixels[picture::Width * 2 + from[i]]) << i;
}

// A picture through a layout: a palette PNG of the layout's size, its 256
// entries the DAC widened, each pixel the index of the picture pixel the
// layout maps it to, and the pixel aspect that shows the image at 4:3.
TEST(PicturePng, PaletteImageAtFourByThree) {
  const auto frame = std::make_unique<picture::Frame>();
  picture::Frame& shown = *frame;
  for (int i = 0; i < picture::Pixels; ++i)
    shown.pixels[i] = static_cast<uint8_t>(i % 320 + 3 * (i / 320));
  uint8_t dac[picture::DacBytes];
  for (int i = 0; i < picture::DacBytes; ++i)
    dac[i] = static_cast<uint8_t>((i * 5 + i / 3) % 64);
  shown.SetDac(dac);
  const struct {
    int width, height;
    png_uint_32 across, down;
  } cases[] = {
      {320, 200, 6, 5}, {960, 600, 6, 5}, {1600, 1200, 1, 1}, {640, 480, 1, 1}};
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string path = dir / "shown.png";
    const picture::ImageLayout layout(c.width, c.height);
    std::string error;
    ASSERT_TRUE(picture::WritePicturePng(path, shown, layout, error)) << error;
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(c.height));
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 768u);
    for (int i = 0; i < picture::DacBytes; ++i)
      ASSERT_EQ(png.palette[i], std::lround(dac[i] * 255.0 / 63.0)) << i;
    EXPECT_TRUE(png.hasPhys);
    EXPECT_EQ(png.physX, c.across) << c.width;
    EXPECT_EQ(png.physY, c.down) << c.width;
    EXPECT_EQ(png.physUnit, PNG_RESOLUTION_UNKNOWN);
    ASSERT_EQ(png.pixels.size(), size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(
            png.pixels[size_t(y) * c.width + x],
            shown.pixels[picture::Width * layout.row[y] + layout.column[x]])
            << c.width << " x " << c.height << " at " << x << "," << y;
      }
    }
  }
}

// RGB rows as drawn, with no pHYs unless asked; a path that cannot be
// written is refused with its name.
TEST(PicturePng, RgbRowsAndAPathThatCannotBeWritten) {
  ScratchDir dir;
  picture::PngImage image;
  image.width = 3;
  image.height = 2;
  image.drawRow = [](int y, uint8_t* line) {
    for (int i = 0; i < 9; ++i) line[i] = static_cast<uint8_t>(40 * y + i);
  };
  std::string error;
  ASSERT_TRUE(picture::WritePng(dir / "rgb.png", image, error)) << error;
  const DecodedPng png = ReadPng(dir / "rgb.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.depth, 8);
  EXPECT_FALSE(png.hasPhys);
  EXPECT_TRUE(png.palette.empty());
  EXPECT_EQ(png.pixels,
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8,  //
                                  40, 41, 42, 43, 44, 45, 46, 47, 48}));

  const std::string missing = dir / "missing/rgb.png";
  EXPECT_FALSE(picture::WritePng(missing, image, error));
  EXPECT_NE(error.find("\"" + missing + "\""), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
