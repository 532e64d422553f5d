/*
 * Catches Xlib's two kinds of failure and reaches the native window beneath an SDL window. A lost
 * connection goes straight to the caller's function, while a protocol error waits in `firstError`,
 * under a mutex, until TakeXError collects it. XMayAccelerate and Attach both go through XOf, and
 * a build without SDL's X11 driver gets stubs instead.
 */
#include "frontends/window/x11.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <mutex>

namespace frontends::window {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

void (*onLost)() = nullptr;
std::mutex errorMutex;
std::string firstError;

int OnIoError(Display*) {
  if (onLost) onLost();
  _exit(1);  // not reached: `lost` does not return
}

// Called by Xlib on the thread that made the failing request (the main
// thread, the only one that speaks X); it must not make requests itself.
int OnError(Display* display, XErrorEvent* error) {
  char text[128] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::lock_guard<std::mutex> lock(errorMutex);
  // Later errors are dropped until TakeXError empties the string, so the text names the first
  // failure, not its consequences.
  if (firstError.empty()) firstError = std::string("X error: ") + text;
  return 0;
}

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && SDL_strcmp(driver, "x11") == 0;
}

// The X display and window beneath `window`; false where it is not on X11.
bool XOf(SDL_Window* window, Display*& display, Window& xWindow) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads this version, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!OnX11() || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xWindow = info.info.x11.window;
  return true;
}

}  // namespace

void HandleXErrors(void (*lost)()) {
  onLost = lost;
  XSetIOErrorHandler(OnIoError);
  XSetErrorHandler(OnError);
}

std::string TakeXError() {
  std::lock_guard<std::mutex> lock(errorMutex);
  std::string error;
  error.swap(firstError);
  return error;
}

bool XMayAccelerate(SDL_Window* window) {
  Display* display = nullptr;
  Window xWindow = 0;
  if (!XOf(window, display, xWindow)) return true;
  // One extension is enough: a server with only DRI2 fails the first query and returns true on the
  // second.
  for (const char* direct : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, direct, &opcode, &event, &error)) return true;
  }
  return false;
}

void XWindow::Attach(SDL_Window* window) {
  Display* display = nullptr;
  Window xWindow = 0;
  if (!XOf(window, display, xWindow)) return;
  display_ = display;
  window_ = xWindow;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void XWindow::Detach() {
  // Switches the events off only if Attach found an X window and switched them on.
  if (display_) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  display_ = nullptr;
  window_ = 0;
}

bool XWindow::Destroyed(const SDL_Event& event) const {
  // The type is tested before `syswm.msg` is read, as that union member is valid only for
  // SDL_SYSWMEVENT.
  if (!display_ || event.type != SDL_SYSWMEVENT ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window == window_;
}

#else

void HandleXErrors(void (*)()) {}
std::string TakeXError() {
  return "";
}
bool XMayAccelerate(SDL_Window*) {
  return true;
}
void XWindow::Attach(SDL_Window*) {}
void XWindow::Detach() {}
bool XWindow::Destroyed(const SDL_Event&) const {
  return false;
}

#endif

}  // namespace frontends::window
