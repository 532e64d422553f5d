// INTRO.COM run as an 8086, an 80286 and an 80386 without a coprocessor
// would run it (tests/support/machines/cpu_model.h): the processor question and
// its endings on the first two, the whole intro on the third, each ending's
// output and exit code morv-intro-capture's for the same machine.
#include "tests/support/machines/cpu_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/platform/dos/intro_image.h"
#include "tests/support/processes/capture_child.h"

namespace {

using cpu_model::Ending;
using cpu_model::Machine;
using cpu_model::Options;
using cpu_model::Processor;

const std::string IntroCom = std::string(DOS_BUILD_DIR) + "/INTRO.COM";

// A machine with INTRO.COM loaded.
struct Loaded {
  explicit Loaded(const Options& options) : machine(options) {
    const std::vector<uint8_t> image = cpu_model::ReadImage(IntroCom);
    EXPECT_FALSE(image.empty()) << "cannot read " << IntroCom;
    machine.LoadCom(image);
  }
  Machine machine;
};

Options On(Processor processor, std::string keys = "",
           bool displayCombination = true) {
  Options options;
  options.processor = processor;
  options.keys = std::move(keys);
  options.displayCombination = displayCombination;
  return options;
}

// The offset in INTRO.COM's segment of a symbol of its link map.
uint16_t SymbolOffset(const std::string& name) {
  const long value = dos_image::Symbol(name);
  EXPECT_GE(value, 0) << name << " is not in the link map";
  return static_cast<uint16_t>(value);
}

// morv-intro-capture's output and exit code for `args`.
child::Ended Expected(const std::vector<std::string>& args) {
  return Capture(args);
}

// ----------------------------------------------------------- the model

TEST(CpuModel, RefusesWhatEachProcessorLacks) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool on8086, on286, on386;
  };
  const std::vector<Case> cases = {
      {{0xD1, 0xE0}, true, true, true},           // shl ax,1
      {{0xC1, 0xE0, 0x04}, false, true, true},    // shl ax,4 (80186)
      {{0x6A, 0x01}, false, true, true},          // push 1 (80186)
      {{0xC9}, false, true, true},                // leave (80186)
      {{0x0F, 0x01, 0xE0}, false, true, true},    // smsw ax (80286)
      {{0x0F, 0x00, 0xC0}, false, false, false},  // sldt ax (not real mode)
      {{0x8E, 0xC8}, false, false, false},        // mov cs,ax
      {{0x66, 0x50}, false, false, true},         // push eax
      {{0x67, 0x8B, 0x00}, false, false, true},   // mov ax,[eax]
      {{0x64, 0x88, 0x07}, false, false, true},   // mov fs:[bx],al
      {{0x8E, 0xE0}, false, false, true},         // mov fs,ax
      {{0x0F, 0xB6, 0xC0}, false, false, true},   // movzx ax,al
      {{0x0F, 0xA2}, false, false, false},        // cpuid (80486)
      {{0x0F, 0xC8}, false, false, false},        // bswap (80486)
      {{0xDB, 0xE3}, false, false, false},        // fninit
      {{0x9B}, false, false, false},              // fwait
      {{0xF3, 0xA4}, true, true, true},           // rep movsb
      {{0x2E, 0x66, 0xA5}, false, false, true},   // cs: movsd
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    bytes.resize(16, 0x90);
    EXPECT_EQ(
        cpu_model::RefusedInstruction(Processor::I8086, bytes.data()).empty(),
        c.on8086)
        << "8086: " << std::hex << int{c.bytes[0]} << " " << int{c.bytes[1]};
    EXPECT_EQ(
        cpu_model::RefusedInstruction(Processor::I80286, bytes.data()).empty(),
        c.on286)
        << "286: " << std::hex << int{c.bytes[0]} << " " << int{c.bytes[1]};
    EXPECT_EQ(
        cpu_model::RefusedInstruction(Processor::I80386, bytes.data()).empty(),
        c.on386)
        << "386: " << std::hex << int{c.bytes[0]} << " " << int{c.bytes[1]};
  }
}

// A string instruction counts once for each iteration, as DOSBox's normal
// core counts it; one with a count of 0 counts once.
TEST(CpuModel, CountsEachIterationOfARepeatedStringInstruction) {
  const std::vector<uint8_t> program = {
      0xB9, 0x50, 0x00,  // mov cx,80
      0xF3, 0xA4,        // rep movsb: 80
      0xF3, 0xA4,        // rep movsb with cx = 0: 1
      0xB9, 0x03, 0x00,  // mov cx,3
      0xF3, 0xAA,        // rep stosb: 3
      0xCD, 0x20,        // int 20h
  };
  Machine machine(On(Processor::I8086));
  machine.LoadCom(program);
  ASSERT_EQ(machine.Run(), Ending::Exited) << machine.Why();
  EXPECT_EQ(machine.Instructions(), 1u + 80 + 1 + 1 + 3 + 1);
}

// PUSHF shows bits 12 to 15 of FLAGS as the processor class does after a
// POPF of 0000h and of F000h: the test every PC program makes.
TEST(CpuModel, FlagsBitsTwelveToFifteenAsEachProcessorShowsThem) {
  const std::vector<uint8_t> program = {
      0x31, 0xC0,              // xor ax,ax
      0x50, 0x9D,              // push ax; popf
      0x9C, 0x5B,              // pushf; pop bx
      0xB8, 0x00, 0xF0,        // mov ax,F000h
      0x50, 0x9D,              // push ax; popf
      0x9C, 0x59,              // pushf; pop cx
      0x89, 0x1E, 0x00, 0x02,  // mov [200h],bx
      0x89, 0x0E, 0x02, 0x02,  // mov [202h],cx
      0xCD, 0x20,              // int 20h
  };
  struct Case {
    Processor processor;
    uint16_t afterClear, afterSet;
  };
  for (const Case& c : {Case{Processor::I8086, 0xF000, 0xF000},
                        Case{Processor::I80286, 0x0000, 0x0000},
                        Case{Processor::I80386, 0x0000, 0x7000}}) {
    Machine machine(On(c.processor));
    machine.LoadCom(program);
    ASSERT_EQ(machine.Run(), Ending::Exited) << machine.Why();
    const std::vector<uint8_t> seen = machine.Read(0x1000, 0x200, 4);
    EXPECT_EQ((seen[0] | seen[1] << 8) & 0xF000, c.afterClear);
    EXPECT_EQ((seen[2] | seen[3] << 8) & 0xF000, c.afterSet);
  }
}

// ------------------------------------------ INTRO.COM on an 8086 and a 286

struct Below386 {
  Processor processor;
  const char* cpuOption;
};

class OnAnOlderProcessor : public ::testing::TestWithParam<Below386> {};

// The question, keys other than Y and N read and ignored, then N or n: the
// closing text and exit code 2, as morv-intro-capture gives them.
TEST_P(OnAnOlderProcessor, TheQuestionAnsweredNo) {
  const child::Ended expected =
      Expected({"--cpu", GetParam().cpuOption, "--type-ahead", "110"});
  ASSERT_EQ(expected.exitCode, 2);
  for (const char* keys : {"n", "N", "x\r\x1B n"}) {
    Loaded run(On(GetParam().processor, keys));
    ASSERT_EQ(run.machine.Run(), Ending::Exited)
        << keys << ": " << run.machine.Why();
    EXPECT_EQ(run.machine.ExitCode(), 2) << keys;
    EXPECT_EQ(run.machine.Output(), expected.out) << keys;
  }
}

// Before any key the question stands alone, waiting.
TEST_P(OnAnOlderProcessor, TheQuestionWaitsForAKey) {
  Loaded run(On(GetParam().processor));
  ASSERT_EQ(run.machine.Run(), Ending::WaitingForKey) << run.machine.Why();
  EXPECT_EQ(run.machine.Output(), Question);
  run.machine.TypeKey('q');
  ASSERT_EQ(run.machine.Run(), Ending::WaitingForKey) << run.machine.Why();
  run.machine.TypeKey('n');
  ASSERT_EQ(run.machine.Run(), Ending::Exited) << run.machine.Why();
  EXPECT_EQ(run.machine.ExitCode(), 2);
}

// Y goes on into the 386 code: the question and nothing more, up to the
// first instruction such a processor does not have.
TEST_P(OnAnOlderProcessor, YesGoesOnToTheFirst386Instruction) {
  for (const char* keys : {"Y", "y"}) {
    Loaded run(On(GetParam().processor, keys));
    ASSERT_EQ(run.machine.Run(), Ending::NotOnProcessor) << keys;
    EXPECT_NE(run.machine.Why().find("80386"), std::string::npos)
        << run.machine.Why();
    EXPECT_EQ(run.machine.Output(), Question) << keys;
  }
}

// A BIOS without the display-combination call (a CGA's or an EGA's): the
// colour VGA refusal, before the question.
TEST_P(OnAnOlderProcessor, WithoutAColourVga) {
  const child::Ended expected =
      Expected({"--cpu", GetParam().cpuOption, "--display", "none"});
  ASSERT_EQ(expected.exitCode, 1);
  Loaded run(On(GetParam().processor, "", false));
  ASSERT_EQ(run.machine.Run(), Ending::Exited) << run.machine.Why();
  EXPECT_EQ(run.machine.ExitCode(), 1);
  EXPECT_EQ(run.machine.Output(), expected.out);
}

INSTANTIATE_TEST_SUITE_P(Processors, OnAnOlderProcessor,
                         ::testing::Values(Below386{Processor::I8086, "8086"},
                                           Below386{Processor::I80286, "286"}),
                         [](const auto& info) {
                           return std::string("On") + info.param.cpuOption;
                         });

// ------------------------------------------ INTRO.COM on a 386 without 387

// The whole intro on a 386 with no coprocessor: no question, the zoom and
// the scroller, and a key after the 200th retrace wait ends it with
// morv-intro-capture's output and exit code 0. Every instruction it runs is a
// 386's, and none is the x87's; the wave tables it computed then hold, entry
// for entry, the double-precision formula's values by the host's sine.
TEST(OnA386, RunsTheWholeIntro) {
  const child::Ended expected = Expected({"--key-at", "200"});
  ASSERT_EQ(expected.exitCode, 0);
  Loaded run(On(Processor::I80386));
  int retraces = 0;
  uint8_t status = 0;
  run.machine.OnPortRead([&](uint16_t port, uint8_t& value) {
    if (port != 0x3DA) return false;
    status ^= 0x08;
    if (status != 0 && ++retraces == 200) run.machine.TypeKey(' ');
    value = status;
    return true;
  });
  ASSERT_EQ(run.machine.Run(), Ending::Exited) << run.machine.Why();
  EXPECT_EQ(run.machine.ExitCode(), 0);
  EXPECT_EQ(run.machine.Output(), expected.out);
  EXPECT_GE(retraces, 200);

  const std::vector<uint8_t> swing =
      run.machine.Read(0x1000, SymbolOffset("SwingTable"), 356);
  const std::vector<uint8_t> rows =
      run.machine.Read(0x1000, SymbolOffset("RowTable"), 2 * 256);
  for (int k = 0; k < 356; ++k) {
    const double a = 2.0 * k * std::numbers::pi / 255;
    EXPECT_EQ(static_cast<int8_t>(swing[k]), std::lround(std::sin(a) * 40))
        << "SwingTable[" << k << "]";
    if (k < 256) {
      EXPECT_EQ(rows[2 * k] | rows[2 * k + 1] << 8,
                std::lround(std::sin(a) * 20 + 155) * 80)
          << "RowTable[" << k << "]";
    }
  }
}

// Without a colour VGA a 386 gets the refusal, as morv-intro-capture's does.
TEST(OnA386, WithoutAColourVga) {
  const child::Ended expected = Expected({"--display", "none"});
  Loaded run(On(Processor::I80386, "", false));
  ASSERT_EQ(run.machine.Run(), Ending::Exited) << run.machine.Why();
  EXPECT_EQ(run.machine.ExitCode(), expected.exitCode);
  EXPECT_EQ(run.machine.Output(), expected.out);
}

}  // namespace

namespace {

// README.TXT's memory figure, "(N bytes)": the least memory INTRO.COM's
// start-up runs the intro in (here as far as the colour VGA refusal), a
// paragraph less getting "Out of memory..." and exit code 2.
TEST(ReadmeTxt, StatesTheLeastMemoryTheIntroRunsIn) {
  const std::string readme =
      ReadFile(std::string(DOS_BUILD_DIR) + "/archive/README.TXT");
  const size_t end = readme.find(" bytes)");
  const size_t start = readme.rfind('(', end);
  ASSERT_NE(end, std::string::npos) << readme;
  std::string digits = readme.substr(start + 1, end - start - 1);
  std::erase(digits, ',');
  const unsigned long bytes = std::stoul(digits);
  EXPECT_EQ(static_cast<long>(bytes), dos_image::Symbol("__stack_top"));
  const uint16_t paragraphs = static_cast<uint16_t>((bytes + 15) / 16);
  struct Case {
    uint16_t paragraphs;
    int exitCode;
    std::string output;
  };
  for (const Case& c :
       {Case{paragraphs, 1, ColorFail},
        Case{static_cast<uint16_t>(paragraphs - 1), 2, NoMemory}}) {
    Options options = On(Processor::I8086, "", false);
    options.memoryEnd = static_cast<uint16_t>(options.segment + c.paragraphs);
    Loaded run(options);
    ASSERT_EQ(run.machine.Run(), Ending::Exited) << run.machine.Why();
    EXPECT_EQ(run.machine.ExitCode(), c.exitCode) << c.paragraphs;
    EXPECT_TRUE(run.machine.Output().starts_with(c.output))
        << c.paragraphs << ": " << run.machine.Output();
  }
}

}  // namespace

// ------------------------------------------ amid a used PC's garbage

namespace {

// What a run of the image on a 386 comes to by its 40th retrace: how it
// ended, its output, its instructions and video memory.
struct Outcome {
  Ending ending;
  std::string output;
  uint64_t instructions;
  std::vector<uint8_t> video;
};

Outcome RunTo40thRetrace(const std::vector<uint8_t>& image, bool garbage) {
  Options options = On(Processor::I80386);
  options.garbage = garbage;
  Machine machine(options);
  machine.LoadCom(image);
  int retraces = 0;
  uint8_t status = 0;
  machine.OnPortRead([&](uint16_t port, uint8_t& value) {
    if (port != 0x3DA) return false;
    status ^= 0x08;
    if (status != 0 && ++retraces == 40) machine.Stop();
    value = status;
    return true;
  });
  const Ending ending = machine.Run(100'000'000);
  return {ending, machine.Output(), machine.Instructions(),
          machine.Read(0xA000, 0, 0xFFFF)};
}

}  // namespace

// Garbage in memory and in what DOS leaves as it was changes nothing: the
// same instructions, output and video memory as on a clean machine.
TEST(AmidGarbage, TheIntroRunsAsOnACleanMachine) {
  const std::vector<uint8_t> image = cpu_model::ReadImage(IntroCom);
  const Outcome clean = RunTo40thRetrace(image, false);
  ASSERT_EQ(clean.ending, Ending::Stopped);
  const Outcome dirty = RunTo40thRetrace(image, true);
  EXPECT_EQ(dirty.ending, Ending::Stopped);
  EXPECT_EQ(dirty.output, clean.output);
  EXPECT_EQ(dirty.instructions, clean.instructions);
  EXPECT_TRUE(dirty.video == clean.video);
}

// Each of the start-up's own steps matters: without it a clean machine
// still draws the same pictures (in about as many instructions: the step's
// own are gone, or NOPs), one amid garbage does not.
TEST(AmidGarbage, EachStepOfTheStartUpMatters) {
  const Outcome expected =
      RunTo40thRetrace(cpu_model::ReadImage(IntroCom), false);
  for (const dos_image::Planted& fault : dos_image::StartUpSteps()) {
    std::vector<uint8_t> image = cpu_model::ReadImage(IntroCom);
    ASSERT_TRUE(dos_image::Plant(fault, image)) << fault.name;
    const Outcome clean = RunTo40thRetrace(image, false);
    EXPECT_EQ(clean.ending, expected.ending) << fault.name;
    EXPECT_EQ(clean.output, expected.output) << fault.name;
    EXPECT_TRUE(clean.video == expected.video) << fault.name;
    const Outcome dirty = RunTo40thRetrace(image, true);
    EXPECT_FALSE(dirty.ending == expected.ending &&
                 dirty.output == expected.output &&
                 dirty.instructions == expected.instructions &&
                 dirty.video == expected.video)
        << "without " << fault.name << " the run amid garbage is unchanged";
  }
}
