// The command line of morv-intro-capture: what the run is to be, what is to be
// written down, and the tool's own requests (help, version, resource dump).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "process/moment.h"

namespace capture {

// Largest --heap the tool accepts: 16 MiB, far more than the intro can use.
constexpr uint64_t MaxHeapBytes = 16777216;
// Largest retrace number for --key-at and --max-retraces (about 700 days of
// 70 Hz frames). Wherever a retrace number is taken, a time in seconds
// ("10s", "1.5s") stands for the first retrace due at or after it.
constexpr uint64_t MaxRetrace = command_line::MaxRetrace;

// Largest --scale: 16 times 320 x 200 (5,120 x 3,200), or with --aspect a
// PNG of 25,600 x 19,200, still within what PNG and GIF can hold.
constexpr unsigned MaxScale = 16;
// --gif-fps: at 50 pictures a second every delay is 2 centiseconds, the
// shortest that browsers play as given.
constexpr unsigned MaxGifFps = 50;
constexpr unsigned DefaultGifFps = 35;
// --y4m-fps: the rates of displays in use, and more.
constexpr unsigned MaxY4mFps = 1000;
// The --gif and --y4m path that stands for standard output.
constexpr const char* StandardOutputPath = "-";

// Retraces `first` to `last`, both included, counted as in frames.tsv.
struct RetraceRange {
  uint64_t first;
  uint64_t last;
};

// Everything the command line asks for.
struct Invocation {
  pc::Options machine;   // the emulated PC and its scheduled input
  std::string outDir;    // --out: frames.tsv goes here; empty for none
  std::string dumpDir;   // --dump-resources: empty for a normal run
  bool help = false;     // --help
  bool version = false;  // --version
  // --report-keys: the keystrokes left unread, on standard error at the end
  bool reportKeys = false;
  // --realtime: the run paced to the wall clock, frames.tsv with `us`
  bool realtime = false;

  std::optional<RetraceRange> png;  // --png: pictures written into outDir
  std::string gifPath;              // --gif: empty for none, "-" for stdout
  uint64_t gifFrom = 0;             // --from
  std::optional<uint64_t> gifTo;    // --to; none for the end of the run
  unsigned gifFps = DefaultGifFps;  // --gif-fps
  std::string y4mPath;              // --y4m: empty for none, "-" for stdout
  unsigned y4mFps = 0;              // --y4m-fps; 0 for every retrace
  unsigned scale = 1;               // --scale
  bool aspect = false;              // --aspect: the pictures drawn at 4:3

  // Lines for standard error about the command line that did not stop it
  // (an option given twice with different values).
  std::vector<std::string> notes;

  // Whether the options name an output that the run records into.
  bool Records() const {
    return !outDir.empty() || !gifPath.empty() || !y4mPath.empty();
  }
  bool GifToStandardOutput() const { return gifPath == StandardOutputPath; }
  bool Y4mToStandardOutput() const { return y4mPath == StandardOutputPath; }
  // Whether a recording takes standard output, so that the intro's own
  // text goes to standard error.
  bool StreamsToStandardOutput() const {
    return GifToStandardOutput() || Y4mToStandardOutput();
  }
};

// Reads argv[1..argc-1] into `invocation`. On a bad command line returns
// false with a one-line message in `error` that names the option (without
// the program name or a line end). An option of one value given again with
// another value takes the last, with a line in `notes` that says so;
// --key-at and --type-ahead accumulate. -h is --help. The table is
// process/command_line.h's, as the player's is.
bool ParseOptions(int argc, const char* const* argv, Invocation& invocation,
                  std::string& error);

// The --help text, lines ended by '\n'.
std::string Usage();

}  // namespace capture
