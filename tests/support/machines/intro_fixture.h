// A machine in the state RunIntro leaves before its stages: its start-up
// (StartIntro) run, the work buffers taken and cleared, the planar mode
// entered and the palette uploaded. Each test runs in a fresh process
// (fresh_process_main.cpp), so the module state it starts from is the
// program's at load.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "intro/intro.h"
#include "picture/picture.h"
#include "tests/support/machines/test_machine.h"

class IntroStages : public ::testing::Test {
 protected:
  explicit IntroStages(const pc::Options& options = {}) : machine(options) {}

  // StartIntro returns: it neither failed a check nor ran out of heap.
  void SetUp() override { ASSERT_EQ(machine.Call(StartIntro), -1); }

  // The 320 x 200 picture of the page at `offset`, row-major.
  std::vector<uint8_t> Picture(uint16_t offset) {
    const auto frame = std::make_unique<picture::Frame>();
    picture::Gather({machine.Vram(), offset, machine.Dac(), 0, 0}, nullptr,
                    picture::AllRows, *frame);
    return std::vector<uint8_t>(frame->pixels, frame->pixels + picture::Pixels);
  }

  pc::TestMachine machine;
};
