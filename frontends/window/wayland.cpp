#include "frontends/window/wayland.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

namespace frontends::window {

namespace {

// The watch whose compositor's end explains a crash, and the handlers of
// SIGSEGV and SIGBUS that its guard stands in front of.
WaylandWatch* guarded = nullptr;
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS};
struct sigaction beforeGuard[2];

}  // namespace

void WaylandWatch::OnCrash(int signal) {
  if (guarded && guarded->GoneWithin(200)) guarded->lost_();
  // Not the compositor's doing: the handler before takes the fault, which
  // comes again as this returns.
  for (int i = 0; i < 2; ++i) {
    if (CrashSignals[i] == signal) sigaction(signal, &beforeGuard[i], nullptr);
  }
}

bool WaylandGone(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || SDL_strcmp(driver, "wayland") != 0) return false;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version filled in before the call.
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

std::unique_ptr<WaylandWatch> WaylandWatch::Open(void (*lost)(),
                                                 std::string& why) {
  why.clear();
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  // A connection handed down is the process's only one, and SDL's to take.
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (handed && *handed) return nullptr;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string where =
      std::string("WAYLAND_DISPLAY=") + (name && *name ? name : "wayland-0");
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    why = "no Wayland compositor answers at " + where;
    return nullptr;
  }
  if (wl_display_roundtrip(display) < 0) {
    wl_display_disconnect(display);
    why = "the Wayland compositor at " + where +
          " is gone or closed the connection";
    return nullptr;
  }
  std::unique_ptr<WaylandWatch> watch(new WaylandWatch(display, lost));
  if (watch->thread_.joinable()) {
    watch->GuardCrashes(true);
    return watch;
  }
  why = "no thread to watch the Wayland compositor";
  return nullptr;
#else
  (void)lost;
  return nullptr;
#endif
}

WaylandWatch::WaylandWatch(wl_display* display, void (*lost)())
    : display_(display), lost_(lost) {
  if (pipe2(stop_, O_CLOEXEC) == 0) thread_ = std::thread([this] { Watch(); });
}

WaylandWatch::~WaylandWatch() {
  GuardCrashes(false);
  if (thread_.joinable()) {
    const char byte = 1;
    if (write(stop_[1], &byte, 1) == 1) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  for (int fd : stop_) {
    if (fd >= 0) close(fd);
  }
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  wl_display_disconnect(display_);
#endif
}

// The connection's bytes are read here and thrown away: after the first
// answer the compositor has nothing to say to it, and its end (the socket
// closed) is what is listened for.
void WaylandWatch::Watch() {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  const int fd = wl_display_get_fd(display_);
  for (;;) {
    pollfd fds[2] = {{stop_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) return;
    if (!fds[1].revents) continue;
    char bytes[256];
    const ssize_t got = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) {
      continue;
    }
    break;
  }
  // Gone, then armed read: with the main thread's armed, then gone (Arm),
  // one of the two sees the other.
  gone_.store(true);
  if (armed_.load()) lost_();
#endif
}

bool WaylandWatch::Gone(std::chrono::milliseconds wait) {
  return GoneWithin(static_cast<int>(wait.count()));
}

// Only calls that a signal handler may make.
bool WaylandWatch::GoneWithin(int millis) {
  const timespec tick{0, 1000000};
  for (int waited = 0; !gone_.load(); ++waited) {
    if (waited >= millis) return false;
    nanosleep(&tick, nullptr);
  }
  return true;
}

void WaylandWatch::GuardCrashes(bool on) {
  if (on) {
    guarded = this;
    struct sigaction crash {};
    crash.sa_handler = OnCrash;
    sigemptyset(&crash.sa_mask);
    for (int i = 0; i < 2; ++i) {
      sigaction(CrashSignals[i], &crash, &beforeGuard[i]);
    }
  } else if (guarded == this) {
    for (int i = 0; i < 2; ++i) {
      sigaction(CrashSignals[i], &beforeGuard[i], nullptr);
    }
    guarded = nullptr;
  }
}

bool WaylandWatch::Arm() {
  armed_.store(true);
  return gone_.load();
}

}  // namespace frontends::window
