/*
 * Builds one option table from the player's own switches and those of the front ends, and uses it
 * both to read the command line and to write the help. Parsing runs in two stages: the generic
 * parser fills a scratch PlayerOptions and a record of which options were given, then that record
 * is checked for combinations the table cannot express. The caller's options are written only
 * after both stages succeed. The help walks the same tables, so a front end added to its list
 * turns up in parsing and help alike.
 */
#include "player/options.h"

#include <iterator>
#include <vector>

#include "player/front_ends.h"
#include "process/command_line.h"
#include "process/moment.h"

namespace player {

namespace {

using command_line::SetFlag;
using command_line::Takes;
using Option = command_line::Option<PlayerOptions>;

// The player's own options, each with its help; each front end brings its
// option and its own (front_ends.cpp).
constexpr Option PlayerSwitches[] = {
    {"--at",
     Takes::LastValue,
     [](std::string_view value, PlayerOptions& options, std::string& why) {
       // Both bounds go to the moment parser together with `why`, which carries the reason back
       // when the value is refused.
       return command_line::ParseMoment(value, 0, command_line::MaxRetrace,
                                        options.at, why);
     },
     {},
     "MOMENT",
     "start at that moment of the run: a retrace (1402) or a time in "
     "seconds (20s, 1.5s), the first retrace due at or after it; the intro "
     "runs there at once as without keys, then plays on"},
    {"--help",
     Takes::Nothing,
     SetFlag<&PlayerOptions::help>,
     "-h",
     {},
     "show this text"},
    {"--version",
     Takes::Nothing,
     SetFlag<&PlayerOptions::version>,
     {},
     {},
     "show the version"},
};

// A front end's option: which one was given is read from what was given.
bool Noted(std::string_view, PlayerOptions&, std::string&) {
  // Accepts the option and stores nothing. ParseOptions later asks OptionsGiven::Has for the front
  // end's option, because a choice that excludes others can be judged only once the whole line is
  // read.
  return true;
}

// Every option the player takes: its own and the front ends'.
std::vector<Option> AllOptions() {
  std::vector<Option> all(std::begin(PlayerSwitches), std::end(PlayerSwitches));
  for (const FrontEnd& front : FrontEnds()) {
    // The entry has no short name, argument or help text here; Usage takes the help straight from
    // the front end.
    all.push_back({front.option, Takes::Nothing, Noted});
    all.insert(all.end(), front.ownOptions.begin(), front.ownOptions.end());
  }
  return all;
}

}  // namespace

// On failure `options` keeps what the caller had in it, and `error` says why. Conflicts between
// front ends are looked for only after the parser has accepted every word.
bool ParseOptions(int argc, const char* const* argv, PlayerOptions& options,
                  std::string& error) {
  PlayerOptions parsed;
  command_line::OptionsGiven given;
  const std::vector<Option> all = AllOptions();
  if (!command_line::Parse<PlayerOptions>(argc, argv, all,
                                          "the intro itself reads no arguments",
                                          parsed, given, error)) {
    return false;
  }
  // Points into the list that FrontEnds() returns and is compared by address in the second loop,
  // so each call must give the same objects.
  const FrontEnd* chosen = nullptr;
  for (const FrontEnd& front : FrontEnds()) {
    if (!given.Has(front.option)) continue;
    // Giving one front end's option twice is no conflict, since each front end is visited once
    // here. The message names the two in the order of the table, not of the command line.
    if (chosen) {
      error = command_line::Join(
          {chosen->option, " and ", front.option, " exclude each other"});
      return false;
    }
    chosen = &front;
    // frontEnd is a view of the table's name, so that text has to outlive the options handed back.
    parsed.frontEnd = front.name;
  }
  // A second pass, because the choice has to be known before another front end's options can be
  // refused. With no front end chosen, the options of all of them are accepted.
  for (const FrontEnd& front : FrontEnds()) {
    if (!chosen || chosen == &front) continue;
    for (const Option& own : front.ownOptions) {
      if (!given.Has(own.name)) continue;
      error = command_line::Join(
          {own.name, " is for the ", front.name, ", not ", chosen->option});
      return false;
    }
  }
  options = parsed;
  return true;
}

std::string Usage() {
  // `choices` and `own` feed the usage line, `lines` the option list. Two loops fill them, so that
  // the options choosing a front end are listed before the ones belonging to a front end.
  std::string choices, own, lines;
  for (const FrontEnd& front : FrontEnds()) {
    // The separator goes in front of every choice but the first: --window followed by --terminal
    // gives "--window | --terminal".
    choices +=
        std::string(choices.empty() ? "" : " | ") + std::string(front.option);
    lines += command_line::DescribeOption(front.option, {}, {}, front.help);
  }
  for (const FrontEnd& front : FrontEnds()) {
    for (const Option& option : front.ownOptions)
      own += " [" + std::string(option.name) + "]";
    lines += command_line::DescribeOptions(front.ownOptions);
  }
  // --at is spelled out in the usage line, while the option list is made from PlayerSwitches. A
  // new switch there appears in the list by itself, but in the usage line only if it is written
  // here too.
  return "Usage: morv-intro [" + choices + "]" + own + " [--at MOMENT]\n" +
         "Plays the intro for a person, on an emulated PC paced to the\n"
         "wall clock: in a window where there is a display, else in the\n"
         "terminal. Standard output carries the intro's own text; the exit\n"
         "code is the intro's (0, 1, 2) or the player's own (below).\n"
         "\n"
         "Options:\n" +
         lines + command_line::DescribeOptions<PlayerOptions>(PlayerSwitches) +
         "\n"
         "Keys:\n"
         "  Alt+Enter, F11        fullscreen and back (the window)\n"
         "  PrintScreen, Ctrl+F5  save the picture as morv-intro-NNNNNN.png\n"
         "                        (NNNNNN: its retrace) in the current\n"
         "                        directory (the window)\n"
         "  Pause                 hold, as a PC does, until a key other\n"
         "                        than Shift, Ctrl, Alt or a lock key,\n"
         "                        which only ends the hold (the window)\n"
         "  Ctrl+C                break off at once (exit code 130)\n"
         "  Ctrl+Z                suspend, as a shell's job (fg goes on);\n"
         "                        only where a shell with job control\n"
         "                        started it\n"
         "  any other key         reaches the intro, as a PC with a US\n"
         "                        keyboard gives it; a key ends the scroller\n"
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
         "  COLORTERM        truecolor or 24bit: the terminal draws in\n"
         "                   24-bit colour, else in the 256-colour palette\n"
         "  INTRO_COLORS     24bit or 256: that, whatever COLORTERM says\n"
         "  INTRO_STATS      set: timings on standard error at the end\n"
         "  SDL_VIDEODRIVER  wayland or x11: the window system to use where\n"
         "                   both are (SDL takes X11 then)\n";
}

}  // namespace player
