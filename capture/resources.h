// --dump-resources: the built-in fonts, scripts and palette as files.
#pragma once

#include <string>

namespace capture {

// Creates `dir` (with its parents) and writes LogoFont.fnt, SmallFont.fnt,
// ScrollFont.fnt, LogoScript.bin, BackdropScript.bin, ScrollScript.bin and
// BuiltInPalette.pal into it, each the exact bytes stored in the program.
// Returns false with a message in `error` when a file cannot be written.
bool DumpResources(const std::string& dir, std::string& error);

}  // namespace capture
