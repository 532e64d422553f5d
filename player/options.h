// The player's own command line. The intro itself reads no arguments; the
// player around it takes a few, as emulators and native ports do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace player {

struct PlayerOptions {
  bool help = false;     // --help, -h
  bool version = false;  // --version
  // The front end asked for alone (its name in front_ends.h's table, by
  // its option: --window, --terminal); empty: the first that opens.
  std::string_view frontEnd;
  bool fullscreen = false;  // --fullscreen: the window opens fullscreen
  // --at: the retrace to start at (process/moment.h); 0 for the start
  uint64_t at = 0;
};

// Reads argv[1..argc-1] into `options`, by the table of the options above
// (process/command_line.h's parser, as morv-intro-capture's). On a command line
// it does not take, returns false with a one-line message in `error` (without
// the program's name or a line end).
bool ParseOptions(int argc, const char* const* argv, PlayerOptions& options,
                  std::string& error);

// The --help text, lines ended by '\n'.
std::string Usage();

}  // namespace player
