// The window: SDL2 on the main thread. It opens when the intro enters the
// planar mode and closes when it leaves it; in between it presents the
// newest complete picture, with vsync where the driver offers it (so 70 Hz
// pictures on a 60 Hz display are shown at every refresh, the surplus ones
// left out evenly), else as each retrace hands one over. Keys go to the
// intro's keyboard buffer with a PC's typematic repeat.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "player/front.h"
#include "player/keymap.h"
#include "player/layout.h"
#include "player/scaler.h"
#include "player/screenshot.h"
#include "player/typematic.h"

namespace player {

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

class WindowFront final : public Front {
 public:
  explicit WindowFront(uint32_t wakeEvent) : wakeEvent_(wakeEvent) {}
  ~WindowFront() override {
    Close();
    SDL_Quit();
  }

  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(idleMutex_);
      woken_ = true;
    }
    idle_.notify_all();
    if (!wakePending_.exchange(true)) {
      SDL_Event event{};
      event.type = wakeEvent_;
      SDL_PushEvent(&event);
    }
  }

  void Signal(int signal) override {
    if (!EndForSignal(*this, signal) && signal == SIGTSTP) {
      kill(getpid(), SIGSTOP);
    }
    Wake();
  }

  void Loop(Link& link) override;

 private:
  bool Open();
  void Close();
  void Handle(const SDL_Event& event, Link& link);
  void HandleKey(const SDL_KeyboardEvent& key);
  void Typematic();
  void Draw();
  void DrawRendered();
  void DrawOnSurface();
  void UpdateCursor(int x, int y);
  void Screenshot(Link& link);
  Rect PictureRect();

  uint32_t wakeEvent_;
  std::atomic<bool> wakePending_{false};
  // Used while no window exists: SDL can only block on a window's events.
  std::mutex idleMutex_;
  std::condition_variable idle_;
  bool woken_ = false;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;   // 320 x 200, drawn nearest
  SDL_Texture* upscaled_ = nullptr;  // an integer multiple, drawn filtered
  Size upscaledSize_{0, 0};
  bool targets_ = false;  // the renderer can draw into textures
  bool visible_ = false;
  bool dirty_ = false;
  bool haveShown_ = false;
  uint64_t serial_ = 0;
  picture::Picture incoming_;
  picture::Picture shown_;
  // Without a graphics processor: the window's own surface, scaled into on
  // the processor, and what it shows now.
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* staging_ = nullptr;  // for surfaces of other than 32 bits
  bool surfaceFull_ = true;         // everything must be drawn again
  Scaler scaler_;
  picture::Picture drawn_;
  uint32_t rgb_[256];

  // A modifier pressed with no other key since, and its keystroke.
  SDL_Keycode loneModifier_ = SDLK_UNKNOWN;
  Key loneKey_{KeyAction::None, 0, 0};
  // The key that repeats while held, and when it repeats next.
  TypematicRepeat typematic_;
};

bool WindowFront::Open() {
  SDL_DisplayMode desktop;
  Size size{960, 720};
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    size = DefaultWindowSize({desktop.w, desktop.h});
  }
  // Hidden until the way of drawing is settled: trying a renderer can make
  // SDL replace the window with a new one, which should not flash up.
  window_ = SDL_CreateWindow(
      "MORV! '94", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
      size.height,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, picture::Width, picture::Width * 3 / 4);
  SDL_StopTextInput();
  renderer_ = SDL_CreateRenderer(
      window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ && RendersInSoftware(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    stats.how = std::string(SDL_GetCurrentVideoDriver()) + ", renderer " +
                info.name + ", vsync " +
                ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? "on" : "off");
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, picture::Width,
                                 picture::Height);
    if (!picture_) return false;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  } else {
    // No graphics processor (or only one emulated on this one): the
    // processor scales into the window's surface, row by changed row.
    stats.how = std::string(SDL_GetCurrentVideoDriver()) +
                ", window surface scaled on the processor, vsync off";
    surface_ = nullptr;
    surfaceFull_ = true;
  }
  SDL_ShowWindow(window_);
  visible_ = true;
  dirty_ = true;
  return true;
}

void WindowFront::Close() {
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;  // owned by the window
  if (upscaled_) SDL_DestroyTexture(upscaled_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_PumpEvents();  // let the window system see it go now
  }
  upscaled_ = picture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  upscaledSize_ = {0, 0};
  typematic_.Release();
}

Rect WindowFront::PictureRect() {
  int w = 0, h = 0;
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  } else {
    SDL_GetWindowSizeInPixels(window_, &w, &h);
  }
  return FitFourByThree({w, h});
}

void WindowFront::Draw() {
  if (renderer_) {
    DrawRendered();
  } else {
    DrawOnSurface();
  }
  stats.Presented(shown_);
}

void WindowFront::DrawOnSurface() {
  if (!surface_) {
    surface_ = SDL_GetWindowSurface(window_);
    surfaceFull_ = true;
    if (!surface_) return;
  }
  const Rect rect = FitFourByThree({surface_->w, surface_->h});
  if (rect.width <= 0 || rect.height <= 0) return;
  if (scaler_.size().width != rect.width ||
      scaler_.size().height != rect.height) {
    scaler_.Resize({rect.width, rect.height});
    surfaceFull_ = true;
  }
  bool changed[picture::Height];
  const bool all =
      surfaceFull_ || std::memcmp(shown_.dac, drawn_.dac, sizeof shown_.dac);
  for (int y = 0; y < picture::Height; ++y) {
    changed[y] = all || std::memcmp(shown_.pixels + y * picture::Width,
                                    drawn_.pixels + y * picture::Width,
                                    picture::Width) != 0;
  }
  const bool direct = surface_->format->BytesPerPixel == 4;
  if (!direct &&
      (!staging_ || staging_->w != rect.width || staging_->h != rect.height)) {
    if (staging_) SDL_FreeSurface(staging_);
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, rect.width, rect.height, 32,
                                              SDL_PIXELFORMAT_XRGB8888);
    if (!staging_) return;
  }
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
  if (surfaceFull_) SDL_FillRect(surface_, nullptr, 0);
  int first = 0, last = 0;
  if (direct) {
    const SDL_PixelFormat* f = surface_->format;
    uint8_t* origin = static_cast<uint8_t*>(surface_->pixels) +
                      rect.y * surface_->pitch + 4 * rect.x;
    scaler_.Render(shown_, all ? nullptr : changed, origin, surface_->pitch,
                   f->Rshift, f->Gshift, f->Bshift, first, last);
  } else {
    scaler_.Render(shown_, all ? nullptr : changed,
                   static_cast<uint8_t*>(staging_->pixels), staging_->pitch, 16,
                   8, 0, first, last);
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (!direct && last > first) {
    SDL_Rect from{0, first, rect.width, last - first};
    SDL_Rect to{rect.x, rect.y + first, rect.width, last - first};
    SDL_BlitSurface(staging_, &from, surface_, &to);
  }
  if (surfaceFull_) {
    SDL_UpdateWindowSurface(window_);
  } else if (last > first) {
    const SDL_Rect band{rect.x, rect.y + first, rect.width, last - first};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
  surfaceFull_ = false;
  drawn_ = shown_;
}

void WindowFront::DrawRendered() {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
  picture::DacColourWords(shown_.dac, rgb_);
  for (int y = 0; y < picture::Height; ++y) {
    uint32_t* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* src = shown_.pixels + y * picture::Width;
    for (int x = 0; x < picture::Width; ++x)
      row[x] = 0xFF000000u | rgb_[src[x]];
  }
  SDL_UnlockTexture(picture_);

  const Rect rect = PictureRect();
  const SDL_Rect dst{rect.x, rect.y, rect.width, rect.height};
  const Size factors = PrescaleFactors({rect.width, rect.height});
  const Size up{picture::Width * factors.width,
                picture::Height * factors.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!targets_ || (up.width == rect.width && up.height == rect.height)) {
    SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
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
      SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, upscaled_, nullptr, &dst);
    } else {
      SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowFront::UpdateCursor(int x, int y) {
  const bool fullscreen =
      (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  bool over = false;
  if (fullscreen) {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_) {
      SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    } else {
      SDL_GetWindowSizeInPixels(window_, &ow, &oh);
    }
    const Rect r = PictureRect();
    const int px = static_cast<int>(static_cast<int64_t>(x) * ow / ww);
    const int py = static_cast<int>(static_cast<int64_t>(y) * oh / wh);
    over = px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
  }
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
}

void WindowFront::Screenshot(Link& link) {
  if (!haveShown_) {
    uint64_t serial = 0;
    if (!link.TakePicture(serial, shown_)) return;
    haveShown_ = true;
  }
  std::string error;
  const std::string path = SaveScreenshot(".", shown_, error);
  if (path.empty()) {
    std::fprintf(stderr, "intro: screenshot not saved: %s\n", error.c_str());
  } else {
    std::fprintf(stderr, "intro: saved %s\n", path.c_str());
  }
}

void WindowFront::HandleKey(const SDL_KeyboardEvent& key) {
  if (key.repeat) return;  // the typematic below repeats, at a PC's pace
  const Key mapped = KeyFromSdl(key.keysym.sym, key.keysym.mod);
  if (mapped.action != KeyAction::Keystroke) return;
  if (IsModifierKey(key.keysym.sym)) {
    // A modifier counts as a key of its own only when it is let go with no
    // other key pressed meanwhile: Alt of Alt+Enter must not reach the
    // intro.
    loneModifier_ = key.keysym.sym;
    loneKey_ = mapped;
    return;
  }
  pc::PostKeystroke(mapped.code, mapped.scan);
  typematic_.Press(key.keysym.sym, SDL_GetTicks());
}

void WindowFront::Typematic() {
  for (uint32_t due = typematic_.TakeDue(SDL_GetTicks()); due > 0; --due) {
    const Key mapped = KeyFromSdl(typematic_.keycode, SDL_GetModState());
    if (mapped.action == KeyAction::Keystroke) {
      pc::PostKeystroke(mapped.code, mapped.scan);
    }
  }
}

void WindowFront::Handle(const SDL_Event& event, Link& link) {
  if (event.type == wakeEvent_) return;
  switch (event.type) {
    case SDL_QUIT:
      RequestEnd(*this, InterruptedExitCode, "the window was closed");
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestEnd(*this, InterruptedExitCode, "the window was closed");
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          visible_ = false;
          link.WantPictures(false);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          surface_ = nullptr;  // the window makes a new one
          surfaceFull_ = true;
          visible_ = true;
          link.WantPictures(true);
          dirty_ = true;
          surfaceFull_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          typematic_.Release();
          loneModifier_ = SDLK_UNKNOWN;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      if (!event.key.repeat && event.key.keysym.sym != loneModifier_) {
        loneModifier_ = SDLK_UNKNOWN;
      }
      const Key mapped = KeyFromSdl(event.key.keysym.sym, event.key.keysym.mod);
      if (mapped.action == KeyAction::ToggleFullscreen) {
        if (!event.key.repeat) {
          const bool full = (SDL_GetWindowFlags(window_) &
                             SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window_,
                                  full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          if (full) SDL_ShowCursor(SDL_ENABLE);
          dirty_ = true;
        }
      } else if (mapped.action == KeyAction::SaveScreenshot) {
        if (!event.key.repeat) Screenshot(link);
      } else {
        HandleKey(event.key);
      }
      break;
    }
    case SDL_KEYUP:
      if (event.key.keysym.sym == typematic_.keycode) typematic_.Release();
      if (event.key.keysym.sym == loneModifier_ && loneModifier_ != 0) {
        pc::PostKeystroke(loneKey_.code, loneKey_.scan);
        loneModifier_ = SDLK_UNKNOWN;
      }
      break;
    case SDL_MOUSEMOTION:
      UpdateCursor(event.motion.x, event.motion.y);
      break;
    case SDL_RENDER_TARGETS_RESET:
      dirty_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures are gone with the device: make them anew.
      if (upscaled_) SDL_DestroyTexture(upscaled_);
      if (picture_) SDL_DestroyTexture(picture_);
      upscaled_ = nullptr;
      upscaledSize_ = {0, 0};
      picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, picture::Width,
                                   picture::Height);
      if (picture_) SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
      dirty_ = true;
      break;
    default:
      break;
  }
}

void WindowFront::Loop(Link& link) {
  for (;;) {
    if (window_) {
      const int timeout = typematic_.MillisToNext(SDL_GetTicks());
      SDL_Event event;
      // Cleared before the state is read, so that news arriving after the
      // read brings a new wake event.
      if (SDL_WaitEventTimeout(&event, timeout)) {
        wakePending_.store(false);
        Handle(event, link);
        while (window_ && SDL_PollEvent(&event)) Handle(event, link);
      }
      Typematic();
    } else {
      std::unique_lock<std::mutex> lock(idleMutex_);
      idle_.wait(lock, [this] { return woken_; });
      woken_ = false;
      wakePending_.store(false);
      // Drop the wake events queued meanwhile.
      lock.unlock();
      SDL_FlushEvent(wakeEvent_);
    }

    const bool wanted = link.PlanarWanted();
    if (wanted && !window_) {
      link.SetDisplayOpen(true);
      if (!Open()) {
        std::fprintf(stderr, "intro: cannot open a window: %s\n",
                     SDL_GetError());
        Close();
        link.SetDisplayOpen(false);
        RequestEnd(*this, NoDisplayExitCode, "no window");
      }
    } else if (!wanted && window_) {
      Close();
      link.SetDisplayOpen(false);
    }
    if (window_ && visible_) {
      // A picture like the one shown (the scroller's frames last about two
      // retraces) needs no drawing.
      if (link.TakePicture(serial_, incoming_) &&
          (!haveShown_ || std::memcmp(&incoming_, &shown_, sizeof shown_))) {
        std::memcpy(&shown_, &incoming_, sizeof shown_);
        haveShown_ = true;
        dirty_ = true;
      }
      const uint32_t flags = SDL_GetWindowFlags(window_);
      if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
        visible_ = false;
        link.WantPictures(false);
      } else if (dirty_ && haveShown_) {
        Draw();
        dirty_ = false;
      }
    }
    pc::Outcome outcome;
    if (!window_ && link.Finished(outcome)) return;
  }
}

// Whether standard input is a virtual console of this machine (/dev/ttyN).
bool OnTheConsole() {
  const char* name = ttyname(0);
  if (!name || std::strncmp(name, "/dev/tty", 8) != 0) return false;
  const char* number = name + 8;
  if (*number == 0) return false;
  for (const char* p = number; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Front> OpenWindowFront(std::string& why) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // The window's surface is written by the processor and shown as it is;
  // a texture behind it would only add work.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    // No window system: only the console of the machine itself can show a
    // picture (through KMS), never a terminal reached over the network.
    if (!OnTheConsole()) {
      why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  // SDL falls back on drivers that draw where no one sees it.
  const char* driver = SDL_GetCurrentVideoDriver();
  for (const char* unseen : {"offscreen", "dummy", "evdev"}) {
    if (driver && std::strcmp(driver, unseen) == 0) {
      why = std::string("SDL found only its \"") + driver + "\" video driver";
      SDL_Quit();
      return nullptr;
    }
  }
  const uint32_t wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<uint32_t>(-1)) {
    why = "no SDL user event left";
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<WindowFront>(wakeEvent);
}

}  // namespace player
