// The hand-over between the intro's thread and the display's: the newest
// shown picture, the planar mode's end waiting for the display to close,
// and the intro's output held while the terminal shows the picture.
#include "frontends/common/link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture.h"
#include "platform/pc/machine.h"

namespace {

TEST(PlayerLink, HandsOverTheShownPictureOnly) {
  std::atomic<int> wakes{0};
  player::Link link([&wakes] { ++wakes; });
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

  const auto frame = std::make_unique<picture::Frame>();
  picture::Frame& picture = *frame;
  uint64_t serial = 0;
  EXPECT_FALSE(link.TakePicture(serial, picture));
  link.Retrace(sample);
  EXPECT_EQ(wakes.load(), 1);
  ASSERT_TRUE(link.TakePicture(serial, picture));
  EXPECT_EQ(picture.pixels[0], 0);
  EXPECT_EQ(picture.pixels[320 * 10 + 7], 17);
  EXPECT_EQ(picture.pixels[320 * 199 + 319], (199 + 319) & 0xFF);
  EXPECT_EQ(std::memcmp(picture.Dac(), dac, 768), 0);
  EXPECT_FALSE(link.TakePicture(serial, picture));  // nothing newer

  link.WantPictures(false);  // minimised: nothing is copied
  link.Retrace(sample);
  EXPECT_FALSE(link.TakePicture(serial, picture));
}

TEST(PlayerLink, LeavingThePlanarModeWaitsForTheDisplayToClose) {
  std::atomic<int> wakes{0};
  player::Link link([&wakes] { ++wakes; });
  link.PlanarMode(true);
  EXPECT_TRUE(link.PlanarWanted());
  link.SetDisplayOpen(true);

  std::atomic<bool> returned{false};
  std::thread intro([&] {
    link.PlanarMode(false);
    returned = true;
  });
  while (wakes.load() < 2) std::this_thread::yield();
  EXPECT_FALSE(link.PlanarWanted());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());  // the display is still open
  link.SetDisplayOpen(false);
  intro.join();
  EXPECT_TRUE(returned.load());
}

TEST(PlayerLink, HeldOutputIsWrittenWhenReleased) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(pipeFds[1], 1);
  player::Link link([] {});
  link.HoldOutput(true);
  link.Output("closing\r\n", 9);
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  char buf[32];
  const ssize_t early = read(pipeFds[0], buf, sizeof buf);
  link.HoldOutput(false);
  link.Output("more", 4);
  const ssize_t late = read(pipeFds[0], buf, sizeof buf);
  dup2(saved, 1);
  close(saved);
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(early, -1);  // nothing while held
  ASSERT_EQ(late, 13);
  EXPECT_EQ(std::string(buf, 13), "closing\r\nmore");
}

}  // namespace
