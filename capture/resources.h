// --dump-resources: the built-in fonts, scripts and palette as files.
#pragma once

#include <string>

namespace capture {

// Creates `dir` (with its parents) and writes LogoFont.fnt, SmallFont.fnt,
// ScrollFont.fnt, LogoScript.bin, BackdropScript.bin, ScrollScript.bin and
// BuiltInPalette.pal into it, each the exact bytes stored in the program.
// The files take their names only once all are written, so a failure
// leaves none of them changed. Returns 0, or the exit code with a message
// in `error`: 64 for a directory or file that cannot be made, 74 for a
// write that failed.
int DumpResources(const std::string& dir, std::string& error);

}  // namespace capture
