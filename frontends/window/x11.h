// What the window needs of X11 beneath SDL, which exposes no hook for it:
// Xlib's own handlers of a lost connection and of protocol errors end the
// process with exit code 1 (the intro's code for "no colour VGA"), and a
// window destroyed by another client only looks hidden to SDL. Does nothing
// where SDL draws elsewhere than on X11.
#pragma once

#include <SDL.h>

#include <string>

namespace frontends::window {

// Replaces Xlib's handlers; to be called before SDL starts its video, so
// that SDL's own handler (which puts back a changed video mode) calls ours
// where it would call Xlib's default, and SDL_Quit puts ours back, not
// Xlib's. A lost connection (the X server ended, or another client killed
// ours) calls `lost`, which must not return; a protocol error is kept for
// TakeXError.
void HandleXErrors(void (*lost)());

// The first X protocol error since the last call, as text; empty for none.
std::string TakeXError();

// Whether a graphics processor can draw for `window`: false only on an X
// server through which no client can render directly (no DRI3, DRI2 or
// NVIDIA's GLX, as under Xvfb or a VNC server), where OpenGL can only be an
// emulation on the processor. Trying it there costs a renderer's start-up,
// tens of milliseconds before the first picture, to be thrown away.
bool XMayAccelerate(SDL_Window* window);

// The X window beneath an SDL window.
class XWindow {
 public:
  // Watches `window` (and asks SDL for the X events that show whether it
  // was destroyed); nothing where it is not on X11.
  void Attach(SDL_Window* window);
  void Detach();
  // Whether `event` says that the X window was destroyed by someone else.
  bool Destroyed(const SDL_Event& event) const;

 private:
  void* display_ = nullptr;   // Display*
  unsigned long window_ = 0;  // Window
};

}  // namespace frontends::window
