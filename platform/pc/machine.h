// The emulated PC behind platform.h, as the front ends and tests drive it:
// its options, the display's per-retrace samples, and running a program on it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// Time is counted in dot clocks of 25.175 MHz from the program's start.
constexpr uint64_t DotClockHz = 25175000;
// A frame of the 320 x 200 modes: 449 lines of 800 dot clocks.
constexpr uint64_t FrameDots = 359200;
// The vertical retrace: the last two lines of a frame.
constexpr uint64_t RetraceDots = 1600;

// What the display-combination call answers.
enum class Display { Color, Mono, None };

// A keystroke scheduled for the start of a retrace (counted from the first
// retrace after the mode set).
struct ScheduledKey {
  uint64_t retrace;
  uint8_t code;
};

struct Options {
  uint8_t processorClass = 2;
  Display display = Display::Color;
  uint32_t heapBytes = 196608;
  std::vector<uint8_t> typeAhead;
  std::vector<ScheduledKey> keys;
  // End the run after this many retraces in the planar mode.
  std::optional<uint64_t> maxRetraces;
  // Run on the wall clock instead of the virtual one.
  bool realtime = false;
};

// What the display samples when a retrace ends: the picture at the start
// address latched when that retrace began, and the DAC, both as they stand.
struct RetraceSample {
  uint64_t retrace;      // 0 for the first retrace after the mode set
  uint16_t start;        // latched start address
  const uint32_t* vram;  // 65,536 words, plane p in bits 8p to 8p + 7
  const uint8_t* dac;    // 768 bytes of 6-bit components
  int64_t startMicros;   // wall clock: mode set to this retrace's start;
                         // virtual clock: the same, computed
};

// Receives what the machine produces. Every callback runs on the thread that
// runs the program.
struct Observer {
  virtual ~Observer() = default;
  // Standard output bytes, unchanged.
  virtual void Output(const char* bytes, size_t count) = 0;
  // The planar mode begins (mode 13h set) or ends (another mode set).
  virtual void PlanarMode(bool /*active*/) {}
  // One retrace of the planar mode has ended.
  virtual void Retrace(const RetraceSample& /*sample*/) {}
};

// How a run ended.
struct Outcome {
  int exitCode;        // the program's, or 3 when the machine stopped it
  std::string reason;  // why the machine stopped it; empty otherwise
  // Keystrokes left unread in the keyboard buffer when the run ended.
  size_t keysWaiting = 0;
};

// Exit code for a run that the machine itself ended (retrace limit, a key
// wait that no keystroke can ever end).
constexpr int StoppedExitCode = 3;

// Runs `program` on a freshly powered-on PC until it exits. Only one machine
// runs at a time in a process: the platform functions act on it.
Outcome Run(const Options& options, Observer& observer,
            const std::function<void()>& program);

// Ways in from another thread while a run on the wall clock goes on; both
// are safe to call at any time, also when no run is active.
// A keystroke (character code, scan code) arrives now.
void PostKeystroke(uint8_t code, uint8_t scan);
// Ends the run at its next platform call or wait, with this exit code.
void RequestHalt(int exitCode, const std::string& reason);

// The colour index of pixel (x, y) of a 320 x 200 picture at `start`.
inline uint8_t PixelAt(const uint32_t* vram, uint16_t start, int x, int y) {
  const uint16_t offset = static_cast<uint16_t>(start + 80 * y + x / 4);
  return static_cast<uint8_t>(vram[offset] >> (8 * (x % 4)));
}

// The 64,000 colour indexes of the picture at `start`, row-major.
void GatherPicture(const uint32_t* vram, uint16_t start, uint8_t* pixels);

// --------------------------------------------------------- for unit tests

// A machine that stays powered on between calls, so that tests can drive the
// platform functions directly. Create one at a time.
class TestMachine {
 public:
  explicit TestMachine(const Options& options = {});
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  uint64_t Now() const;         // the virtual clock, in dot clocks
  uint32_t* Vram();             // the four planes, plane-packed
  const uint8_t* Dac() const;   // 768 bytes
  uint16_t ShownStart() const;  // start address latched last
  uint8_t Sequencer(uint8_t index) const;
  uint8_t Graphics(uint8_t index) const;
  uint8_t Crtc(uint8_t index) const;
  void PushKey(uint8_t code);  // a keystroke arrives now
  size_t KeysWaiting() const;
  uint32_t HeapInUse() const;
  std::string Output() const;                         // standard output so far
  const std::vector<RetraceSample>& Samples() const;  // vram/dac not kept
  // Called with every sample as it is taken, vram and dac included.
  void OnRetrace(std::function<void(const RetraceSample&)> hook);
  // Runs `program` until it ends or calls PlatformExit; returns the exit
  // code, or -1 when it returned normally.
  int Call(const std::function<void()>& program);
};

}  // namespace pc
