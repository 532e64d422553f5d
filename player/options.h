// The player's own command line. The intro itself reads no arguments; the
// player around it takes a few, as emulators and native ports do.
#pragma once

#include <string>

namespace player {

// Which front end shows the picture.
enum class FrontEndChoice {
  WindowElseTerminal,  // a window where there is a display, else the terminal
  WindowOnly,          // a window only
  TerminalOnly,        // the terminal only, even where there is a display
};

struct PlayerOptions {
  bool help = false;     // --help, -h
  bool version = false;  // --version
  // --window, --terminal
  FrontEndChoice frontEnd = FrontEndChoice::WindowElseTerminal;
  bool fullscreen = false;  // --fullscreen: the window opens fullscreen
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
