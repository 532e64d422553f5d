// Drawing on the processor: the scaler writes straight into the window's
// surface (or, for a surface of other than 32 bits, into a staging surface
// blitted onto it), and only the band of rows that changed since the last
// frame drawn is scaled and goes to the window system.
#include "frontends/common/scaler.h"
#include "frontends/window/drawing.h"

namespace frontends::window {

namespace {

class SurfaceDrawing final : public Drawing {
 public:
  explicit SurfaceDrawing(SDL_Window* window) : window_(window) {}
  ~SurfaceDrawing() override {
    if (staging_) SDL_FreeSurface(staging_);
  }

  bool Draw(const picture::Frame& frame,
            const picture::Changes& changes) override;
  void Invalidate() override {
    surface_ = nullptr;  // the window makes a new one
    full_ = true;
  }
  Size OutputSize() override {
    Size size{0, 0};
    SDL_GetWindowSizeInPixels(window_, &size.width, &size.height);
    return size;
  }
  std::string Describe() override {
    return "window surface scaled on the processor, vsync off";
  }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // owned by the window
  Size surfaceSize_{0, 0};
  SDL_Surface* staging_ = nullptr;  // for surfaces of other than 32 bits
  // Everything must be drawn again: the surface is new, its size changed,
  // or the last Draw did not finish.
  bool full_ = true;
  Scaler scaler_;
};

bool SurfaceDrawing::Draw(const picture::Frame& frame,
                          const picture::Changes& changes) {
  // Taken again for every picture: SDL makes the surface anew whenever the
  // window's size changes, and a fullscreen toggle changes it before the
  // window's event says so; the surface taken before is then invalid, and
  // SDL refuses to show it. While the window keeps its size this only
  // hands back the same surface.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    surface_ = nullptr;
    full_ = true;
    return false;
  }
  if (surface != surface_ || surface->w != surfaceSize_.width ||
      surface->h != surfaceSize_.height) {
    surface_ = surface;
    surfaceSize_ = {surface->w, surface->h};
    full_ = true;
  }
  const Rect rect = FitFourByThree({surface_->w, surface_->h});
  if (rect.width <= 0 || rect.height <= 0) {
    full_ = true;
    return false;
  }
  if (scaler_.size().width != rect.width ||
      scaler_.size().height != rect.height) {
    scaler_.Resize({rect.width, rect.height});
    full_ = true;
  }
  const picture::RowSpan rows = full_ ? picture::AllRows : changes.Redrawn();
  const bool direct = surface_->format->BytesPerPixel == 4;
  if (!direct &&
      (!staging_ || staging_->w != rect.width || staging_->h != rect.height)) {
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, rect.width, rect.height, 32,
                                              SDL_PIXELFORMAT_XRGB8888);
    if (!staging_) {
      full_ = true;
      return false;
    }
  }
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
    full_ = true;
    return false;
  }
  if (full_) SDL_FillRect(surface_, nullptr, 0);
  int first = 0, last = 0;
  if (direct) {
    const SDL_PixelFormat* f = surface_->format;
    uint8_t* origin = static_cast<uint8_t*>(surface_->pixels) +
                      rect.y * surface_->pitch + 4 * rect.x;
    scaler_.Render(frame, rows, origin, surface_->pitch, f->Rshift, f->Gshift,
                   f->Bshift, first, last);
  } else {
    scaler_.Render(frame, rows, static_cast<uint8_t*>(staging_->pixels),
                   staging_->pitch, 16, 8, 0, first, last);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (!direct && last > first) {
    SDL_Rect from{0, first, rect.width, last - first};
    SDL_Rect to{rect.x, rect.y + first, rect.width, last - first};
    SDL_BlitSurface(staging_, &from, surface_, &to);
  }
  int updated = 0;
  if (full_) {
    updated = SDL_UpdateWindowSurface(window_);
  } else if (last > first) {
    const SDL_Rect band{rect.x, rect.y + first, rect.width, last - first};
    updated = SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
  full_ = updated != 0;
  return updated == 0;
}

}  // namespace

std::unique_ptr<Drawing> OpenSurfaceDrawing(SDL_Window* window) {
  return std::make_unique<SurfaceDrawing>(window);
}

}  // namespace frontends::window
