// A machine in the state RunIntro leaves before its stages: the work buffers
// taken and cleared, the planar mode entered and the palette uploaded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/intro_state.h"

class IntroStages : public ::testing::Test {
 protected:
  explicit IntroStages(const pc::Options& options = {}) : machine(options) {}

  void SetUp() override { ASSERT_TRUE(StartIntroStages()); }

  // The 320 x 200 picture of the page at `offset`, row-major.
  std::vector<uint8_t> Picture(uint16_t offset) {
    std::vector<uint8_t> pixels(64000);
    pc::GatherPicture(machine.Vram(), offset, pixels.data());
    return pixels;
  }

  pc::TestMachine machine;
};
