// What one frame of each stage costs on the emulated PC, each beside a
// floor: the same bytes moved by plain memcpy and array code on linear
// buffers, the least the host can do for that frame. The figures are for
// the README; nothing here is asserted.
//
// Every emulated benchmark runs inside pc::Run on the virtual clock, with an
// observer that keeps nothing, so that retraces passed in a loop cost what
// they cost in a capture run without piling up samples. It starts as the
// program does, with the intro's own start-up (StartIntro), from the
// module state the program has at load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "glyphs/font.h"
#include "glyphs/resources/resources.h"
#include "glyphs/streams.h"
#include "intro/intro.h"
#include "intro/stages.h"
#include "intro/waves.h"
#include "pacing/timer.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/palette.h"
#include "vga/registers.h"
#include "vga/stretch.h"

namespace {

// The scroller's band (lines 135 to 194) and the zoom's logo position, as
// the stages use them.
constexpr uint16_t BandOffset = 135 * BytesPerLine;
constexpr uint16_t BandBytes = 60 * BytesPerLine;
constexpr int16_t LogoLeft = 50;
constexpr uint16_t NewColumnsX = StripColumns - 2;
constexpr uint32_t FadeStepMicros = 10000;

// Throws everything away.
struct NullObserver final : pc::Observer {
  void Output(const char*, size_t) override {}
};

// The intro's module state, as the program has it when it is loaded. The
// program runs once in its process; the benchmarks run its stages many
// times in one, each from this state again. The variables are the ones the
// modules' headers declare (those private to a module's file are loop
// variables that the stages set before they read them). Copied before any
// benchmark runs: the modules' variables are initialised statically, before
// any copy of them is made at start-up.
struct ModuleState {
  uint8_t* logoBitmap = LogoBitmap;
  uint8_t* scrollStrip = ScrollStrip;
  Font* fontSlot = FontSlot;
  uint8_t phase = Phase;
  uint8_t savedMode = SavedMode;
  uint16_t drawPage = DrawPage;
  uint8_t pageToggle = PageToggle;
  uint8_t timerFlag = TimerFlag;
  GlyphStream screenText = ScreenText;
  GlyphStream bitmapText = BitmapText;
  GlyphStream stripText = StripText;
  std::vector<uint8_t> workPalette{WorkPalette, WorkPalette + PaletteBytes};
  std::vector<int8_t> swingTable{SwingTable, SwingTable + SwingEntries};
  std::vector<uint16_t> rowTable{RowTable, RowTable + RowEntries};

  // Puts the modules' variables back as they were copied.
  void Restore() const {
    LogoBitmap = logoBitmap;
    ScrollStrip = scrollStrip;
    FontSlot = fontSlot;
    Phase = phase;
    SavedMode = savedMode;
    DrawPage = drawPage;
    PageToggle = pageToggle;
    TimerFlag = timerFlag;
    ScreenText = screenText;
    BitmapText = bitmapText;
    StripText = stripText;
    std::copy(workPalette.begin(), workPalette.end(), WorkPalette);
    std::copy(swingTable.begin(), swingTable.end(), SwingTable);
    std::copy(rowTable.begin(), rowTable.end(), RowTable);
  }
};
const ModuleState AsLoaded;

// Runs `body` on a freshly powered-on emulated PC, with the program as
// loaded, after the intro's start-up: the work buffers taken and cleared,
// the planar mode entered, the palette uploaded.
template <typename Body>
void OnMachine(Body body) {
  AsLoaded.Restore();
  NullObserver observer;
  pc::Run(pc::Options{}, observer, [&] {
    StartIntro();
    body();
  });
}

// The picture of the page at `page` as the program's own reads find it,
// plane by plane through Read Map Select; row-major.
std::vector<uint8_t> ReadPicture(uint16_t page) {
  std::vector<uint8_t> pixels(picture::Pixels);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    PortOut(GraphicsIndex, GcReadMapSelect);
    PortOut(GraphicsData, plane);
    for (int y = 0; y < 200; ++y) {
      for (int x = plane; x < 320; x += 4) {
        pixels[320 * y + x] =
            VideoRead(static_cast<uint16_t>(page + BytesPerLine * y + x / 4));
      }
    }
  }
  return pixels;
}

// The phase at which the zoom draws its largest logo: the largest swing.
uint8_t LargestSwingPhase() {
  BuildWaveTables();
  uint8_t best = 0;
  for (int p = 0; p < 256; ++p) {
    if (SwingTable[p] > SwingTable[best]) best = static_cast<uint8_t>(p);
  }
  return best;
}

// The page offset of the logo's top line for a swing, as the zoom computes
// it.
uint16_t LogoRowOffset(int16_t swing) {
  return static_cast<uint16_t>(((swing + 40) >> 1) * BytesPerLine);
}

// The backdrop (as a linear picture) and the logo bitmap as the intro draws
// them, so that the floors move the same bytes and skip the same zeros.
struct IntroPictures {
  std::vector<uint8_t> backdrop = std::vector<uint8_t>(picture::Pixels);
  std::vector<uint8_t> logo = std::vector<uint8_t>(LogoBitmapBytes);
};

IntroPictures DrawIntroPictures() {
  IntroPictures pictures;
  OnMachine([&] {
    BuildBackdrop();
    RenderLogo();
    pictures.backdrop = ReadPicture(BackdropPage);
    std::copy(LogoBitmap, LogoBitmap + LogoBitmapBytes, pictures.logo.begin());
  });
  return pictures;
}

// ------------------------------------------------------------ zoom frame

// The full-page latch copy of the backdrop into the draw page, and the
// largest logo stretched over it.
void BM_ZoomFrame(benchmark::State& state) {
  OnMachine([&] {
    BuildBackdrop();
    RenderLogo();
    const uint8_t phase = LargestSwingPhase();
    const int16_t swing = SwingTable[phase];
    SetDrawPage(PageB);
    for (auto _ : state) {
      CopyToDrawPage(BackdropPage, 0, PageBytes);
      StretchLogo(LogoBitmap, LogoLeft, LogoRowOffset(swing), LogoWidth,
                  LogoHeight, static_cast<uint16_t>(swing + 60),
                  &SwingTable[phase]);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_ZoomFrame);

// The same frame on a linear 320 x 200 picture: memcpy of the 64,000
// backdrop bytes, then every logo line resampled with the same 8.8 stepping
// and written pixel by pixel, skipping zeros (on this kind of host faster
// than a select that writes every pixel).
void BM_ZoomFrameFloor(benchmark::State& state) {
  const IntroPictures pictures = DrawIntroPictures();
  const std::vector<uint8_t>& backdrop = pictures.backdrop;
  const std::vector<uint8_t>& logo = pictures.logo;
  std::vector<uint8_t> page(picture::Pixels);
  const uint8_t phase = LargestSwingPhase();
  const int16_t swing = SwingTable[phase];
  const int lines = swing + 60;
  const int top = (swing + 40) >> 1;
  for (auto _ : state) {
    std::memcpy(page.data(), backdrop.data(), picture::Pixels);
    for (int i = 0; i < lines; ++i) {
      const int d = SwingTable[phase + i];
      const int width = LogoWidth + 2 * d;
      const uint8_t* row = &logo[LogoWidth * (LogoHeight * i / lines)];
      uint8_t* out = &page[320 * (top + i) + LogoLeft - d];
      const uint32_t step = (LogoWidth << 8) / width;
      uint32_t q = 0;
      for (int x = 0; x < width; ++x, q += step) {
        const uint8_t v = row[q >> 8];
        if (v != 0) out[x] = v;
      }
    }
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ZoomFrameFloor);

// -------------------------------------------------------- scroller frame

// Band restore, CompositeStrip, AdvanceStrip and the two new columns; the
// stream starts over when the message has run out, as a long run would
// otherwise end up drawing nothing.
void BM_ScrollerFrame(benchmark::State& state) {
  OnMachine([&] {
    BuildBackdrop();
    BuildWaveTables();
    LoadScrollFont();
    BeginStripText(ScrollScript, FontSlot, StripColumns);
    SetDrawPage(PageB);
    Phase = 0;
    for (auto _ : state) {
      CopyToDrawPage(static_cast<uint16_t>(BackdropPage + BandOffset),
                     BandOffset, BandBytes);
      CompositeStrip();
      AdvanceStrip();
      DrawStripText(ScrollStrip, NewColumnsX, NewColumnsX * StripRows);
      Phase = static_cast<uint8_t>(Phase - 4);
      if (StripText.stopSeen)
        BeginStripText(ScrollScript, FontSlot, StripColumns);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_ScrollerFrame);

// The same on linear buffers: memcpy of the band's 19,200 bytes, the strip
// added column by column along RowTable, memmove of the strip, and two new
// columns copied in.
void BM_ScrollerFrameFloor(benchmark::State& state) {
  const std::vector<uint8_t> backdrop = DrawIntroPictures().backdrop;
  BuildWaveTables();
  std::vector<uint8_t> page(picture::Pixels);
  std::vector<uint8_t> strip(ScrollStripBytes), glyph(2 * StripRows);
  for (size_t k = 0; k < glyph.size(); ++k)
    glyph[k] = static_cast<uint8_t>(k % 2 == 0 ? 0 : 201 + k % 16);
  uint8_t phase = 0;
  constexpr int bandStart = 135 * 320;
  constexpr int bandBytes = 60 * 320;
  for (auto _ : state) {
    std::memcpy(&page[bandStart], &backdrop[bandStart], bandBytes);
    for (int x = 0; x < StripColumns; ++x) {
      const int line = RowTable[static_cast<uint8_t>(x + phase)] / 80;
      uint8_t* out = &page[320 * line + x];
      const uint8_t* column = &strip[StripRows * x];
      for (int r = 0; r < StripRows; ++r)
        out[320 * r] = static_cast<uint8_t>(out[320 * r] + column[r]);
    }
    std::memmove(strip.data(), strip.data() + 2 * StripRows,
                 ScrollStripBytes - 2 * StripRows);
    std::memcpy(&strip[ScrollStripBytes - 2 * StripRows], glyph.data(),
                2 * StripRows);
    phase = static_cast<uint8_t>(phase - 4);
    benchmark::DoNotOptimize(page.data());
    benchmark::DoNotOptimize(strip.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollerFrameFloor);

// ------------------------------------------------------------- fade pass

// The built-in palette with every component that is not 0 taken down by 1,
// as one pass of the fade does it.
void FadeStep(Palette& working) {
  std::memcpy(working, BuiltInPalette, PaletteBytes);
  for (uint16_t i = 0; i < PaletteBytes; i++) {
    if (working[i] != 0) working[i]--;
  }
}

// One pass of the fade as FadeToBlack makes it: every component that is not
// 0 taken down by 1, the wait for the retrace, the upload of 768 bytes
// through the DAC's data port, and the timer's interval. Each pass starts
// from the built-in palette, so every pass does the same work.
void BM_FadePass(benchmark::State& state) {
  OnMachine([&] {
    Palette working;
    for (auto _ : state) {
      FadeStep(working);
      WaitRetrace();
      SetPalette(0, 256, working);
      StartTimer(FadeStepMicros);
      WaitTimer();
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_FadePass);

// The pass without the waits, to tell the upload from the clock's work.
void BM_FadeUpload(benchmark::State& state) {
  OnMachine([&] {
    Palette working;
    for (auto _ : state) {
      FadeStep(working);
      SetPalette(0, 256, working);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(BM_FadeUpload);

// The same bytes on the host: the decrement, then memcpy into a DAC array.
void FadeFloor(benchmark::State& state) {
  Palette working;
  uint8_t dac[PaletteBytes];
  for (auto _ : state) {
    std::memcpy(working, BuiltInPalette, PaletteBytes);
    for (uint16_t i = 0; i < PaletteBytes; i++) {
      if (working[i] != 0) working[i]--;
    }
    benchmark::DoNotOptimize(working);
    std::memcpy(dac, working, PaletteBytes);
    benchmark::DoNotOptimize(dac);
    benchmark::ClobberMemory();
  }
}
void BM_FadePassFloor(benchmark::State& state) {
  FadeFloor(state);
}
BENCHMARK(BM_FadePassFloor);
void BM_FadeUploadFloor(benchmark::State& state) {
  FadeFloor(state);
}
BENCHMARK(BM_FadeUploadFloor);

// ---------------------------------------------------- a retrace's frame

// Planes where every plane byte differs from its neighbours, in two
// versions that differ in every row of the page at PageB, as the two pages
// of a flip or two frames of the zoom do.
std::vector<uint32_t> SampleVram(uint32_t seed) {
  std::vector<uint32_t> vram(65536);
  for (uint32_t a = 0; a < vram.size(); ++a) vram[a] = (a + seed) * 2654435761u;
  return vram;
}

// The built-in palette with every component taken down by `step` (but not
// below 0), as a pass of the fade makes it.
std::vector<uint8_t> FadedPalette(int step) {
  std::vector<uint8_t> dac(BuiltInPalette, BuiltInPalette + PaletteBytes);
  for (uint8_t& c : dac) c = static_cast<uint8_t>(c > step ? c - step : 0);
  return dac;
}

// The display's frame of one retrace whose picture changed in every row
// since the frame before: the shown page gathered in place from the planes
// into 64,000 colour indexes, the rows compared to find what changed. The
// DAC stays, so its colours are not made again.
void BM_SampleIndexed(benchmark::State& state) {
  const std::vector<uint32_t> vram[2] = {SampleVram(0), SampleVram(1)};
  const auto frame = std::make_unique<picture::Frame>();
  picture::Gather({vram[1].data(), PageB, BuiltInPalette, 0, 0}, nullptr,
                  picture::AllRows, *frame);
  uint64_t n = 0;
  for (auto _ : state) {
    picture::Gather({vram[n % 2].data(), PageB, BuiltInPalette, n, 0},
                    frame.get(), {}, *frame);
    ++n;
    benchmark::DoNotOptimize(frame->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleIndexed);

// The floor: memcpy of 64,000 bytes of a linear picture.
void BM_SampleIndexedFloor(benchmark::State& state) {
  const std::vector<uint8_t> linear(picture::Pixels, 7);
  std::vector<uint8_t> pixels(picture::Pixels);
  for (auto _ : state) {
    std::memcpy(pixels.data(), linear.data(), picture::Pixels);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleIndexedFloor);

// The frame of a retrace that shows what the one before showed (most
// retraces of the scroller): every row compared, nothing copied.
void BM_SampleUnchanged(benchmark::State& state) {
  const std::vector<uint32_t> vram = SampleVram(0);
  const auto frame = std::make_unique<picture::Frame>();
  picture::Gather({vram.data(), PageB, BuiltInPalette, 0, 0}, nullptr,
                  picture::AllRows, *frame);
  uint64_t n = 0;
  for (auto _ : state) {
    picture::Gather({vram.data(), PageB, BuiltInPalette, ++n, 0}, frame.get(),
                    {}, *frame);
    benchmark::DoNotOptimize(frame->pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleUnchanged);

// The floor: memcmp of two linear pictures of 64,000 bytes that are the
// same.
void BM_SampleUnchangedFloor(benchmark::State& state) {
  const std::vector<uint8_t> a(picture::Pixels, 7), b(picture::Pixels, 7);
  for (auto _ : state) {
    int same = std::memcmp(a.data(), b.data(), picture::Pixels);
    benchmark::DoNotOptimize(same);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleUnchangedFloor);

// Each of a picture's indexes looked up in `colours`, as the window's
// texture takes them; the same loop for a frame and for its floor.
__attribute__((noinline)) void LookUp(const uint32_t* colours,
                                      const uint8_t* pixels, uint32_t* rgb) {
  for (int k = 0; k < picture::Pixels; ++k) rgb[k] = colours[pixels[k]];
}

// The frame turned into RGB, as the window's texture takes it: gathered
// with a DAC that changed since the frame before (a pass of the fade), so
// that its colours are made, then each index looked up in them.
void BM_SampleRgb(benchmark::State& state) {
  const std::vector<uint32_t> vram[2] = {SampleVram(0), SampleVram(1)};
  const std::vector<uint8_t> dacs[2] = {FadedPalette(0), FadedPalette(1)};
  const auto frame = std::make_unique<picture::Frame>();
  picture::Gather({vram[1].data(), PageB, dacs[1].data(), 0, 0}, nullptr,
                  picture::AllRows, *frame);
  std::vector<uint32_t> rgb(picture::Pixels);
  uint64_t n = 0;
  for (auto _ : state) {
    picture::Gather({vram[n % 2].data(), PageB, dacs[n % 2].data(), n, 0},
                    frame.get(), {}, *frame);
    ++n;
    LookUp(frame->Colours(), frame->pixels, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleRgb);

// The floor: the colours made once, then the same lookup from a linear
// picture of indexes.
void BM_SampleRgbFloor(benchmark::State& state) {
  std::vector<uint8_t> linear(picture::Pixels);
  for (int k = 0; k < picture::Pixels; ++k)
    linear[k] = static_cast<uint8_t>(k * 2654435761u >> 24);
  std::vector<uint32_t> rgb(picture::Pixels);
  uint32_t colours[256];
  for (auto _ : state) {
    picture::MakeColours(BuiltInPalette, picture::ColourOrder::Argb, colours);
    LookUp(colours, linear.data(), rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SampleRgbFloor);

// ------------------------------------------------------------ the ratios

// Prints the usual table, then each figure as a multiple of its floor (the
// benchmark of the same name ending in "Floor"), from CPU time per
// iteration; with repetitions, from their medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single =
          run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      times_[run.run_name.function_name] =
          run.GetAdjustedCPUTime() * Scale(run.time_unit);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-18s %12s %12s %8s\n", "figure", "emulated ns", "floor ns",
                "ratio");
    for (const auto& [name, nanos] : times_) {
      const std::string floorName = name + "Floor";
      const auto floor = times_.find(floorName);
      if (floor == times_.end()) continue;
      std::printf("%-18s %12.0f %12.0f %8.2f\n", name.substr(3).c_str(), nanos,
                  floor->second, nanos / floor->second);
    }
  }

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
