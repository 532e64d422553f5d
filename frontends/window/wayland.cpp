#include "frontends/window/wayland.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

namespace frontends::window {

bool WaylandGone(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || SDL_strcmp(driver, "wayland") != 0) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display) {
    return false;
  }
  return wl_display_get_error(info.info.wl.display) != 0;
#else
  (void)window;
  return false;
#endif
}

}  // namespace frontends::window
