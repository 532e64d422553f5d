// The player's own command line. The intro itself reads no arguments; the
// player around it takes a few, as emulators and native ports do.
#pragma once

#include <string>

namespace player {

// Exit code for a command line the player does not take (sysexits
// EX_USAGE); the usage follows the message on standard error.
constexpr int UsageExitCode = 64;

// Where the picture goes.
enum class Place {
  Any,       // a window where there is a display, else the terminal
  Window,    // a window only
  Terminal,  // the terminal only, even where there is a display
};

struct PlayerOptions {
  bool help = false;         // --help, -h
  bool version = false;      // --version
  Place place = Place::Any;  // --window, --terminal
  bool fullscreen = false;   // --fullscreen: the window opens fullscreen
};

// Reads argv[1..argc-1] into `options`. On a command line it does not take,
// returns false with a one-line message in `error` (without the program's
// name or a line end).
bool ParseOptions(int argc, const char* const* argv, PlayerOptions& options,
                  std::string& error);

// The --help text, lines ended by '\n'.
std::string Usage();

}  // namespace player
