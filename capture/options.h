// The command line of morv-intro-capture: what the run is to be, what is to be
// written down, and the tool's own requests (help, version, resource dump).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/recordings/recording.h"
#include "platform/pc/machine.h"
#include "process/moment.h"

namespace capture {

// Largest --heap the tool accepts: 16 MiB, far more than the intro can use.
constexpr uint64_t MaxHeapBytes = 16777216;
// Largest retrace number for --key-at and --max-retraces (about 700 days of
// 70 Hz frames). Wherever a retrace number is taken, a time in seconds
// ("10s", "1.5s") stands for the first retrace due at or after it.
constexpr uint64_t MaxRetrace = command_line::MaxRetrace;

// Everything the command line asks for: the options of the run, and those
// of every kind of recording (capture/recordings/kinds.h), read by their
// declarations.
struct Invocation {
  pc::Options machine;   // the emulated PC and its scheduled input
  std::string dumpDir;   // --dump-resources: empty for a normal run
  bool help = false;     // --help
  bool version = false;  // --version
  // --report-keys: the keystrokes left unread, on standard error at the end
  bool reportKeys = false;
  // --realtime: the run paced to the wall clock, frames.tsv with `us`
  bool realtime = false;
  // The values of the recordings' options (kinds.h), by name.
  OptionValues recordings;

  // Lines for standard error about the command line that did not stop it
  // (an option given twice with different values).
  std::vector<std::string> notes;

  // Whether the options ask for a recording.
  bool Records() const;
  // Whether a recording takes standard output ("-"), so that the intro's
  // own text goes to standard error.
  bool StreamsToStandardOutput() const;
};

// Reads argv[1..argc-1] into `invocation`. On a bad command line returns
// false with a one-line message in `error` that names the option (without
// the program name or a line end). An option of one value given again with
// another value takes the last, with a line in `notes` that says so;
// --key-at and --type-ahead accumulate. -h is --help. The table is
// process/command_line.h's, as the player's is: the run's options and
// every recording's, and the checks between them come from the
// recordings' declarations.
bool ParseOptions(int argc, const char* const* argv, Invocation& invocation,
                  std::string& error);

// The --help text, lines ended by '\n'.
std::string Usage();

}  // namespace capture
