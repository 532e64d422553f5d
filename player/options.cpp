#include "player/options.h"

#include "process/command_line.h"

namespace player {

namespace {

using command_line::SetFlag;
using command_line::Takes;
using Option = command_line::Option<PlayerOptions>;

// The player's options: switches only.
constexpr Option Options[] = {
    {"--help", Takes::Nothing, SetFlag<&PlayerOptions::help>, "-h"},
    {"--version", Takes::Nothing, SetFlag<&PlayerOptions::version>},
    {"--fullscreen", Takes::Nothing, SetFlag<&PlayerOptions::fullscreen>},
    {"--window", Takes::Nothing,
     [](std::string_view, PlayerOptions& options, std::string&) {
       options.frontEnd = FrontEndChoice::WindowOnly;
       return true;
     }},
    {"--terminal", Takes::Nothing,
     [](std::string_view, PlayerOptions& options, std::string&) {
       options.frontEnd = FrontEndChoice::TerminalOnly;
       return true;
     }},
};

}  // namespace

bool ParseOptions(int argc, const char* const* argv, PlayerOptions& options,
                  std::string& error) {
  PlayerOptions parsed;
  command_line::OptionsGiven given;
  if (!command_line::Parse<PlayerOptions>(argc, argv, Options,
                                          "the intro itself reads no arguments",
                                          parsed, given, error)) {
    return false;
  }
  if (given.Has("--window") && given.Has("--terminal")) {
    error = "--window and --terminal exclude each other";
    return false;
  }
  if (given.Has("--terminal") && parsed.fullscreen) {
    error = "--fullscreen is for the window, not --terminal";
    return false;
  }
  options = parsed;
  return true;
}

std::string Usage() {
  return "Usage: morv-intro [--window | --terminal] [--fullscreen]\n"
         "Plays the intro for a person, on an emulated PC paced to the\n"
         "wall clock: in a window where there is a display, else in the\n"
         "terminal. Standard output carries the intro's own text; the exit\n"
         "code is the intro's (0, 1, 2) or the player's own (below).\n"
         "\n"
         "Options:\n"
         "  --window       a window only, never the terminal\n"
         "  --terminal     the terminal only, even where there is a display\n"
         "  --fullscreen   open the window fullscreen\n"
         "  --help, -h     show this text\n"
         "  --version      show the version\n"
         "\n"
         "Keys:\n"
         "  any other key         reaches the intro, as a PC with a US\n"
         "                        keyboard gives it; a key ends the scroller\n"
         "  Alt+Enter, F11        fullscreen and back (the window)\n"
         "  PrintScreen, Ctrl+F5  save the picture as intro-NNN.png in the\n"
         "                        current directory (the window)\n"
         "  Pause                 hold, as a PC does, until a key other\n"
         "                        than Shift, Ctrl, Alt or a lock key,\n"
         "                        which only ends the hold (the window)\n"
         "  Ctrl+C                break off at once (exit code 130)\n"
         "  Ctrl+Z                suspend, as a shell's job (fg goes on);\n"
         "                        only where a shell with job control\n"
         "                        started it\n"
         "\n"
         "Exit codes of the player:\n"
         "  64             a command line it does not take\n"
         "  69             no display and no terminal to play in (or not\n"
         "                 the one asked for), or the display went away\n"
         "                 during the run\n"
         "  74             standard output could not be written (full or\n"
         "                 closed)\n"
         "  130            broken off: Ctrl+C, or the window was closed\n"
         "  128 + N        ended by signal N, any whose default ends a\n"
         "                 process (SIGHUP 129, SIGUSR1 138, SIGTERM 143,\n"
         "                 ...), the terminal put back first\n"
         "\n"
         "Environment:\n"
         "  COLORTERM      truecolor or 24bit: the terminal draws in 24-bit\n"
         "                 colour, else in the 256-colour palette\n"
         "  INTRO_COLORS   24bit or 256: that, whatever COLORTERM says\n"
         "  INTRO_STATS    set: timings on standard error at the end\n"
         "  SDL_VIDEODRIVER  wayland or x11: the window system to use where\n"
         "                 both are (SDL takes X11 then)\n";
}

}  // namespace player
