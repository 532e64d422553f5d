// The screenshot that PrintScreen saves: the shown picture at 4:3 in
// square pixels (1,600 x 1,200), written as `morv-intro-capture --png --aspect`
// writes its pictures.
#pragma once

#include <string>

#include "picture/picture.h"

namespace player {

// Saves `frame` under the first free name intro-NNN.png in `directory`
// and returns the file's path, or an empty string and `error`.
std::string SaveScreenshot(const std::string& directory,
                           const picture::Frame& frame, std::string& error);

}  // namespace player
