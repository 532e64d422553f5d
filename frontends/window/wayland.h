// What the window needs of Wayland beneath SDL. SDL takes a lost connection
// to the compositor for a request to quit, as if the window were closed.
// A compositor gone while SDL starts is worse: SDL 2.26 then crashes in
// SDL_Init (a compositor that never named its seat leaves SDL's mouse
// without one; libdecor's cairo plugin, ended before it was given the
// compositor's globals, destroys the null proxies), or shows its window
// with a loop that waits for the compositor's first configure and that a
// failed connection never leaves. So the player keeps a connection of its
// own to the compositor, which tells it the moment the compositor goes.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

struct wl_display;

namespace frontends::window {

// Whether `window` is on Wayland and its connection to the compositor has
// failed (the compositor ended, or closed it): nothing can be shown any
// more. False where SDL draws elsewhere.
bool WaylandGone(SDL_Window* window);

// A connection to the compositor that SDL is about to use, made before SDL
// starts and watched on a thread of its own: it sends nothing after its
// first answer, so the compositor's end is all that it ever hears. For as
// long as it lives, a crash (SIGSEGV, SIGBUS) once the compositor has gone
// is taken for the compositor's end (SDL and the libraries beneath it do
// not all survive a failed connection); any other stays the crash it was.
class WaylandWatch {
 public:
  // Connects as SDL will (WAYLAND_DISPLAY, in XDG_RUNTIME_DIR) and waits for
  // the compositor's answer; null, with the reason in `why`, where none
  // answers. Null with `why` empty where no second connection can be made
  // (WAYLAND_SOCKET hands the process its one connection): nothing is
  // watched. `lost` is what an armed watch calls, on its thread, once the
  // compositor has gone, and what a crash calls then; it must not return.
  static std::unique_ptr<WaylandWatch> Open(void (*lost)(), std::string& why);
  ~WaylandWatch();
  WaylandWatch(const WaylandWatch&) = delete;
  WaylandWatch& operator=(const WaylandWatch&) = delete;

  // Whether the compositor has gone, waiting at most `wait` for it to show
  // (SDL may see its own connection fail a moment before this one does).
  bool Gone(std::chrono::milliseconds wait);
  // While armed, the compositor's end calls `lost` at once, wherever the
  // main thread is (inside SDL, which may never return). True where it has
  // already gone: then it is the caller's to say so.
  bool Arm();
  void Disarm() { armed_.store(false); }

 private:
  WaylandWatch(wl_display* display, void (*lost)());
  void Watch();
  bool GoneWithin(int millis);
  void GuardCrashes(bool on);
  static void OnCrash(int signal);

  wl_display* display_;
  void (*lost_)();
  int stop_[2] = {-1, -1};  // a pipe: a byte ends the thread
  std::atomic<bool> gone_{false};
  std::atomic<bool> armed_{false};
  std::thread thread_;
};

}  // namespace frontends::window
