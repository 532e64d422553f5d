// The emulated PC as the intro relies on it: the VGA's memory path and
// registers, the retrace and its start-address latch, the DAC, and the
// heap (the BIOS's event wait and keyboard: tests/pacing/).
#include "platform/pc/machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "platform/platform.h"
#include "tests/support/machines/test_machine.h"
#include "vga/pages.h"
#include "vga/registers.h"

namespace {

constexpr uint64_t FirstRetrace = 357600;
constexpr uint64_t Frame = 359200;

void SetRegister(uint16_t indexPort, uint8_t index, uint8_t value) {
  PortOut(indexPort, index);
  PortOut(static_cast<uint16_t>(indexPort + 1), value);
}

class Planar : public ::testing::Test {
 protected:
  void SetUp() override {
    DrawPage = PageA;
    PageToggle = 0;
    EnterPlanarMode();
  }
  pc::TestMachine machine;
};

TEST_F(Planar, EnteringTheModeSetsTheRegistersItNeeds) {
  EXPECT_EQ(machine.Sequencer(SeqMemoryMode) & 0x0C, 0x04);  // chain 4 off
  EXPECT_EQ(machine.Sequencer(SeqMapMask), 0x0F);
  EXPECT_EQ(machine.Crtc(CrtcUnderline) & 0x40, 0);
  EXPECT_EQ(machine.Crtc(CrtcModeControl) & 0x40, 0x40);
  EXPECT_EQ(machine.Graphics(GcGraphicsMode), 0x40);  // 256 colours, mode 0
  EXPECT_EQ(SavedMode, 0x03);
  EXPECT_EQ(machine.Now(), 0u);  // nothing so far waited
}

TEST_F(Planar, WritesReachOnlyThePlanesTheMapMaskEnables) {
  struct Case {
    uint8_t mask;
    uint32_t expected;
  } cases[] = {{0x01, 0x000000AA}, {0x02, 0x0000AA00}, {0x05, 0x00AA00AA},
               {0x0F, 0xAAAAAAAA}, {0x88, 0xAA000000}, {0x00, 0x00000000}};
  for (const Case& c : cases) {
    machine.Vram()[100] = 0;
    SetRegister(SequencerIndex, SeqMapMask, c.mask);
    VideoWrite(100, 0xAA);
    EXPECT_EQ(machine.Vram()[100], c.expected) << "mask " << int(c.mask);
  }
}

TEST_F(Planar, ReadsReturnThePlaneThatReadMapSelectNames) {
  machine.Vram()[7] = 0x44332211;
  PortOut(GraphicsIndex, GcReadMapSelect);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    PortOut(GraphicsData, plane);  // the index stays selected
    EXPECT_EQ(VideoRead(7), 0x11 * (plane + 1));
  }
}

TEST_F(Planar, WriteMode1StoresTheLatchesOfTheLastRead) {
  machine.Vram()[10] = 0x04030201;
  SetRegister(GraphicsIndex, GcGraphicsMode, 0x41);
  VideoWrite(20, VideoRead(10));  // four pixels in one byte
  EXPECT_EQ(machine.Vram()[20], 0x04030201u);
  SetRegister(SequencerIndex, SeqMapMask, 0x06);
  machine.Vram()[30] = 0xEEEEEEEE;
  VideoRead(10);
  VideoWrite(30, 0x99);  // the value written is ignored
  EXPECT_EQ(machine.Vram()[30], 0xEE0302EEu);
}

TEST_F(Planar, AnIndexStaysSelectedForAnyNumberOfDataAccesses) {
  PortOut(SequencerIndex, SeqMapMask);
  PortOut(SequencerData, 0x01);
  PortOut(SequencerData, 0x02);
  PortOut(SequencerData, 0x04);
  EXPECT_EQ(PortIn(SequencerData), 0x04);
  EXPECT_EQ(machine.Sequencer(SeqMapMask), 0x04);
}

TEST_F(Planar, TheDacAdvancesAfterEveryThirdAccess) {
  PortOut(DacWriteIndex, 254);
  const uint8_t written[6] = {1, 2, 3, 63, 62, 61};
  for (uint8_t v : written) PortOut(DacData, v);
  EXPECT_EQ(machine.Dac()[3 * 254 + 0], 1);
  EXPECT_EQ(machine.Dac()[3 * 255 + 2], 61);
  PortOut(DacReadIndex, 254);
  for (uint8_t v : written) EXPECT_EQ(PortIn(DacData), v);
}

// The DAC holds six bits a component: bits 6 and 7 of a write are dropped,
// by one PortOut and by a block of PortOutBytes alike (from an entry's
// start, and from its middle).
TEST_F(Planar, TheDacKeepsSixBitsOfEveryWrite) {
  const uint8_t written[6] = {0xFF, 0xC0, 0x41, 0x80, 0x7F, 0xBF};
  const uint8_t kept[6] = {0x3F, 0x00, 0x01, 0x00, 0x3F, 0x3F};
  PortOut(DacWriteIndex, 10);
  for (uint8_t v : written) PortOut(DacData, v);
  PortOut(DacWriteIndex, 20);
  PortOutBytes(DacData, written, 6);
  PortOut(DacWriteIndex, 30);
  PortOut(DacData, written[0]);
  PortOutBytes(DacData, written + 1, 5);
  for (int entry : {10, 20, 30}) {
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(machine.Dac()[3 * entry + k], kept[k])
          << "entry " << entry << ", component " << k;
  }
}

TEST_F(Planar, AStartAddressTakesEffectFromTheRetraceAfterItIsWritten) {
  WaitRetrace();
  ASSERT_EQ(machine.Now(), FirstRetrace);
  // Written at the instant a retrace begins: that retrace has latched the
  // old address already.
  SetRegister(CrtcIndex, CrtcStartLow, 0x00);
  SetRegister(CrtcIndex, CrtcStartHigh, 0x3F);
  EXPECT_EQ(machine.ShownStart(), 0);
  WaitRetrace();
  EXPECT_EQ(machine.Now(), FirstRetrace + Frame);
  EXPECT_EQ(machine.ShownStart(), 0x3F00);
  WaitRetrace();  // one more frame so that both retraces have been sampled
  const auto& samples = machine.Samples();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].retrace, 0u);
  EXPECT_EQ(samples[0].start, 0);
  EXPECT_EQ(samples[1].start, 0x3F00);
}

// Each sample says whether video memory and the DAC were written since the
// sample before: by a byte, a latch copy, a completed DAC entry, a mode set.
// Only a DAC entry's last component stores it. WaitRetrace returns at a
// retrace's start; its sample follows at its end, in the next wait.
TEST_F(Planar, ASampleSaysWhetherAnythingWasWrittenSinceTheOneBefore) {
  const struct {
    const char* what;
    std::function<void()> write;
    bool sameVram, sameDac;
  } cases[] = {
      {"nothing", [] {}, true, true},
      {"a byte", [] { VideoWrite(PageB + 7, 1); }, false, true},
      {"a latch copy", [] { CopyVideo(PageA, PageB, 16000); }, false, true},
      {"a copy of nothing", [] { CopyVideo(PageA, PageB, 0); }, true, true},
      {"a word", [] { VideoWrite16(0xFFFF, 0x0102); }, false, true},
      {"a DAC entry",
       [] {
         PortOut(DacWriteIndex, 9);
         for (uint8_t v : {1, 2, 3}) PortOut(DacData, v);
       },
       true, false},
      {"a DAC entry's first two components",
       [] {
         PortOut(DacWriteIndex, 9);
         for (uint8_t v : {1, 2}) PortOut(DacData, v);
       },
       true, true},
      {"its last", [] { PortOut(DacData, 3); }, true, false},
      {"DAC entries in one go",
       [] {
         const uint8_t entries[6] = {4, 5, 6, 7, 8, 9};
         PortOut(DacWriteIndex, 0);
         PortOutBytes(DacData, entries, 6);
       },
       true, false},
      {"register writes", [] { ShowPage(PageB); }, true, true},
  };
  WaitRetrace();
  WaitRetrace();  // the first sample: everything new
  ASSERT_EQ(machine.Samples().size(), 1u);
  EXPECT_FALSE(machine.Samples()[0].sameVram);
  EXPECT_FALSE(machine.Samples()[0].sameDac);
  for (const auto& c : cases) {
    c.write();
    WaitRetrace();
    WaitRetrace();  // the sample after the writes, then one after nothing
    const auto& samples = machine.Samples();
    ASSERT_GE(samples.size(), 2u) << c.what;
    const pc::RetraceSample& written = samples[samples.size() - 2];
    EXPECT_EQ(written.sameVram, c.sameVram) << c.what;
    EXPECT_EQ(written.sameDac, c.sameDac) << c.what;
    EXPECT_TRUE(samples.back().sameVram) << c.what << ", then nothing";
    EXPECT_TRUE(samples.back().sameDac) << c.what << ", then nothing";
  }
  // After a mode set the retrace under way is not sampled: the next one is
  // the planar mode's first again.
  EnterPlanarMode();
  WaitRetrace();
  WaitRetrace();
  EXPECT_FALSE(machine.Samples().back().sameVram);
  EXPECT_FALSE(machine.Samples().back().sameDac);
}

TEST_F(Planar, ARetraceWaitReturnsAtTheStartOfTheNextRetrace) {
  // From active display, and from inside a retrace already under way.
  WaitRetrace();
  EXPECT_EQ(machine.Now(), FirstRetrace);
  WaitRetrace();
  EXPECT_EQ(machine.Now(), FirstRetrace + Frame);
  ShowPage(PageB);
  EXPECT_EQ(machine.Now(), FirstRetrace + 2 * Frame);
  EXPECT_EQ(machine.ShownStart(), PageB);
}

TEST_F(Planar, FlipsAlternateThePagesAndPageToggle) {
  FlipPages();  // shows PageA, which is shown already
  EXPECT_EQ(PageToggle, 1);
  EXPECT_EQ(DrawPage, PageB);
  EXPECT_EQ(machine.ShownStart(), PageA);
  FlipPages();
  EXPECT_EQ(PageToggle, 0);
  EXPECT_EQ(DrawPage, PageA);
  EXPECT_EQ(machine.ShownStart(), PageB);
  FlipPages();
  EXPECT_EQ(PageToggle, 1);
  EXPECT_EQ(machine.Now(), FirstRetrace + 2 * Frame);  // one retrace each
}

TEST_F(Planar, SetDrawPageClearsTheLowFourBits) {
  const uint16_t cases[][2] = {
      {0x7E00, 0x7E00}, {0x3F0F, 0x3F00}, {0x0001, 0x0000}, {0xFFFF, 0xFFF0}};
  for (const auto& c : cases) {
    SetDrawPage(c[0]);
    EXPECT_EQ(DrawPage, c[1]);
  }
}

TEST_F(Planar, LatchCopiesMoveFourPixelsPerByteAndRestoreWriteMode0) {
  for (uint16_t k = 0; k < 16000; ++k) {
    machine.Vram()[BackdropPage + k] = 0x01020304u * (k % 50 + 1);
  }
  // Set some other Graphics Mode bits and write mode 1 beforehand.
  SetRegister(GraphicsIndex, GcGraphicsMode, 0x41);
  SetRegister(SequencerIndex, SeqMapMask, 0x02);
  SetDrawPage(PageB);
  CopyToDrawPage(BackdropPage, 0, 16000);
  CopyVideo(BackdropPage, PageA, 8000);
  for (uint16_t k = 0; k < 16000; ++k) {
    ASSERT_EQ(machine.Vram()[PageB + k], machine.Vram()[BackdropPage + k]);
    ASSERT_EQ(machine.Vram()[PageA + k],
              k < 8000 ? machine.Vram()[BackdropPage + k] : 0u);
  }
  EXPECT_EQ(machine.Graphics(GcGraphicsMode), 0x40);
  EXPECT_EQ(machine.Sequencer(SeqMapMask), 0x0F);
}

TEST_F(Planar, ACopyOfCountZeroMovesNothingButStillResetsTheModes) {
  machine.Vram()[BackdropPage] = 0x12345678;
  SetRegister(GraphicsIndex, GcGraphicsMode, 0x4B);  // read mode 1, mode 3
  SetRegister(SequencerIndex, SeqMapMask, 0x01);
  CopyVideo(BackdropPage, PageA, 0);
  EXPECT_EQ(machine.Vram()[PageA], 0u);
  EXPECT_EQ(machine.Graphics(GcGraphicsMode), 0x48);  // only mode bits reset
  EXPECT_EQ(machine.Sequencer(SeqMapMask), 0x0F);
}

TEST_F(Planar, CopyToDrawPageIsRelativeAndCopyVideoAbsolute) {
  machine.Vram()[BackdropPage + 5] = 0xCAFEBABE;
  SetDrawPage(PageB);
  CopyToDrawPage(BackdropPage, 0, 16000);
  EXPECT_EQ(machine.Vram()[PageB + 5], 0xCAFEBABEu);
  EXPECT_EQ(machine.Vram()[PageA + 5], 0u);
  CopyVideo(BackdropPage, 0, 16000);
  EXPECT_EQ(machine.Vram()[PageA + 5], 0xCAFEBABEu);
}

TEST(Display, ColourVgaIsTheOnlyAnswerThatCounts) {
  const struct {
    pc::Display display;
    bool colour;
  } cases[] = {{pc::Display::Color, true},
               {pc::Display::Mono, false},
               {pc::Display::None, false}};
  for (const auto& c : cases) {
    pc::Options options;
    options.display = c.display;
    pc::TestMachine machine(options);
    EXPECT_EQ(HasColorVga(), c.colour);
  }
}

TEST(Display, ThePicturePlanesFollowTheUnchainedLayout) {
  pc::TestMachine machine;
  // Pixel (x, y) of the page at P: plane x mod 4, byte P + 80 y + x div 4.
  machine.Vram()[PageB + 80 * 3 + 2] = 0x0000AB00;  // x = 9, y = 3
  machine.Vram()[65535] = 0xDD000000;  // wraps: x = 319 of a page at 65456
  const auto frame = std::make_unique<picture::Frame>();
  picture::Gather({machine.Vram(), PageB, machine.Dac(), 0, 0}, nullptr,
                  picture::AllRows, *frame);
  EXPECT_EQ(frame->pixels[320 * 3 + 9], 0xAB);
  EXPECT_EQ(pc::PixelAt(machine.Vram(), PageB, 9, 3), 0xAB);
  picture::Gather({machine.Vram(), 65456, machine.Dac(), 0, 0}, nullptr,
                  picture::AllRows, *frame);
  EXPECT_EQ(frame->pixels[319], 0xDD);
  EXPECT_EQ(frame->pixels[320], 0x00);
}

// ------------------------------------------------------------------- heap

TEST(Heap, BlocksAddUpToTheHeapWithNoHeaders) {
  pc::Options options;
  options.heapBytes = 12160;
  pc::TestMachine machine(options);
  uint8_t* logo = HeapAlloc(7040);
  uint8_t* strip = HeapAlloc(5120);
  ASSERT_NE(logo, nullptr);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(HeapAlloc(1), nullptr);
  EXPECT_EQ(machine.HeapInUse(), 12160u);
  EXPECT_EQ(HeapAlloc(0), nullptr);
}

TEST(Heap, FreedBlocksAreReusedAndNeighboursMerged) {
  pc::Options options;
  options.heapBytes = 300;
  pc::TestMachine machine(options);
  uint8_t* a = HeapAlloc(100);
  uint8_t* b = HeapAlloc(100);
  uint8_t* c = HeapAlloc(100);
  ASSERT_NE(c, nullptr);
  HeapFree(a, 100);
  HeapFree(c, 100);
  EXPECT_EQ(HeapAlloc(150), nullptr);  // 200 free, but not in one run
  HeapFree(b, 100);
  uint8_t* all = HeapAlloc(300);  // the three runs merged into one
  EXPECT_EQ(all, a);
  HeapFree(all, 300);
  EXPECT_EQ(machine.HeapInUse(), 0u);
}

TEST(Heap, GivingBackWhatWasNotTakenIsAFault) {
  pc::TestMachine machine;
  uint8_t* block = HeapAlloc(64);
  EXPECT_NE(machine.Call([&] { HeapFree(block, 32); }), -1);
  EXPECT_NE(machine.Call([&] { HeapFree(block + 1, 63); }), -1);
  EXPECT_EQ(machine.Call([&] { HeapFree(block, 64); }), -1);
}

}  // namespace
