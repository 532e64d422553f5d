// The frame mailbox between the intro's thread and the display's: the
// newest frame, never a torn one, with what changed since the last one
// taken; the planar mode's end waiting for the display to close, and the
// intro's output held while the terminal shows the picture.
#include "frontends/common/frame_mailbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "tests/support/machines/layout_rule.h"

namespace {

TEST(FrameMailbox, HandsOverTheShownPictureOnly) {
  std::atomic<int> wakes{0};
  frontends::HeldOutput output;
  frontends::FrameMailbox mailbox([&wakes] { ++wakes; }, output);
  std::vector<uint32_t> vram(65536, 0);
  // Pixel (x, y) of the page at 0x3F00 gets colour (x + y) mod 256.
  const uint16_t start = 0x3F00;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint16_t offset = static_cast<uint16_t>(start + 80 * y + x / 4);
      vram[offset] |= static_cast<uint32_t>((x + y) & 0xFF) << (8 * (x % 4));
    }
  }
  uint8_t dac[768];
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
  const pc::RetraceSample sample{0, start, vram.data(), dac, 0};

  const picture::Frame* frame = nullptr;
  picture::Changes changes;
  EXPECT_FALSE(mailbox.Take(frame, changes));
  mailbox.Retrace(sample);
  EXPECT_EQ(wakes.load(), 1);
  ASSERT_TRUE(mailbox.Take(frame, changes));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->pixels[0], 0);
  EXPECT_EQ(frame->pixels[320 * 10 + 7], 17);
  EXPECT_EQ(frame->pixels[320 * 199 + 319], (199 + 319) & 0xFF);
  EXPECT_EQ(std::memcmp(frame->Dac(), dac, 768), 0);
  EXPECT_EQ(frame->start, start);
  EXPECT_FALSE(mailbox.Take(frame, changes));  // nothing newer

  mailbox.WantFrames(false);  // minimised: nothing is gathered
  mailbox.Retrace(sample);
  EXPECT_FALSE(mailbox.Take(frame, changes));
}

// Frames taken now and then while the intro posts one a retrace: each one
// taken is the newest posted, whole, whichever of the three buffers it is
// gathered into and whatever that one held; and the changes it comes with
// take in every row that differs from the frame taken before, also rows
// that changed in a frame the display never took.
TEST(FrameMailbox, TheNewestFrameWithWhatChangedSinceTheLastTaken) {
  frontends::HeldOutput output;
  frontends::FrameMailbox mailbox([] {}, output);
  std::vector<uint32_t> vram(65536, 0);
  std::vector<uint8_t> dac(768, 0);
  std::mt19937 random(94);
  const auto post = [&](uint64_t retrace, uint16_t start) {
    mailbox.Retrace({retrace, start, vram.data(), dac.data(), 0});
  };
  const picture::Frame* frame = nullptr;
  picture::Changes changes;
  post(0, 0);
  ASSERT_TRUE(mailbox.Take(frame, changes));
  std::vector<uint8_t> taken = ByTheRule(vram, 0);
  // A row changed in a frame that is never taken: row 10 at retrace 1,
  // row 150 at retrace 2.
  vram[80 * 10] = 0xAA;
  post(1, 0);
  vram[80 * 150 + 5] = 0xBB00;
  post(2, 0);
  ASSERT_TRUE(mailbox.Take(frame, changes));
  EXPECT_EQ(frame->retrace, 2u);
  EXPECT_TRUE(changes.rows.Has(10));
  EXPECT_TRUE(changes.rows.Has(150));
  taken = ByTheRule(vram, 0);

  uint16_t start = 0;
  for (uint64_t retrace = 3; retrace < 300; ++retrace) {
    switch (random() % 4) {
      case 0:  // a flip to another page
        start = static_cast<uint16_t>(start == 0 ? 16128 : 0);
        break;
      case 1:  // a row of the page shown
        vram[static_cast<uint16_t>(start + 80 * (random() % 200) +
                                   random() % 80)] = random();
        break;
      case 2:  // the DAC
        dac[random() % 768] = static_cast<uint8_t>(random() % 64);
        break;
      default:  // nothing
        break;
    }
    post(retrace, start);
    if (random() % 3 != 0) continue;
    ASSERT_TRUE(mailbox.Take(frame, changes));
    ASSERT_EQ(frame->retrace, retrace);
    const std::vector<uint8_t> now = ByTheRule(vram, start);
    ASSERT_EQ(std::memcmp(frame->pixels, now.data(), 64000), 0) << retrace;
    ASSERT_EQ(std::memcmp(frame->Dac(), dac.data(), 768), 0) << retrace;
    for (int y = 0; y < 200; ++y) {
      if (std::memcmp(&now[320 * y], &taken[320 * y], 320) != 0) {
        ASSERT_TRUE(changes.rows.Has(y)) << retrace << ", row " << y;
      }
    }
    taken = now;
  }
}

// The intro's thread posts frames as fast as it can while the display's
// takes them: every frame taken is one whole frame (each of its pixels
// and its DAC made for the same retrace), they come in order, and once the
// intro has stopped the last take brings its last frame.
TEST(FrameMailbox, NeverATornFrame) {
  frontends::HeldOutput output;
  frontends::FrameMailbox mailbox([] {}, output);
  constexpr uint64_t Frames = 3000;
  std::atomic<bool> done{false};
  std::thread intro([&] {
    std::vector<uint32_t> vram(65536, 0);
    std::vector<uint8_t> dac(768, 0);
    for (uint64_t n = 0; n < Frames; ++n) {
      const uint8_t v = static_cast<uint8_t>(n * 37);
      std::fill(vram.begin(), vram.begin() + 16000, v * 0x01010101u);
      std::fill(dac.begin(), dac.end(), static_cast<uint8_t>(n % 64));
      mailbox.Retrace({n, 0, vram.data(), dac.data(), 0});
    }
    done = true;
  });
  const picture::Frame* frame = nullptr;
  picture::Changes changes;
  int64_t last = -1;
  uint64_t takes = 0;
  const auto check = [&] {
    const uint8_t v = static_cast<uint8_t>(frame->retrace * 37);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(frame->pixels[i], v) << i;
    for (int i = 0; i < 768; ++i)
      ASSERT_EQ(frame->Dac()[i], frame->retrace % 64) << i;
    ASSERT_GT(static_cast<int64_t>(frame->retrace), last);
    last = static_cast<int64_t>(frame->retrace);
    ++takes;
  };
  while (!done.load()) {
    if (mailbox.Take(frame, changes)) check();
    if (HasFatalFailure()) break;
  }
  intro.join();
  if (mailbox.Take(frame, changes)) check();
  EXPECT_EQ(last, static_cast<int64_t>(Frames - 1));
  EXPECT_GT(takes, 1u);
}

TEST(FrameMailbox, LeavingThePlanarModeWaitsForTheDisplayToClose) {
  std::atomic<int> wakes{0};
  frontends::HeldOutput output;
  frontends::FrameMailbox mailbox([&wakes] { ++wakes; }, output);
  mailbox.PlanarMode(true);
  EXPECT_TRUE(mailbox.PlanarWanted());
  mailbox.SetDisplayOpen(true);

  std::atomic<bool> returned{false};
  std::thread intro([&] {
    mailbox.PlanarMode(false);
    returned = true;
  });
  while (wakes.load() < 2) std::this_thread::yield();
  EXPECT_FALSE(mailbox.PlanarWanted());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());  // the display is still open
  mailbox.SetDisplayOpen(false);
  intro.join();
  EXPECT_TRUE(returned.load());
}

// Held back, the output waits until it is released, in order; a write
// that fails is kept, in the words every program gives.
TEST(HeldOutput, WrittenWhenReleasedAndItsFailureKept) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  frontends::HeldOutput output(pipeFds[1]);
  frontends::FrameMailbox mailbox([] {}, output);
  mailbox.HoldOutput(true);
  mailbox.Output("closing\r\n", 9);
  char buf[32];
  const ssize_t early = read(pipeFds[0], buf, sizeof buf);
  mailbox.HoldOutput(false);
  mailbox.Output("more", 4);
  const ssize_t late = read(pipeFds[0], buf, sizeof buf);
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(early, -1);  // nothing while held
  ASSERT_EQ(late, 13);
  EXPECT_EQ(std::string(buf, 13), "closing\r\nmore");
  EXPECT_EQ(output.Error(), "");

  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  frontends::HeldOutput lost(full);
  lost.Write("lost", 4);
  lost.Hold(true);
  lost.Write("and this", 8);
  lost.Hold(false);
  close(full);
  EXPECT_EQ(lost.Error(), std::string("writing standard output failed: ") +
                              std::strerror(ENOSPC));
}

}  // namespace
