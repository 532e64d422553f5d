// Drawing with a graphics processor: the frame's changed rows go into a
// 320 x 200 texture in its colours, which is enlarged by whole factors into
// a target texture (nearest neighbour), and that is filtered down to the
// 4:3 rectangle, presented with vsync where the driver offers it.
#include <cstring>

#include "frontends/window/drawing.h"

namespace frontends::window {

namespace {

// Whether a renderer draws on the processor after all: SDL's software
// renderer, or OpenGL on an emulated graphics processor (Mesa's llvmpipe,
// softpipe, swrast). Scaling into the window's surface is cheaper then.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString =
      reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString || !SDL_GL_GetCurrentContext()) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* soft :
       {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
    if (std::strstr(text, soft)) return true;
  }
  return false;
}

class RendererDrawing final : public Drawing {
 public:
  explicit RendererDrawing(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer_, &info);
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    describe_ = std::string("renderer ") + info.name + ", vsync " +
                ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? "on" : "off");
  }
  ~RendererDrawing() override {
    DeviceLost();
    SDL_DestroyRenderer(renderer_);
  }

  bool MakeFrameTexture() {
    frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING,
                                      picture::Width, picture::Height);
    if (!frameTexture_) return false;
    SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
    textureFilled_ = false;
    return true;
  }

  bool Draw(const picture::Frame& frame,
            const picture::Changes& changes) override;
  // The window is drawn whole from the textures at every Draw.
  void Invalidate() override {}
  void DeviceLost() override {
    if (upscaled_) SDL_DestroyTexture(upscaled_);
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    upscaled_ = frameTexture_ = nullptr;
    upscaledSize_ = {0, 0};
  }
  Size OutputSize() override {
    Size size{0, 0};
    SDL_GetRendererOutputSize(renderer_, &size.width, &size.height);
    return size;
  }
  std::string Describe() override { return describe_; }

 private:
  SDL_Renderer* renderer_;
  // The frame in its colours, 320 x 200, drawn nearest.
  SDL_Texture* frameTexture_ = nullptr;
  // Whether frameTexture_ holds the frame of the last Draw (false while it
  // is new: its contents are undefined until written whole).
  bool textureFilled_ = false;
  SDL_Texture* upscaled_ = nullptr;  // an integer multiple, drawn filtered
  Size upscaledSize_{0, 0};
  bool targets_ = false;  // the renderer can draw into textures
  std::string describe_;
};

bool RendererDrawing::Draw(const picture::Frame& frame,
                           const picture::Changes& changes) {
  if (!frameTexture_ && !MakeFrameTexture()) return false;
  // Only the rows whose colours changed go into the texture: a locked
  // rectangle is the texture's to write whole, and the rest keeps what it
  // has.
  const picture::RowSpan rows =
      textureFilled_ ? changes.Redrawn() : picture::AllRows;
  if (!rows.Empty()) {
    const SDL_Rect band{0, rows.first, picture::Width, rows.end - rows.first};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frameTexture_, &band, &pixels, &pitch) != 0) {
      textureFilled_ = false;  // these rows are still to be drawn
      return false;
    }
    const uint32_t* colours = frame.Colours();
    for (int y = rows.first; y < rows.end; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(
          static_cast<uint8_t*>(pixels) + (y - rows.first) * pitch);
      const uint8_t* src = frame.pixels + y * picture::Width;
      for (int x = 0; x < picture::Width; ++x) row[x] = colours[src[x]];
    }
    SDL_UnlockTexture(frameTexture_);
    textureFilled_ = true;
  }

  const Rect rect = FitFourByThree(OutputSize());
  const SDL_Rect dst{rect.x, rect.y, rect.width, rect.height};
  const Size factors = PrescaleFactors({rect.width, rect.height});
  const Size up{picture::Width * factors.width,
                picture::Height * factors.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!targets_ || (up.width == rect.width && up.height == rect.height)) {
    SDL_RenderCopy(renderer_, frameTexture_, nullptr, &dst);
  } else {
    if (!upscaled_ || upscaledSize_.width != up.width ||
        upscaledSize_.height != up.height) {
      if (upscaled_) SDL_DestroyTexture(upscaled_);
      upscaled_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                            SDL_TEXTUREACCESS_TARGET, up.width, up.height);
      upscaledSize_ = up;
      if (upscaled_) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
    }
    if (upscaled_ && SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, upscaled_, nullptr, &dst);
    } else {
      SDL_RenderCopy(renderer_, frameTexture_, nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace

std::unique_ptr<Drawing> OpenRendererDrawing(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) return nullptr;
  if (RendersInSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  auto drawing = std::make_unique<RendererDrawing>(renderer);
  if (!drawing->MakeFrameTexture()) return nullptr;
  return drawing;
}

}  // namespace frontends::window
