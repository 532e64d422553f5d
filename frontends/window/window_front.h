// The window front end: SDL2 on the main thread, over X11, Wayland or the
// console's KMS, whichever the environment offers.
#pragma once

#include <memory>
#include <string>

#include "frontends/common/front.h"

namespace frontends::window {

// The window, or null when SDL cannot start a video driver that shows a
// picture (the reason is in `why`). With `fullscreen`, the window opens in
// desktop fullscreen.
std::unique_ptr<Front> Open(bool fullscreen, std::string& why);

}  // namespace frontends::window
