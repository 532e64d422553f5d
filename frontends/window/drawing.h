// The two ways the window draws the picture, behind one interface: a
// renderer on a graphics processor, or the processor scaling into the
// window's own surface where there is none (or only one emulated on the
// processor, as under Xvfb). Either shows the picture at 4:3, letterboxed
// in black, with sharp pixels.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "frontends/common/layout.h"
#include "picture/picture.h"

namespace frontends::window {

class Drawing {
 public:
  virtual ~Drawing() = default;
  // Shows `frame` in the window; `changes` says what differs from the
  // frame of the Draw before (everything at the first). False when nothing
  // reached the window (SDL_GetError says why where SDL knows): the next
  // Draw draws everything anew.
  virtual bool Draw(const picture::Frame& frame,
                    const picture::Changes& changes) = 0;
  // The window's contents were lost or its size changed: the next Draw
  // draws everything anew.
  virtual void Invalidate() = 0;
  // The graphics device was reset and took its textures with it.
  virtual void DeviceLost() {}
  // The window's drawable area in pixels.
  virtual Size OutputSize() = 0;
  // How it draws, for the timings (INTRO_STATS).
  virtual std::string Describe() = 0;
};

// A renderer on a graphics processor with vsync where the driver offers
// it, or null when SDL offers none but one that draws on the processor.
std::unique_ptr<Drawing> OpenRendererDrawing(SDL_Window* window);
// The processor scaling into the window's surface.
std::unique_ptr<Drawing> OpenSurfaceDrawing(SDL_Window* window);

}  // namespace frontends::window
