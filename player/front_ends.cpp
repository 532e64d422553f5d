/*
 * Turns each front end into a row of one constant table, so that a forced choice and the free one
 * run through the same loop, which opens rows until one succeeds and gathers what the others
 * lacked.
 */
#include "player/front_ends.h"

#include "frontends/terminal/terminal_front.h"
#include "frontends/window/window_front.h"

namespace player {

namespace {

using command_line::Option;
using command_line::SetFlag;
using command_line::Takes;

constexpr Option<PlayerOptions> WindowOptions[] = {
    {"--fullscreen",
     Takes::Nothing,
     SetFlag<&PlayerOptions::fullscreen>,
     {},
     {},
     "open the window fullscreen"},
};

// The lambdas capture nothing, so each converts to the plain function pointer that FrontEnd::open
// holds.
constexpr FrontEnd Table[] = {
    {"window", "--window", "a window only, never the terminal", WindowOptions,
     [](const PlayerOptions& options, std::string& why) {
       return frontends::window::Open(options.fullscreen, why);
     },
     "no display to open a window on"},
    {"terminal",
     "--terminal",
     "the terminal only, even where there is a display",
     {},
     [](const PlayerOptions&, std::string&) {
       return frontends::terminal::Open();
     },
     "no terminal to play in"},
};

}  // namespace

std::span<const FrontEnd> FrontEnds() {
  return Table;
}

std::unique_ptr<frontends::Front> OpenFrontEnd(const PlayerOptions& options,
                                               std::string& why) {
  why.clear();
  for (const FrontEnd& front : Table) {
    if (!options.frontEnd.empty() && options.frontEnd != front.name) continue;
    // Fresh for each row, so one front end's reason never shows up beside the next one's.
    std::string reason;
    if (auto opened = front.open(options, reason)) return opened;
    // Two failures, the first with reason "x", read "no display to open a window on (x) and no
    // terminal to play in".
    if (!why.empty()) why += " and ";
    why += front.missing;
    if (!reason.empty()) why += " (" + reason + ")";
  }
  return nullptr;
}

}  // namespace player
