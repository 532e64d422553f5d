// The screenshot that PrintScreen saves: the shown picture at 4:3 in
// square pixels (1,600 x 1,200), written as `morv-intro-capture --png --aspect`
// writes its pictures.
#pragma once

#include <string>

#include "picture/picture.h"

namespace frontends {

// Saves `frame` as morv-intro-NNNNNN.png in `directory`, NNNNNN its retrace
// (as morv-intro-capture names its pictures), and returns the file's path,
// or an empty string and `error`. The file is whole or absent; one of the
// same name is replaced (the same retrace saved again is the same picture).
std::string SaveScreenshot(const std::string& directory,
                           const picture::Frame& frame, std::string& error);

}  // namespace frontends
