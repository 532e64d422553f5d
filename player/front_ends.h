// The front ends the player can show the picture in, as one table: each
// with the option that asks for it alone, the options that are its own,
// how it opens, and what is missing where it cannot. With no front end
// asked for, the player takes the first in the table's order that opens.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "frontends/common/front.h"
#include "player/options.h"
#include "process/command_line.h"

namespace player {

struct FrontEnd {
  std::string_view name;    // "window"
  std::string_view option;  // "--window": this front end only
  std::string_view help;    // the option's line in the usage
  // The options only this front end reads, each with its help.
  std::span<const command_line::Option<PlayerOptions>> ownOptions;
  // Opens it, or returns null with the reason in `why` (which may stay
  // empty where the missing thing says enough).
  std::unique_ptr<frontends::Front> (*open)(const PlayerOptions& options,
                                            std::string& why);
  // What there is not where it cannot open: "no terminal to play in".
  std::string_view missing;
};

// Every front end, in the order they are tried.
std::span<const FrontEnd> FrontEnds();

// The front end that `options` ask for (by FrontEnd::name), or else the
// first that opens; null when none does, with `why` saying what each
// lacked.
std::unique_ptr<frontends::Front> OpenFrontEnd(const PlayerOptions& options,
                                               std::string& why);

}  // namespace player
