// What the window needs of Wayland beneath SDL: SDL takes a lost connection
// to the compositor for a request to quit, as if the window were closed.
#pragma once

#include <SDL.h>

namespace frontends::window {

// Whether `window` is on Wayland and its connection to the compositor has
// failed (the compositor ended, or closed it): nothing can be shown any
// more. False where SDL draws elsewhere.
bool WaylandGone(SDL_Window* window);

}  // namespace frontends::window
