// TestMachine: a machine that stays powered on between calls, for tests that
// drive the platform functions directly. It builds the machine as pc::Run
// does, from the emulated PC's own parts.
#include "tests/support/machines/test_machine.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/vga.h"

namespace pc {

namespace {

// Keeps what a test wants to look at afterwards.
struct RecordingObserver final : Observer {
  std::string output;
  std::vector<RetraceSample> samples;
  std::vector<KeyLookSeen> keyLooks;
  std::function<void(const RetraceSample&)> hook;
  void Output(const char* bytes, size_t count) override {
    output.append(bytes, count);
  }
  void Retrace(const RetraceSample& sample) override {
    if (hook) hook(sample);
    samples.push_back({sample.retrace, sample.start, nullptr, nullptr,
                       sample.startMicros, sample.sameVram, sample.sameDac});
  }
  void NoKeystrokeWaiting(KeyLook look, bool canCome) override {
    keyLooks.push_back({look, canCome});
  }
};

RecordingObserver* testObserver = nullptr;

}  // namespace

TestMachine::TestMachine(const Options& options) {
  testObserver = new RecordingObserver;
  new Machine(options, *testObserver);
}

TestMachine::~TestMachine() {
  delete current;
  delete testObserver;
  testObserver = nullptr;
}

uint64_t TestMachine::Now() const {
  return M().now();
}
uint32_t* TestMachine::Vram() {
  // A test may write through it: the next sample must not say that nothing
  // was written.
  vramWritten = true;
  return vram;
}
const uint8_t* TestMachine::Dac() const {
  return dac;
}
uint16_t TestMachine::ShownStart() const {
  return M().latchedStart();
}
uint8_t TestMachine::Sequencer(uint8_t index) const {
  return vgaRegisters.seq[index & 7];
}
uint8_t TestMachine::Graphics(uint8_t index) const {
  return vgaRegisters.gc[index & 15];
}
uint8_t TestMachine::Crtc(uint8_t index) const {
  return vgaRegisters.crtc[index & 31];
}
void TestMachine::PushKey(uint8_t code) {
  M().PushKey(code);
}
size_t TestMachine::KeysWaiting() const {
  return M().keysWaiting();
}
uint32_t TestMachine::HeapInUse() const {
  return M().heap().InUse();
}
std::string TestMachine::Output() const {
  return testObserver->output;
}
const std::vector<RetraceSample>& TestMachine::Samples() const {
  return testObserver->samples;
}
const std::vector<KeyLookSeen>& TestMachine::KeyLooks() const {
  return testObserver->keyLooks;
}

void TestMachine::OnRetrace(std::function<void(const RetraceSample&)> hook) {
  testObserver->hook = std::move(hook);
}

int TestMachine::Call(const std::function<void()>& program) {
  try {
    program();
  } catch (const Halt& halt) {
    return halt.code;
  }
  return -1;
}

}  // namespace pc
