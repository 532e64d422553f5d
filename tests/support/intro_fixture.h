// A machine in the state RunIntro leaves before its stages: the work buffers
// taken and cleared, the planar mode entered and the palette uploaded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "tests/support/intro_state.h"

class IntroStages : public ::testing::Test {
 protected:
  explicit IntroStages(const pc::Options& options = {}) : machine(options) {}

  void SetUp() override { ASSERT_TRUE(StartIntroStages()); }

  // The 320 x 200 picture of the page at `offset`, row-major.
  std::vector<uint8_t> Picture(uint16_t offset) {
    const auto frame = std::make_unique<picture::Frame>();
    picture::Gather({machine.Vram(), offset, machine.Dac(), 0, 0}, nullptr,
                    picture::AllRows, *frame);
    return std::vector<uint8_t>(frame->pixels, frame->pixels + picture::Pixels);
  }

  pc::TestMachine machine;
};
