// The command line of intro-capture: what the run is to be, what is to be
// written down, and the tool's own requests (help, version, resource dump).
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/machine.h"

namespace capture {

// Exit code for a command line that cannot be carried out (sysexits EX_USAGE).
constexpr int UsageExitCode = 64;
// Exit code for an output that failed while the run went on (EX_IOERR).
constexpr int OutputFailedExitCode = 74;

// Largest --heap the tool accepts: 16 MiB, far more than the intro can use.
constexpr uint64_t MaxHeapBytes = 16777216;
// Largest retrace number for --key-at and --max-retraces (about 700 days of
// 70 Hz frames).
constexpr uint64_t MaxRetrace = 4294967295;

// Everything the command line asks for.
struct Invocation {
  pc::Options machine;   // the emulated PC and its scheduled input
  std::string outDir;    // --out: frames.tsv goes here; empty for none
  std::string dumpDir;   // --dump-resources: empty for a normal run
  bool help = false;     // --help
  bool version = false;  // --version
};

// Reads argv[1..argc-1] into `invocation`. On a bad command line returns
// false with a one-line message in `error` that names the option (without
// the program name or a line end). Later options of the same kind override
// earlier ones, except --key-at and --type-ahead, which accumulate.
bool ParseOptions(int argc, const char* const* argv, Invocation& invocation,
                  std::string& error);

// The --help text, lines ended by '\n'.
std::string Usage();

}  // namespace capture
