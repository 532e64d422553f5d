// A PC of the 8086, 80286 or 80386 class in real mode for the tests of
// INTRO.COM, on libx86emu: the processor runs only the instructions its
// class has (the next instruction of another class stops the run and says
// which it is; no class has a coprocessor, so an x87 instruction stops it
// too), and PUSHF shows FLAGS bits 12 to 15 as that class does: all set on
// an 8086, all clear on an 80286 in real mode, bits 12 to 14 as last
// loaded on an 80386. Around it a tiny BIOS and DOS: int 10h (get and set
// the mode, the display combination or its absence), int 15h function 83h
// (the event wait: its flag is set at the next HLT), int 16h functions 00h
// and 01h (keys given by the test), int 21h functions 40h (to standard
// output) and 4Ch (exit), and int 20h. A .COM is loaded at offset 100h of
// its segment after a PSP at offset 0. Video memory is plain memory; port
// reads answer 0 but for Input Status 1 (3DAh), whose retrace bit turns
// over at every read, unless a port hook of the test answers.
//
// Instructions are counted as DOSBox's normal core counts them: one for
// each instruction, and one for each iteration of a repeated string
// instruction (REP MOVSB over 80 bytes counts 80).
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cpu_model {

enum class Processor { I8086, I80286, I80386 };

// Why Run() returned.
enum class Ending {
  Exited,          // int 21h function 4Ch or int 20h: ExitCode() holds it
  NotOnProcessor,  // the next instruction is not this processor's
  WaitingForKey,   // int 16h function 00h with no key left to give
  Stopped,         // a hook called Stop()
  OutOfBudget,     // the instructions allowed to Run() have run
  Unsupported,     // an interrupt, function or fault the model does not take
};

// The ending's name, for messages.
const char* EndingName(Ending ending);

struct Options {
  Processor processor = Processor::I80386;
  // int 10h AX=1A00h answers a VGA with an analog colour display (AL=1Ah,
  // BL=08h); when false it is left unanswered, as a CGA's or an EGA's BIOS
  // leaves it.
  bool displayCombination = true;
  // The keystrokes int 16h gives, oldest first: character codes with a scan
  // code of 0.
  std::string keys;
  // The segment the .COM is loaded in, and the paragraph just past its
  // memory (the PSP's word at offset 2).
  uint16_t segment = 0x1000;
  uint16_t memoryEnd = 0xA000;
  // Garbage, as a PC that has run other programs leaves it, instead of the
  // zeros of a fresh machine: in all of conventional memory but the PSP and
  // the image, and in what DOS leaves as it was when it starts a program
  // (the 32-bit registers' high halves, FS and GS, the direction flag).
  // The same garbage at every run.
  bool garbage = false;
};

// Answers a port read instead of the model (3DAh's turning bit, 0
// elsewhere) when it returns true, with the value in `value`.
using PortReadHook = std::function<bool(uint16_t port, uint8_t& value)>;
// Sees every port write.
using PortWriteHook = std::function<void(uint16_t port, uint8_t value)>;

class Machine {
 public:
  explicit Machine(const Options& options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Puts the PSP at offset 0 of the segment and the image at 100h, and sets
  // the registers as DOS starts a .COM: CS = DS = ES = SS = the segment,
  // IP = 100h, SP = FFFEh over a word of 0, the other 16-bit registers 0.
  void LoadCom(const std::vector<uint8_t>& image);

  // Runs until one of the endings, or until `budget` more instructions (as
  // counted below) have run. A run that ended for want of a key goes on at
  // the next Run() once TypeKey() has given one.
  Ending Run(uint64_t budget = 2'000'000'000);

  // Instructions run so far: one each, one per iteration of a repeated
  // string instruction.
  uint64_t Instructions() const { return instructions_; }
  // What the program wrote to standard output.
  const std::string& Output() const { return output_; }
  int ExitCode() const { return exitCode_; }
  // For NotOnProcessor and Unsupported: the instruction or the call, and
  // where (CS:IP).
  const std::string& Why() const { return why_; }

  // Hooks, called while Run() runs; a hook may call Stop(), TypeKey() and
  // the accessors.
  void OnPortRead(PortReadHook hook) { portRead_ = std::move(hook); }
  void OnPortWrite(PortWriteHook hook) { portWrite_ = std::move(hook); }
  // Ends Run() with Ending::Stopped before the next instruction.
  void Stop() { stopRequested_ = true; }
  // One more keystroke for int 16h, after those waiting.
  void TypeKey(uint8_t character) { keys_.push_back(character); }

  // The bytes of memory at a segment and offset.
  std::vector<uint8_t> Read(uint16_t segment, uint16_t offset,
                            uint16_t count) const;
  // The current mode as int 10h function 00h last set it (3 at the start).
  uint8_t VideoMode() const { return videoMode_; }

  // The model's hooks into libx86emu, which they must reach; not for tests.
  struct Hooks;

 private:
  friend struct Hooks;
  Options options_;
  struct Emulator;
  std::unique_ptr<Emulator> emulator_;
  uint64_t instructions_ = 0;
  uint64_t budgetEnd_ = 0;
  std::string output_;
  std::string keys_;
  int exitCode_ = -1;
  std::string why_;
  Ending ending_ = Ending::Stopped;
  bool ended_ = false;
  bool stopRequested_ = false;
  PortReadHook portRead_;
  PortWriteHook portWrite_;
  uint8_t videoMode_ = 3;
  uint8_t retraceStatus_ = 0;
  // The event wait's flag (a linear address), while one is pending.
  bool eventPending_ = false;
  uint32_t eventFlag_ = 0;
  // Carried from one instruction to the next: a repeated string
  // instruction's count before it ran, and FLAGS to be put right after a
  // PUSHF, POPF or IRET.
  bool repeatPending_ = false;
  bool repeatWide_ = false;
  uint32_t repeatCount_ = 0;
  enum class FlagsFix { None, Pushed, Loaded } flagsFix_ = FlagsFix::None;
};

// Why this processor cannot run the instruction whose bytes begin at
// `bytes` (up to 12 prefixes, the opcode and two bytes after it), or ""
// when it can.
std::string RefusedInstruction(Processor processor, const uint8_t* bytes);

// A whole file's bytes (empty when it cannot be read).
std::vector<uint8_t> ReadImage(const std::string& path);

}  // namespace cpu_model
