// The window: SDL2 on the main thread. It opens when the intro enters the
// planar mode and closes when it leaves it; in between it presents the
// newest complete picture, with vsync where the driver offers it (so 70 Hz
// pictures on a 60 Hz display are shown at every refresh, the surplus ones
// left out evenly), else as each retrace hands one over; how it draws is
// drawing.h's. Keys go to the intro's keyboard buffer through keys::Keyboard,
// with a PC's typematic repeat.
#include "frontends/window/window_front.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "files/write_all.h"
#include "frontends/common/ending.h"
#include "frontends/common/front.h"
#include "frontends/common/layout.h"
#include "frontends/common/screenshot.h"
#include "frontends/common/stats.h"
#include "frontends/window/drawing.h"
#include "frontends/window/sdl_keys.h"
#include "frontends/window/wayland.h"
#include "frontends/window/x11.h"
#include "keys/keyboard.h"
#include "process/exit_codes.h"

namespace frontends::window {

namespace {

// Whichever thread sees the Wayland compositor go first says so, once: the
// main thread, from SDL's events or a failed call, or the watch's thread,
// while SDL may never return.
std::atomic<bool> compositorGoneSaid{false};

void SayCompositorGone() {
  if (compositorGoneSaid.exchange(true)) return;
  constexpr char Line[] =
      "morv-intro: lost the display: the Wayland compositor is gone or "
      "closed the connection\n";
  files::WriteAll(STDERR_FILENO, Line, sizeof Line - 1);
}

// The compositor went while the window is open or opening, where SDL may
// wait for it without end or crash: the run ends here, on the watch's
// thread or in the crash, with the code the main thread would give it.
// The window leaves nothing of the terminal to put back.
void LoseCompositorNow() {
  SayCompositorGone();
  _exit(exit_code::NoDisplay);
}

class WindowFront final : public Front {
 public:
  WindowFront(uint32_t wakeEvent, bool fullscreen,
              std::unique_ptr<WaylandWatch> watch)
      : wakeEvent_(wakeEvent),
        fullscreen_(fullscreen),
        watch_(std::move(watch)) {}
  ~WindowFront() override {
    if (lost_) return;  // see LoseWindow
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
      StopAsAJob();
    }
    Wake();
  }

  void Loop(FrameMailbox& mailbox) override;

 private:
  bool Open();
  void Close();
  void Handle(const SDL_Event& event, FrameMailbox& mailbox);
  void HandleKeyDown(const SDL_KeyboardEvent& key, FrameMailbox& mailbox);
  void PostDueKeys();
  bool Draw();
  void UpdateCursor(int x, int y);
  void Screenshot(FrameMailbox& mailbox);
  void LoseWindow(FrameMailbox& mailbox, const std::string& why);
  void LoseCompositor(FrameMailbox& mailbox);
  bool CompositorGone();

  uint32_t wakeEvent_;
  bool fullscreen_;  // the window opens fullscreen
  // On Wayland, the player's own connection to the compositor: armed from
  // the window's opening to its closing.
  std::unique_ptr<WaylandWatch> watch_;
  std::atomic<bool> wakePending_{false};
  // Used while no window exists: SDL can only block on a window's events.
  std::mutex idleMutex_;
  std::condition_variable idle_;
  bool woken_ = false;

  SDL_Window* window_ = nullptr;
  XWindow xWindow_;  // beneath window_, where SDL draws on X11
  // The window failed or went away: none is opened again.
  bool gaveUp_ = false;
  // It went away under the run, and SDL is left alone from then on.
  bool lost_ = false;
  std::unique_ptr<Drawing> drawing_;
  bool drawFailed_ = false;  // a Draw failed, and it was said
  // The window can be seen (it is neither minimised nor hidden): frames are
  // taken from the mailbox and drawn only then.
  bool visible_ = false;
  // The window is to be drawn: a frame that differs from the one drawn came,
  // or the window's contents were lost or its size changed.
  bool dirty_ = false;
  // The frame the window shows, the display's to read until the next take;
  // null until the first frame comes.
  const picture::Frame* frame_ = nullptr;
  // What differs between frame_ and the frame drawn last (everything until
  // a frame has been drawn).
  picture::Changes undrawn_ = picture::Everything;

  // The keys: SDL's events in, the intro's keystrokes out.
  keys::Keyboard keyboard_{pc::PostKeystroke};
};

bool WindowFront::Open() {
  if (watch_ && watch_->Arm()) return false;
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
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
          (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) return false;
  stats.Mark("window made");
  SDL_SetWindowMinimumSize(window_, picture::Width, picture::Width * 3 / 4);
  SDL_StopTextInput();
  if (XMayAccelerate(window_)) drawing_ = OpenRendererDrawing(window_);
  if (!drawing_) {
    // No graphics processor (or only one emulated on this one): the
    // processor scales into the window's surface, row by changed row.
    drawing_ = OpenSurfaceDrawing(window_);
  }
  stats.how =
      std::string(SDL_GetCurrentVideoDriver()) + ", " + drawing_->Describe();
  stats.Mark("way of drawing chosen");
  // Only now: trying a renderer may have made a new window.
  xWindow_.Attach(window_);
  SDL_ShowWindow(window_);
  visible_ = true;
  dirty_ = true;
  return true;
}

void WindowFront::Close() {
  if (watch_) watch_->Disarm();
  drawing_.reset();
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_PumpEvents();  // let the window system see it go now
    xWindow_.Detach();
  }
  window_ = nullptr;
  keyboard_.FocusLost();
}

// Only a picture that reached the window counts as presented; one that did
// not stays to be drawn, and the first such failure is reported.
bool WindowFront::Draw() {
  if (!drawing_->Draw(*frame_, undrawn_)) {
    // A compositor gone is said as such (the run then ends), not as the
    // library's failure to draw.
    if (!drawFailed_ && !CompositorGone()) {
      const char* error = SDL_GetError();
      std::fprintf(stderr, "morv-intro: cannot draw into the window: %s\n",
                   error && *error ? error : "SDL gave no surface");
      drawFailed_ = true;
    }
    undrawn_ = picture::Everything;
    return false;
  }
  undrawn_ = {};
  stats.Presented(*frame_);
  return true;
}

void WindowFront::UpdateCursor(int x, int y) {
  const bool fullscreen =
      (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  bool over = false;
  if (fullscreen) {
    // The pointer moves in window coordinates, the picture is placed in
    // pixels: on a high-density display they differ.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Size output = drawing_->OutputSize();
    const Rect r = FitFourByThree(output);
    const int px = static_cast<int>(static_cast<int64_t>(x) * output.width /
                                    (ww > 0 ? ww : 1));
    const int py = static_cast<int>(static_cast<int64_t>(y) * output.height /
                                    (wh > 0 ? wh : 1));
    over = px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
  }
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
}

void WindowFront::Screenshot(FrameMailbox& mailbox) {
  picture::Changes changes;
  if (!frame_ && mailbox.Take(frame_, changes)) undrawn_.Add(changes);
  if (!frame_) return;
  std::string error;
  const std::string path = SaveScreenshot(".", *frame_, error);
  if (path.empty()) {
    std::fprintf(stderr, "morv-intro: screenshot not saved: %s\n",
                 error.c_str());
  } else {
    std::fprintf(stderr, "morv-intro: saved %s\n", path.c_str());
  }
}

// A key went down: the keyboard makes it the intro's keystroke, or it is
// one of the window's own keys. SDL's repeats are left out: the keyboard
// repeats at a PC's pace.
void WindowFront::HandleKeyDown(const SDL_KeyboardEvent& key,
                                FrameMailbox& mailbox) {
  if (key.repeat) return;
  const keys::KeyAction action = keyboard_.Press(
      SdlPlace(key.keysym.sym), SdlModifiers(key.keysym.mod), SDL_GetTicks());
  switch (action) {
    case keys::KeyAction::ToggleFullscreen: {
      const bool full =
          (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window_,
                              full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      if (full) SDL_ShowCursor(SDL_ENABLE);
      dirty_ = true;
      break;
    }
    case keys::KeyAction::SaveScreenshot:
      Screenshot(mailbox);
      break;
    case keys::KeyAction::Interrupt:
      RequestEnd(*this, exit_code::Interrupted, "interrupted");
      break;
    case keys::KeyAction::Pause:
      pc::PressPause();
      break;
    case keys::KeyAction::Suspend:
      // As a suspend from the terminal the intro was started in: only
      // where a shell can let it go on.
      if (ShellCanResume()) StopAsAJob();
      break;
    default:
      break;
  }
}

// The keystrokes that come with time: a held key's repeats, and a lone
// modifier's once the focus has stayed through its grace (SDL may know that
// the focus went before its event has come through).
void WindowFront::PostDueKeys() {
  keyboard_.PostDue(SDL_GetTicks(), SDL_GetKeyboardFocus() == window_);
}

// The window is gone under the run (destroyed by another client, or its
// X requests fail): say so once (unless `why` is empty: it has been said)
// and end the run. SDL's window is left as it is and SDL is not shut down:
// there is nothing to close.
void WindowFront::LoseWindow(FrameMailbox& mailbox, const std::string& why) {
  if (lost_) return;
  lost_ = gaveUp_ = true;
  if (!why.empty()) {
    std::fprintf(stderr, "morv-intro: lost the window: %s\n", why.c_str());
  }
  RequestEnd(*this, exit_code::NoDisplay, "the window was lost");
  drawing_.reset();
  xWindow_.Detach();
  window_ = nullptr;
  mailbox.SetDisplayOpen(false);
}

// The Wayland compositor has gone: said once, by this thread or the
// watch's, and the run ends as for a lost window.
void WindowFront::LoseCompositor(FrameMailbox& mailbox) {
  if (watch_) watch_->Disarm();
  SayCompositorGone();
  LoseWindow(mailbox, "");
}

// Whether a failed call failed because the compositor has gone: the
// player's own connection shows it within moments of SDL's.
bool WindowFront::CompositorGone() {
  return watch_ && watch_->Gone(std::chrono::milliseconds(100));
}

void WindowFront::Handle(const SDL_Event& event, FrameMailbox& mailbox) {
  if (event.type == wakeEvent_) return;
  if (xWindow_.Destroyed(event)) {
    LoseWindow(mailbox, "another X client destroyed it");
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      // What SDL makes of a lost Wayland connection, too.
      if (WaylandGone(window_)) {
        LoseCompositor(mailbox);
        break;
      }
      RequestEnd(*this, exit_code::Interrupted, "the window was closed");
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestEnd(*this, exit_code::Interrupted, "the window was closed");
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          visible_ = false;
          mailbox.WantFrames(false);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          drawing_->Invalidate();
          visible_ = true;
          mailbox.WantFrames(true);
          dirty_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          keyboard_.FocusLost();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key, mailbox);
      break;
    case SDL_KEYUP:
      // When the window loses the focus, SDL lets go of every key still
      // held after the focus has gone: that is no keystroke.
      if (SDL_GetKeyboardFocus() == window_) {
        keyboard_.Release(SdlPlace(event.key.keysym.sym),
                          SdlModifiers(event.key.keysym.mod), SDL_GetTicks());
      } else {
        keyboard_.FocusLost();
      }
      break;
    case SDL_MOUSEMOTION:
      UpdateCursor(event.motion.x, event.motion.y);
      break;
    case SDL_RENDER_TARGETS_RESET:
      dirty_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      drawing_->DeviceLost();
      dirty_ = true;
      break;
    default:
      break;
  }
}

void WindowFront::Loop(FrameMailbox& mailbox) {
  for (;;) {
    if (window_) {
      const int timeout = keyboard_.MillisToNext(SDL_GetTicks());
      SDL_Event event;
      // Cleared before the state is read, so that news arriving after the
      // read brings a new wake event.
      if (SDL_WaitEventTimeout(&event, timeout)) {
        wakePending_.store(false);
        Handle(event, mailbox);
        while (window_ && SDL_PollEvent(&event)) Handle(event, mailbox);
      }
      PostDueKeys();
      const std::string error = TakeXError();
      if (!error.empty()) LoseWindow(mailbox, error);
      if (window_ && WaylandGone(window_)) LoseCompositor(mailbox);
    } else {
      std::unique_lock<std::mutex> lock(idleMutex_);
      idle_.wait(lock, [this] { return woken_; });
      woken_ = false;
      wakePending_.store(false);
      // Drop the wake events queued meanwhile.
      lock.unlock();
      SDL_FlushEvent(wakeEvent_);
    }

    const bool wanted = mailbox.PlanarWanted();
    if (wanted && !window_ && !gaveUp_) {
      stats.Mark("planar mode seen");
      mailbox.SetDisplayOpen(true);
      if (!Open()) {
        if (CompositorGone()) {
          LoseCompositor(mailbox);
        } else {
          std::fprintf(stderr, "morv-intro: cannot open a window: %s\n",
                       SDL_GetError());
        }
        gaveUp_ = true;
        Close();
        mailbox.SetDisplayOpen(false);
        RequestEnd(*this, exit_code::NoDisplay, "no window");
      }
    } else if (!wanted && window_) {
      Close();
      mailbox.SetDisplayOpen(false);
    }
    if (window_ && visible_) {
      // A frame like the one shown (the scroller's frames last about two
      // retraces) needs no drawing.
      picture::Changes changes;
      if (mailbox.Take(frame_, changes)) {
        stats.Mark("first picture taken");
        undrawn_.Add(changes);
        if (changes.Any()) dirty_ = true;
      }
      const uint32_t flags = SDL_GetWindowFlags(window_);
      if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
        visible_ = false;
        mailbox.WantFrames(false);
      } else if (dirty_ && frame_) {
        // One that failed is tried again at the next wake.
        dirty_ = !Draw();
      }
    }
    pc::Outcome outcome;
    if (!window_ && mailbox.Finished(outcome)) return;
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

// The X server went away (or another client killed the connection) under
// the run: Xlib cannot go on, and nothing of SDL may be called. The window
// leaves nothing of the terminal to put back.
void LoseDisplay() {
  constexpr char Line[] =
      "morv-intro: lost the display: the X server is gone or closed the "
      "connection\n";
  files::WriteAll(STDERR_FILENO, Line, sizeof Line - 1);
  _exit(exit_code::NoDisplay);
}

// The value of an environment variable, null when it is unset or empty.
const char* EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::unique_ptr<Front> Open(bool fullscreen, std::string& why) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  const char* x = EnvironmentValue("DISPLAY");
  const char* wayland = EnvironmentValue("WAYLAND_DISPLAY");
  if (!EnvironmentValue("SDL_VIDEODRIVER")) {
    // Only the window system the environment names: SDL would try every
    // driver it has, and Wayland's library writes a complaint of its own
    // (about XDG_RUNTIME_DIR) where there is no Wayland.
    if (x && !wayland) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    } else if (wayland && !x) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    } else if (!x && !wayland) {
      // No window system: only the console of the machine itself can show
      // a picture (through KMS), never a terminal reached over the network.
      if (!OnTheConsole()) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    }
  }
  // On Wayland, the compositor answers the player's own connection first:
  // SDL cannot be left to find that it is not there, or that it went.
  const char* asked = EnvironmentValue("SDL_VIDEODRIVER");
  std::unique_ptr<WaylandWatch> watch;
  if (asked ? std::strcmp(asked, "wayland") == 0 : wayland && !x) {
    watch = WaylandWatch::Open(LoseCompositorNow, why);
    if (!watch && !why.empty()) return nullptr;
  }
  HandleXErrors(LoseDisplay);
  const int initialised = SDL_Init(SDL_INIT_VIDEO);
  stats.Mark("video ready");
  if (initialised != 0) {
    if (watch && watch->Gone(std::chrono::milliseconds(100))) {
      why = "the Wayland compositor is gone or closed the connection";
    } else if (x && !wayland && !asked) {
      why = std::string("no X server answers at DISPLAY=") + x;
    } else {
      why = SDL_GetError();
    }
    SDL_Quit();
    return nullptr;
  }
  // SDL falls back on drivers that draw where no one sees it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "wayland") != 0) watch.reset();
  // On X11 the window's surface is written by the processor and shown as it
  // is (through shared memory); a texture behind it would only add work.
  // Other drivers (Wayland, KMS) have no surface of their own: there SDL
  // makes it a texture, and refused that, it gives none at all.
  if (driver && std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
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
  return std::make_unique<WindowFront>(wakeEvent, fullscreen, std::move(watch));
}

}  // namespace frontends::window
