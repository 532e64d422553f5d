// `intro` in a window, as a person meets it: under an X server of the
// test's own (Xvfb), alone and under a window manager (openbox): the
// pictures it shows, the keys it takes, and every way the run ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontends/common/front.h"
#include "process/exit_codes.h"
#include "tests/support/displays/wayland_compositor.h"
#include "tests/support/displays/wayland_cut.h"
#include "tests/support/displays/x_server.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"
#include "tests/support/processes/player_session.h"

// Last, and its macros that clash with GoogleTest's names undone.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

namespace {

// A screenshot of the window as RGB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

bool Screenshot(const std::string& display, const std::string& id,
                const std::string& path, Image& image) {
  child::Command import;
  import.argv = {"import", "-window", id, "png24:" + path};
  import.environment = {{ "DISPLAY", display }};
  import.limit = std::chrono::seconds(5);
  if (!child::Run(import).Succeeded()) return false;
  const DecodedPng png = ReadPng(path);
  if (!png.ok || png.depth != 8 || png.colourType != PNG_COLOR_TYPE_RGB) {
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb = png.pixels;
  return true;
}

// What a window manager sends when the close button is clicked.
// An X error (a window already gone) fails the call instead of ending the
// test process, which would leave its X server and intro running.
bool CloseWindow(const std::string& display, const std::string& id) {
  static bool failed;
  failed = false;
  XSetErrorHandler([](Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  const Window w = static_cast<Window>(std::stoul(id));
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const int sent = XSendEvent(x, w, False, NoEventMask, &event);
  XSync(x, False);
  XCloseDisplay(x);
  return sent != 0 && !failed;
}

// The window's picture: the 4:3 rectangle in the screenshot, and the colour
// at the middle of picture line y, column x.
struct Shown {
  const Image& image;
  int x0, y0, w, h;
  explicit Shown(const Image& i) : image(i) {
    w = i.width;
    h = i.height;
    if (w * 3 > h * 4) {
      w = h * 4 / 3;
    } else {
      h = w * 3 / 4;
    }
    x0 = (i.width - w) / 2;
    y0 = (i.height - h) / 2;
  }
  uint32_t At(int x, int y) const {
    return image.At(x0 + static_cast<int>((x + 0.5) * w / 320),
                    y0 + static_cast<int>((y + 0.5) * h / 200));
  }
};

// The milliseconds from `start` to now, for a test's output.
long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - start)
      .count();
}

// Whether `c` is one of the palette's entries `first` to `last`, as a
// window shows them.
bool InPalette(uint32_t c, int first, int last) {
  static const std::vector<uint32_t> colours = [] {
    std::vector<uint32_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(PaletteColour(i));
    return all;
  }();
  for (int i = first; i <= last; ++i) {
    if (c == colours[i]) return true;
  }
  return false;
}

bool IsGrey(uint32_t c) {
  return InPalette(c, 1, 8);
}

bool IsLogo(uint32_t c) {
  return InPalette(c, 101, 132);
}

// intro with `args` on `display`, without a terminal, its output into
// intro.out and intro.err of `dir`.
child::Command WindowCommand(const std::string& display, const ScratchDir& dir,
                             const std::vector<std::string>& args = {}) {
  child::Command command = IntroCommand(display, args);
  command.environment.push_back({"ASAN_OPTIONS", NoLeakCheck()});
  command.stdoutPath = dir / "intro.out";
  command.stderrPath = dir / "intro.err";
  return command;
}

// Pause during the scroller (the picture changes every few retraces):
// screenshots (`snap`) for 1.5 s all show one picture, also after a press of
// Shift alone; a letter then ends the hold and, no keystroke, leaves the
// run going: the picture moves on. `press` types xdotool's key names.
void ExpectHeldUntilALetter(
    const std::function<bool(Image&)>& snap,
    const std::function<bool(const std::string&)>& press,
    child::Process& intro) {
  Image before, held, after;
  // The scroller moves: two screenshots apart differ.
  ASSERT_TRUE(snap(before));
  ASSERT_TRUE(Eventually([&] { return snap(after) && after.rgb != before.rgb; },
                         std::chrono::seconds(3),
                         std::chrono::milliseconds(50)))
      << "the picture does not move before the hold";
  ASSERT_TRUE(press("Pause"));
  // The picture drawn at the press may still reach the screen.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(snap(held));
  const auto heldFor = [&](std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    int taken = 0;
    while (std::chrono::steady_clock::now() < end) {
      Image now;
      if (!snap(now)) return -1;
      if (now.rgb != held.rgb) return -1;
      ++taken;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return taken;
  };
  EXPECT_GE(heldFor(std::chrono::milliseconds(1500)), 2)
      << "the picture moved while held";
  ASSERT_TRUE(press("shift"));
  EXPECT_GE(heldFor(std::chrono::milliseconds(700)), 1)
      << "Shift alone ended the hold";
  EXPECT_FALSE(intro.Wait(std::chrono::milliseconds(1)));
  ASSERT_TRUE(press("k"));
  EXPECT_TRUE(Eventually([&] { return snap(after) && after.rgb != held.rgb; },
                         std::chrono::seconds(3),
                         std::chrono::milliseconds(50)))
      << "the picture did not move after the letter";
  // The letter was no keystroke: the run goes on (the fade and closing
  // text would end it within about a second).
  EXPECT_FALSE(intro.Wait(std::chrono::milliseconds(1500)))
      << "the letter that ended the hold reached the intro";
}

class WindowUnderX : public WithXServer {
 protected:
  void SetUp() override {
    StartXServer({"Xvfb", "xdotool", "import"}, "xvfb, xdotool, imagemagick");
  }
  // A press of fullscreen's keys, and the window's size after it (0: any).
  struct Toggle {
    const char* keys;
    int width, height;
  };
  // Starts intro and presses each toggle's keys in turn: after each the
  // window shows the picture, at the toggle's size; it plays on, and
  // SIGINT then ends it with nothing said.
  void ExpectFullscreenToggles(const std::vector<Toggle>& toggles);
  // Starts intro with `args` on the test's server, in the directory `cwd`
  // when one is given.
  std::unique_ptr<child::Process> StartIntro(
      const std::vector<std::string>& args = {}, const std::string& cwd = "") {
    child::Command command = WindowCommand(server_->display(), dir_, args);
    command.workDir = cwd;
    return std::make_unique<child::Process>(command);
  }
};

TEST_F(WindowUnderX, ShowsBackdropThenLogoAndEndsOnAKey) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");

  // Screenshots are taken until `shows` holds for one (or time runs out);
  // the checks below are made on that one. Polling, not fixed sleeps, so a
  // loaded machine that starts the window late does not fail the test.
  // `tried` says what each attempt saw, for a failure's message.
  Image shot;
  std::string tried;
  const auto await = [&](const char* name, auto shows) {
    tried.clear();
    const bool seen = Eventually(
        [&] {
          if (!Screenshot(server_->display(), id, dir_.path() + "/" + name,
                          shot)) {
            tried += " no-screenshot";
            return false;
          }
          if (shows(Shown(shot))) return true;
          tried += " " + std::to_string(shot.width) + "x" +
                   std::to_string(shot.height) + ":no";
          return false;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(50));
    if (!seen) tried += "\nintro's stderr: " + ReadFile(dir_ / "intro.err");
    return seen;
  };

  // During the zoom: the backdrop's greys on the lines below the logo's
  // reach (140 and on), rows of text on lines 9k to 9k + 7, and black on
  // every line 9k + 8 and on lines 197 to 199.
  const auto greys = [](const Shown& shown) {
    int count = 0;
    for (int y = 140; y < 197; ++y) {
      for (int x = 0; x < 320; ++x) count += IsGrey(shown.At(x, y));
    }
    return count;
  };
  ASSERT_TRUE(await("zoom.png", [&](const Shown& s) {
    return greys(s) > 2000;
  })) << tried;
  const Shown during(shot);
  int others = 0;
  for (int y = 140; y < 197; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t c = during.At(x, y);
      if (y % 9 == 8) {
        EXPECT_EQ(c, 0u) << "line " << y << " column " << x;
      } else if (!IsGrey(c) && c != 0) {
        ++others;
      }
    }
  }
  for (int y = 197; y < 200; ++y) EXPECT_EQ(during.At(160, y), 0u) << y;
  EXPECT_EQ(others, 0);

  // After the zoom (151 frames, about 2.2 seconds): the logo baked into the
  // backdrop on lines 34 to 121, between columns 10 and 310, nowhere above.
  // A late start of the zoom is waited for, not a wrong place of the logo.
  const auto baked = [](const Shown& shown) {
    int count = 0;
    for (int y = 0; y < 135; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (!IsLogo(shown.At(x, y))) continue;
        if (y < 34 || y > 121 || x < 10 || x >= 310) return false;
        ++count;
      }
    }
    return count > 5000;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(2400));
  EXPECT_TRUE(await("after.png", baked)) << tried;

  // A key ends the scroller: the fade, the closing text, exit code 0.
  ASSERT_TRUE(PressKeys(server_->display(), id, "space"));
  // The fade takes about a second; the rest is room for a loaded machine.
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)))
      << "still running five seconds after the key";
  EXPECT_EQ(intro->ended().Status(), 0) << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), ClosingText());
  EXPECT_TRUE(FindWindow(server_->display()).empty());
}

// Ctrl+F5, which desktops leave alone, saves what PrintScreen saves: the
// picture shown, named by its retrace, in the intro's current directory,
// byte for byte what morv-intro-capture --png N --aspect writes for it.
// Started at a moment (--at 20s, retrace 1402), the picture is of the
// scroller from there on.
TEST_F(WindowUnderX, CtrlF5SavesThePictureAsTheCaptureDoes) {
  const std::string shots = dir_ / "shots";
  ASSERT_TRUE(std::filesystem::create_directory(shots));
  auto intro = StartIntro({"--at", "20s"}, shots);
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(PressKeys(server_->display(), id, "ctrl+F5"));
  Eventually(
      [&] {
        return ReadFile(dir_ / "intro.err").find("saved") != std::string::npos;
      },
      std::chrono::seconds(5));
  const std::string said = ReadFile(dir_ / "intro.err");
  const std::string prefix = "morv-intro: saved morv-intro-";
  ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
  ASSERT_EQ(said.size(), prefix.size() + 11) << said;
  ASSERT_EQ(said.substr(prefix.size() + 6), ".png\n") << said;
  const uint64_t retrace = std::stoull(said.substr(prefix.size(), 6));
  // Shown within the first ten seconds from retrace 1402 on.
  EXPECT_GE(retrace, 1402u);
  EXPECT_LT(retrace, 1402u + 701u);
  const std::string name = said.substr(prefix.size() - 11, 21);
  ScratchDir capture;
  const child::Ended captured =
      Capture({"--out", capture.path(), "--png", std::to_string(retrace),
               "--aspect", "--max-retraces", std::to_string(retrace + 1)});
  ASSERT_EQ(captured.exitCode, pc::StoppedExitCode) << captured.err;
  const std::string expected = ReadFile(capture / PngName(retrace));
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(ReadFile(shots + "/" + name) == expected)
      << name << " differs from the capture's";
  // Ctrl+F5 is no keystroke: the intro plays on.
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(1500)));
}

TEST_F(WindowUnderX, ClosingTheWindowMidZoomEndsTheRun) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(CloseWindow(server_->display(), id));
  // The run ends at once; the bound only catches one that does not end.
  ASSERT_TRUE(intro->Wait(std::chrono::seconds(10)));
  std::printf("closed after %lld ms\n", MillisecondsSince(sent));
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted)
      << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), "");  // no closing text
}

TEST_F(WindowUnderX, AnInterruptEndsTheRun) {
  auto intro = StartIntro();
  ASSERT_FALSE(AwaitWindow(server_->display()).empty());
  const auto sent = std::chrono::steady_clock::now();
  intro->Signal(SIGINT);
  // As on a close: the bound only catches a run that does not end.
  ASSERT_TRUE(intro->Wait(std::chrono::seconds(10)));
  std::printf("ended after %lld ms\n", MillisecondsSince(sent));
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted);
}

// A second SIGINT while the first is still being handled (the X server is
// stopped, so the window cannot close and the process cannot end) waits for
// it: only once the first has had a second does a further one end the
// process at once, as a second Ctrl+C does in a terminal.
TEST_F(WindowUnderX, ASecondInterruptEndsAStuckRunOnlyAfterASecond) {
  auto intro = StartIntro();
  ASSERT_FALSE(AwaitWindow(server_->display()).empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(server_->Signal(SIGSTOP));
  struct GoOn {
    XServer& server;
    ~GoOn() { server.Signal(SIGCONT); }
  } goOn{*server_};
  const auto first = std::chrono::steady_clock::now();
  intro->Signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  intro->Signal(SIGINT);
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(700)))
      << "ended " << MillisecondsSince(first) << " ms after the first";
  std::this_thread::sleep_until(first + std::chrono::milliseconds(1200));
  intro->Signal(SIGINT);
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(2000)));
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted);
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), "");
}

// In the window, Ctrl+C breaks off as in a terminal; Ctrl+Z, with no shell
// to let the run go on (this one has no terminal at all), does nothing.
TEST_F(WindowUnderX, CtrlCBreaksOffAndCtrlZWithoutAShellDoesNothing) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(PressKeys(server_->display(), id, "ctrl+z"));
  // A keystroke would end the intro within about a second; a stop would
  // show in /proc.
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(1500)));
  EXPECT_FALSE(Stopped(intro->pid()));
  // xdotool itself may fail: the window is gone before it lets go of C.
  PressKeys(server_->display(), id, "ctrl+c");
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(2000)));
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted)
      << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), "");  // no closing text
}

// The closing text written after the window has gone, into standard output
// that cannot take it (a full device, or closed): exit code 74 and one line
// on standard error, as in the terminal.
TEST_F(WindowUnderX, ALostClosingTextFailsTheRun) {
  const std::string failed = "morv-intro: writing standard output failed: ";
  struct Case {
    const char* what;
    bool closed;  // else /dev/full
    std::string line;
  } cases[] = {
      {"full", false, failed + std::strerror(ENOSPC) + "\n"},
      {"closed", true, failed + std::strerror(EBADF) + "\n"},
  };
  for (const Case& c : cases) {
    child::Command command = WindowCommand(server_->display(), dir_);
    if (c.closed) {
      command.argv.insert(command.argv.begin(),
                          {"sh", "-c", "exec \"$0\" \"$@\" >&-"});
    } else {
      command.stdoutPath = "/dev/full";
    }
    child::Process intro(command);
    const std::string id = AwaitWindow(server_->display());
    ASSERT_FALSE(id.empty()) << c.what << ": " << ReadFile(dir_ / "intro.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(PressKeys(server_->display(), id, "space")) << c.what;
    ASSERT_TRUE(intro.Wait(std::chrono::seconds(10))) << c.what;
    EXPECT_EQ(intro.ended().Status(), exit_code::OutputFailed) << c.what;
    EXPECT_EQ(ReadFile(dir_ / "intro.err"), c.line) << c.what;
  }
}

// --terminal with a display but no terminal: no window opens.
TEST_F(WindowUnderX, TheTerminalAloneWhenAsked) {
  auto intro = StartIntro({"--terminal"});
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro->ended().Status(), exit_code::NoDisplay);
  const std::string err = ReadFile(dir_ / "intro.err");
  EXPECT_NE(err.find("no terminal"), std::string::npos) << err;
  EXPECT_EQ(err.find("display"), std::string::npos) << err;
  EXPECT_TRUE(FindWindow(server_->display()).empty());
}

// The display goes under the run: the X server ends, another client kills
// the connection or destroys the window. Each ends the run with the
// player's own code and one line, never with Xlib's exit code 1.
TEST_F(WindowUnderX, LosingTheDisplayEndsTheRunWithOneLine) {
  enum class Loss { ServerEnds, ConnectionKilled, WindowDestroyed };
  struct Case {
    const char* what;
    Loss loss;
    const char* says;
  } cases[] = {
      {"the X server ends", Loss::ServerEnds, "lost the display"},
      {"another client kills the connection", Loss::ConnectionKilled,
       "lost the display"},
      {"another client destroys the window", Loss::WindowDestroyed,
       "lost the window"},
  };
  for (const Case& c : cases) {
    if (!server_) server_ = std::make_unique<XServer>(dir_.path());
    ASSERT_FALSE(server_->display().empty()) << c.what;
    auto intro = StartIntro();
    const std::string id = AwaitWindow(server_->display());
    ASSERT_FALSE(id.empty()) << c.what << ": " << ReadFile(dir_ / "intro.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (c.loss == Loss::ServerEnds) {
      server_.reset();
    } else {
      Display* x = XOpenDisplay(server_->display().c_str());
      ASSERT_NE(x, nullptr) << c.what;
      const Window w = static_cast<Window>(std::stoul(id));
      if (c.loss == Loss::ConnectionKilled) {
        XKillClient(x, w);
      } else {
        XDestroyWindow(x, w);
      }
      XSync(x, False);
      XCloseDisplay(x);
    }
    ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000))) << c.what;
    const std::string err = ReadFile(dir_ / "intro.err");
    EXPECT_EQ(intro->ended().Status(), exit_code::NoDisplay)
        << c.what << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1)
        << c.what << ": " << err;
    EXPECT_EQ(err.rfind(std::string("morv-intro: ") + c.says, 0), 0u) << err;
    EXPECT_EQ(ReadFile(dir_ / "intro.out"), "") << c.what;
  }
}

// A display that no X server answers, and no Wayland: the one line that
// says so, nothing from the libraries beneath (Wayland's complaint about
// XDG_RUNTIME_DIR, say).
TEST_F(WindowUnderX, AnUnreachableDisplayGivesOneLine) {
  // A number far above those the tests' servers pick for themselves, so
  // that none of them can start answering there while this test runs (a
  // number given back by a server of this test could be taken again).
  const std::string display = ":65533";
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X65533"));
  ScratchDir dir;
  child::Command command = WindowCommand(display, dir);
  command.environment.push_back({"XDG_RUNTIME_DIR", std::nullopt});
  child::Process intro(command);
  ASSERT_TRUE(intro.Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro.ended().Status(), exit_code::NoDisplay);
  const std::string err = ReadFile(dir / "intro.err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("DISPLAY=" + display), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir / "intro.out"), "");
}

// Whether window `id` shows the picture (the backdrop's greys on many
// pixels of its 4:3 rectangle) in a screenshot within 10 s, at `width` x
// `height` when they are given; `seen` says what the last screenshot held.
bool AwaitsThePicture(const std::string& display, const std::string& id,
                      const ScratchDir& dir, std::string& seen, int width = 0,
                      int height = 0) {
  return Eventually(
      [&] {
        Image shot;
        if (!Screenshot(display, id, dir / "shown.png", shot)) {
          seen = "no screenshot";
          return false;
        }
        const Shown shown(shot);
        int greys = 0;
        for (int y = 0; y < 200; ++y) {
          for (int x = 0; x < 320; ++x) greys += IsGrey(shown.At(x, y));
        }
        seen = std::to_string(shot.width) + " x " +
               std::to_string(shot.height) + ", " + std::to_string(greys) +
               " greys";
        return greys > 3000 && (width == 0 || shot.width == width) &&
               (height == 0 || shot.height == height);
      },
      std::chrono::seconds(10), std::chrono::milliseconds(100));
}

void WindowUnderX::ExpectFullscreenToggles(const std::vector<Toggle>& toggles) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  std::string seen;
  ASSERT_TRUE(AwaitsThePicture(server_->display(), id, dir_, seen)) << seen;
  for (const Toggle& toggle : toggles) {
    ASSERT_TRUE(PressKeys(server_->display(), id, toggle.keys)) << toggle.keys;
    EXPECT_TRUE(AwaitsThePicture(server_->display(), id, dir_, seen,
                                 toggle.width, toggle.height))
        << toggle.keys << " to " << toggle.width << " x " << toggle.height
        << ": " << seen;
  }
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(500)));
  intro->Signal(SIGINT);
  ASSERT_TRUE(intro->Wait(std::chrono::seconds(5)));
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted);
  EXPECT_EQ(ReadFile(dir_ / "intro.err"), "");
}

// Alt+Enter and F11 toggle fullscreen (without a window manager the X
// server leaves the window as it is): nothing is said, the picture is
// drawn on, and the run goes on.
TEST_F(WindowUnderX, TheFullscreenToggleSaysNothing) {
  ExpectFullscreenToggles({{"F11", 0, 0},
                           {"F11", 0, 0},
                           {"alt+Return", 0, 0},
                           {"alt+Return", 0, 0}});
}

// Pause holds the machine: during the scroller, whose picture changes
// every few retraces, the window shows one picture for 1.5 s and for a
// press of Shift alone; a letter ends the hold and is no keystroke (the
// scroller goes on), and a key then ends the run as ever.
TEST_F(WindowUnderX, PauseHoldsThePictureUntilALetter) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // scroller
  int shots = 0;
  const auto snap = [&](Image& image) {
    return Screenshot(server_->display(), id,
                      dir_ / ("hold-" + std::to_string(shots++ % 2) + ".png"),
                      image);
  };
  ExpectHeldUntilALetter(
      snap,
      [&](const std::string& keys) {
        return PressKeys(server_->display(), id, keys);
      },
      *intro);
  ASSERT_TRUE(PressKeys(server_->display(), id, "space"));
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro->ended().Status(), 0) << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), ClosingText());
}

// ------------------------------------------------------ under Wayland

// Where the intro's picture is in a screenshot of weston's X display: the
// bounding box of the rows and columns that hold at least 8 of the
// backdrop's greys (weston's pointer has a few grey pixels of its own,
// wherever it stands: at the output's corner it would stretch the box
// there), and how many greys there are in all.
struct Found {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  int greys = 0;
};
Found FindPicture(const Image& image) {
  std::vector<int> inRow(image.height), inColumn(image.width);
  Found found;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!IsGrey(image.At(x, y))) continue;
      ++found.greys;
      ++inRow[y];
      ++inColumn[x];
    }
  }
  constexpr int Least = 8;
  const auto first = [](const std::vector<int>& counts) {
    const auto at = std::find_if(counts.begin(), counts.end(),
                                 [](int n) { return n >= Least; });
    return static_cast<int>(at - counts.begin());
  };
  const auto last = [](const std::vector<int>& counts) {
    const auto at = std::find_if(counts.rbegin(), counts.rend(),
                                 [](int n) { return n >= Least; });
    return static_cast<int>(counts.rend() - at) - 1;
  };
  found.x0 = first(inColumn);
  found.x1 = last(inColumn);
  found.y0 = first(inRow);
  found.y1 = last(inRow);
  return found;
}

// The intro on weston (nested on Xvfb), with no X display in its
// environment: SDL's Wayland driver.
class WindowUnderWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing =
        NotInstalled({"Xvfb", "weston", "xdotool", "import"},
                     "xvfb, weston, xdotool, imagemagick");
    if (!missing.empty()) GTEST_SKIP() << missing;
    weston_ = std::make_unique<WestonCompositor>(dir_.path());
    ASSERT_TRUE(weston_->started()) << ReadFile(dir_ / "weston.err");
  }
  // Starts intro with `environment` added to its own.
  std::unique_ptr<child::Process> StartIntro(
      const child::Environment& environment = {}) {
    child::Command command = WindowCommand("", dir_);
    command.environment.push_back({"WAYLAND_DISPLAY", weston_->socket()});
    command.environment.push_back({"XDG_RUNTIME_DIR", weston_->runtimeDir()});
    command.environment.insert(command.environment.end(), environment.begin(),
                               environment.end());
    return std::make_unique<child::Process>(command);
  }
  // A screenshot of weston's whole output.
  bool Snap(Image& image) {
    return Screenshot(
        weston_->xDisplay(), "root",
        dir_ / ("screen-" + std::to_string(shots_++ % 2) + ".png"), image);
  }
  // Waits (at most 10 s) for the picture, with at least `greys` of the
  // backdrop's grey pixels and `logo` of the logo's.
  bool AwaitPicture(int greys, int logo, Found& found) {
    std::string seen;
    const bool shown = Eventually(
        [&] {
          Image image;
          if (!Snap(image)) return false;
          found = FindPicture(image);
          int logos = 0;
          for (int y = found.y0; y <= found.y1; ++y) {
            for (int x = found.x0; x <= found.x1; ++x) {
              logos += IsLogo(image.At(x, y));
            }
          }
          seen = std::to_string(found.greys) + " greys, " +
                 std::to_string(logos) + " of the logo";
          return found.greys >= greys && logos >= logo;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
    if (!shown) {
      ADD_FAILURE() << "last screenshot: " << seen
                    << "\nintro's stderr: " << ReadFile(dir_ / "intro.err");
    }
    return shown;
  }
  bool Keys(const std::string& keys) {
    return PressKeys(weston_->xDisplay(), "", keys);
  }

  ScratchDir dir_{"intro-wayland"};
  std::unique_ptr<WestonCompositor> weston_;
  int shots_ = 0;
};

// The number of pictures presented, as INTRO_STATS reports it; -1 when
// it is not there.
long long PicturesPresented(const std::string& err) {
  const size_t at = err.rfind(" presented");
  if (at == std::string::npos) return -1;
  size_t from = at;
  while (from > 0 && std::isdigit(static_cast<unsigned char>(err[from - 1]))) {
    --from;
  }
  return from == at ? -1 : std::stoll(err.substr(from, at - from));
}

// On screen at once: the zoom over the backdrop, then the baked logo; a
// key ends the run with the closing text.
TEST_F(WindowUnderWayland, ShowsThePictureAndEndsOnAKey) {
  auto intro = StartIntro({{"INTRO_STATS", "1"}});
  Found found;
  // A 640 x 480 window at least: the backdrop's text covers about a third.
  ASSERT_TRUE(AwaitPicture(40000, 0, found));
  EXPECT_GE(found.x1 - found.x0, 600) << found.x0 << ".." << found.x1;
  EXPECT_GE(found.y1 - found.y0, 440) << found.y0 << ".." << found.y1;
  std::this_thread::sleep_for(std::chrono::milliseconds(2400));
  ASSERT_TRUE(AwaitPicture(40000, 20000, found));
  ASSERT_TRUE(Keys("space"));
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)))
      << "still running five seconds after the key";
  const std::string err = ReadFile(dir_ / "intro.err");
  EXPECT_EQ(intro->ended().Status(), 0) << err;
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), ClosingText());
  EXPECT_NE(err.find("morv-intro: wayland, "), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot draw"), std::string::npos) << err;
  EXPECT_GT(PicturesPresented(err), 100) << err;
}

// Where SDL gives the window no surface (told not to make one of a texture,
// which is all it has on Wayland), nothing is shown: that is said once, and
// no picture counts as presented.
TEST_F(WindowUnderWayland, APictureThatCannotBeDrawnIsNotCountedAsPresented) {
  auto intro =
      StartIntro({{"INTRO_STATS", "1"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}});
  ASSERT_TRUE(Eventually(
      [&] {
        return ReadFile(dir_ / "intro.err").find("cannot draw") !=
               std::string::npos;
      },
      std::chrono::seconds(10)))
      << ReadFile(dir_ / "intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // A window never shown gets no keys.
  intro->Signal(SIGINT);
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  const std::string err = ReadFile(dir_ / "intro.err");
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted) << err;
  const std::string says = "morv-intro: cannot draw into the window: ";
  EXPECT_EQ(err.find(says), err.rfind(says)) << err;
  EXPECT_EQ(PicturesPresented(err), 0) << err;
}

// Whether a plugin of libdecor is installed, which draws a title bar for
// SDL's Wayland windows (in /usr/lib/<architecture>/libdecor/plugins-1).
bool HasDecorations() {
  std::error_code error;
  for (const auto& lib :
       std::filesystem::directory_iterator("/usr/lib", error)) {
    const std::filesystem::path plugins = lib.path() / "libdecor/plugins-1";
    if (!std::filesystem::is_directory(plugins, error)) continue;
    for (const auto& plugin :
         std::filesystem::directory_iterator(plugins, error)) {
      if (plugin.path().extension() == ".so") return true;
    }
  }
  return false;
}

// The close button of the window's title bar (drawn by libdecor's plugin,
// just above the picture at its right end) ends the run as a close does.
TEST_F(WindowUnderWayland, TheCloseButtonEndsTheRun) {
  if (!HasDecorations()) {
    GTEST_SKIP() << "no libdecor plugin is installed (Debian package: "
                    "libdecor-0-plugin-1-cairo): the window has no title bar";
  }
  auto intro = StartIntro();
  Found found;
  ASSERT_TRUE(AwaitPicture(40000, 0, found));
  const int x = found.x1 - 16, y = found.y0 - 12;
  // The pointer first leaves weston's window (1024 x 768 at the corner of
  // the X screen) and comes back: weston follows the pointer only once it
  // has seen it enter, which an X server's pointer already inside the
  // window when it opened may never do.
  ASSERT_TRUE(Xdotool(weston_->xDisplay(),
                      {"mousemove", "1200", "1000", "sleep", "0.2", "mousemove",
                       std::to_string(x), std::to_string(y), "sleep", "0.2",
                       "click", "1"})
                  .Succeeded());
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)))
      << "still running after a click at " << x << "," << y;
  EXPECT_EQ(intro->ended().Status(), exit_code::Interrupted)
      << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), "");
}

// What the player says of a compositor gone under a window it has.
constexpr char CompositorGoneLine[] =
    "morv-intro: lost the display: the Wayland compositor is gone or closed "
    "the connection\n";

// The compositor ends under the run: the player's own code and one line,
// not what SDL makes of it (a request to quit, as a close).
TEST_F(WindowUnderWayland, TheCompositorGoingAwayEndsTheRunWithOneLine) {
  auto intro = StartIntro();
  Found found;
  ASSERT_TRUE(AwaitPicture(40000, 0, found));
  weston_->Stop();
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  const std::string err = ReadFile(dir_ / "intro.err");
  EXPECT_EQ(intro->ended().Status(), exit_code::NoDisplay) << err;
  EXPECT_EQ(err, CompositorGoneLine);
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), "");
}

// Whether `err` is one line of the player's own about the Wayland
// compositor, and nothing from the libraries beneath.
bool OneLineOfTheCompositor(const std::string& err) {
  return std::count(err.begin(), err.end(), '\n') == 1 &&
         err.rfind("morv-intro: ", 0) == 0 &&
         err.find("Wayland compositor") != std::string::npos;
}

// The compositor gone at every moment of the start, one request at a time:
// a stand-in in front of weston ends every connection once the player (its
// own check of the compositor, then SDL) has sent n requests, for every n
// of the start and beyond (the window shows its first picture after about
// 60). Each run ends by itself at once, with 69 and one line of the
// player's own (SDL 2.26, left to itself, crashes in SDL_Init, says "EGL
// not initialized", or spins without end waiting for its first configure);
// every fourth also has SIGINT at the cut, and ends as soon, with 69 or 130.
TEST_F(WindowUnderWayland, TheCompositorGoneAtAnyMomentOfTheStartGivesOneLine) {
  for (long n = 0; n < 96; ++n) {
    WaylandCut cut(weston_->runtimeDir(), "cut", weston_->socket(), n);
    ASSERT_TRUE(cut.listening());
    child::Command command = WindowCommand("", dir_, {"--window"});
    command.environment.push_back({"WAYLAND_DISPLAY", "cut"});
    command.environment.push_back({"XDG_RUNTIME_DIR", weston_->runtimeDir()});
    child::Process intro(command);
    ASSERT_TRUE(Eventually([&] { return cut.cut(); }, std::chrono::seconds(10)))
        << "cut after " << n << ": only " << cut.passed() << " came";
    const bool interrupt = n % 4 == 3;
    if (interrupt) intro.Signal(SIGINT);
    // At once: the bound only tells a run without end (or deaf to SIGINT)
    // from one that ends, on a loaded machine too.
    const bool ended = intro.Wait(std::chrono::seconds(3));
    const std::string err = ReadFile(dir_ / "intro.err");
    if (!ended) {
      ADD_FAILURE() << "cut after " << n << ": still running 3 s later\n"
                    << err;
      intro.Signal(SIGINT);
      if (!intro.Wait(std::chrono::milliseconds(500))) intro.Kill();
      continue;
    }
    const int status = intro.ended().Status();
    if (interrupt && status == exit_code::Interrupted) {
      EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1)
          << "cut after " << n << ": " << err;
    } else {
      EXPECT_EQ(status, exit_code::NoDisplay)
          << "cut after " << n << ": " << err;
      EXPECT_TRUE(OneLineOfTheCompositor(err))
          << "cut after " << n << ": " << err;
    }
  }
}

// A compositor that takes the connection and never answers holds the
// start (the player's look at it, as SDL's own would) without end; SIGINT
// still ends the run at once, with 130.
TEST(WindowOnASilentCompositor, SigintEndsTheRunAtOnce) {
  const ScratchDir dir("intro-wayland");
  const std::string runtime = dir / "runtime";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(silent, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime + "/silent";
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address),
            0);
  ASSERT_EQ(listen(silent, 4), 0);  // and never accepts
  child::Command command = WindowCommand("", dir, {"--window"});
  command.environment.push_back({"WAYLAND_DISPLAY", "silent"});
  command.environment.push_back({"XDG_RUNTIME_DIR", runtime});
  child::Process intro(command);
  EXPECT_FALSE(intro.Wait(std::chrono::milliseconds(500)))
      << ReadFile(dir / "intro.err");
  intro.Signal(SIGINT);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_TRUE(intro.Wait(std::chrono::seconds(2)));
  std::printf("ended %lld ms after SIGINT\n", MillisecondsSince(sent));
  EXPECT_EQ(intro.ended().Status(), exit_code::Interrupted);
  close(silent);
}

// weston itself ended (SIGKILL, SIGTERM) in the first 50 ms of a run, at
// moments chosen among those that gave a crash, SDL's own text or a run
// without end: 69 and one line each time.
TEST_F(WindowUnderWayland, WestonEndedInTheFirstMillisecondsGivesOneLine) {
  weston_.reset();
  for (const int signal : {SIGKILL, SIGTERM}) {
    for (const int ms : {0, 10, 20, 35, 50}) {
      const std::string what = std::string(strsignal(signal)) + " after " +
                               std::to_string(ms) + " ms";
      const ScratchDir dir("intro-wayland");
      WestonCompositor weston(dir.path());
      ASSERT_TRUE(weston.started()) << what << ReadFile(dir / "weston.err");
      child::Command command = WindowCommand("", dir, {"--window"});
      command.environment.push_back({"WAYLAND_DISPLAY", weston.socket()});
      command.environment.push_back({"XDG_RUNTIME_DIR", weston.runtimeDir()});
      child::Process intro(command);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      weston.Signal(signal);
      ASSERT_TRUE(intro.Wait(std::chrono::seconds(3))) << what;
      const std::string err = ReadFile(dir / "intro.err");
      EXPECT_EQ(intro.ended().Status(), exit_code::NoDisplay)
          << what << ": " << err;
      EXPECT_TRUE(OneLineOfTheCompositor(err)) << what << ": " << err;
    }
  }
}

TEST_F(WindowUnderWayland, PauseHoldsThePictureUntilALetter) {
  auto intro = StartIntro();
  Found found;
  ASSERT_TRUE(AwaitPicture(40000, 0, found));
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // scroller
  // Only the picture: weston's panel shows a clock.
  const auto snap = [&](Image& image) {
    Image screen;
    if (!Snap(screen)) return false;
    image.width = found.x1 - found.x0 + 1;
    image.height = found.y1 - found.y0 + 1;
    image.rgb.clear();
    for (int y = found.y0; y <= found.y1; ++y) {
      const uint8_t* row =
          &screen.rgb[3 * (static_cast<size_t>(y) * screen.width + found.x0)];
      image.rgb.insert(image.rgb.end(), row, row + 3 * image.width);
    }
    return true;
  };
  ExpectHeldUntilALetter(
      snap, [&](const std::string& keys) { return Keys(keys); }, *intro);
  ASSERT_TRUE(Keys("space"));
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro->ended().Status(), 0) << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), ClosingText());
}

// ------------------------------------------- under a window manager

// A window manager of the test's own (openbox) on the test's X server, with
// a configuration of its own: Alt+Tab moves the focus to the next window.
class WindowManager {
 public:
  WindowManager(const std::string& display, const std::string& dir) {
    const std::string config = dir + "/rc.xml";
    std::ofstream(config)
        << "<?xml version=\"1.0\"?>\n"
           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
           "  <keyboard>\n"
           "    <keybind key=\"A-Tab\"><action name=\"NextWindow\"/>"
           "</keybind>\n"
           "  </keyboard>\n"
           "</openbox_config>\n";
    child::Command command;
    command.argv = {"openbox", "--sm-disable", "--config-file", config};
    command.environment = {{"DISPLAY", display}};
    command.stdoutPath = dir + "/wm.out";
    command.stderrPath = dir + "/wm.err";
    wm_ = std::make_unique<child::Process>(command);
    // It has taken the screen once it names itself on the root window.
    x_ = XOpenDisplay(display.c_str());
    if (!x_) return;
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!running_ && std::chrono::steady_clock::now() < deadline) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False,
                             AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          count > 0) {
        running_ = true;
      }
      if (data) XFree(data);
      if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Openbox names itself before it is ready to manage windows, and a
    // window mapped in between may never be mapped at all (SDL then waits
    // for it without end). Ready once it has mapped a window of ours.
    if (running_) running_ = ManagesNewWindows(deadline);
  }
  ~WindowManager() {
    if (other_) XDestroyWindow(x_, other_);
    if (x_) XCloseDisplay(x_);
    if (wm_) wm_->Stop(std::chrono::milliseconds(3000));
  }
  bool running() const { return running_; }

  // Maps a window and waits until the window manager has mapped it in
  // answer, which only a window manager that manages new windows does; a
  // window it let pass unmapped is given up for a new one.
  bool ManagesNewWindows(std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
      const Window probe =
          XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(x_, probe);
      XSync(x_, False);
      const auto given =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      bool mapped = false;
      while (!mapped && std::chrono::steady_clock::now() < given) {
        XWindowAttributes attributes;
        mapped = XGetWindowAttributes(x_, probe, &attributes) != 0 &&
                 attributes.map_state == IsViewable;
        if (!mapped) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
      XDestroyWindow(x_, probe);
      XSync(x_, False);
      if (mapped) return true;
    }
    return false;
  }
  // Maps a window of the test's own, for the focus to go to; its id.
  std::string OpenOtherWindow() {
    other_ =
        XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(x_, other_, "other");
    XWMHints hints;
    std::memset(&hints, 0, sizeof hints);
    hints.flags = InputHint;
    hints.input = True;  // it takes the focus when given it
    XSetWMHints(x_, other_, &hints);
    XMapWindow(x_, other_);
    XSync(x_, False);
    return std::to_string(other_);
  }

 private:
  std::unique_ptr<child::Process> wm_;
  Display* x_ = nullptr;
  Window other_ = 0;
  bool running_ = false;
};

class WindowUnderAWindowManager : public WindowUnderX {
 protected:
  void SetUp() override {
    WindowUnderX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string missing = NotInstalled({"openbox"}, "openbox");
    if (!missing.empty()) GTEST_SKIP() << missing;
    wm_ = std::make_unique<WindowManager>(server_->display(), dir_.path());
    ASSERT_TRUE(wm_->running()) << ReadFile(dir_ / "wm.err");
  }
  void TearDown() override { wm_.reset(); }
  // The window that has the focus now, as xdotool names it.
  std::string Focused() {
    return XdotoolLine(server_->display(), {"getwindowfocus"});
  }
  // Waits until `id` has the focus.
  bool AwaitFocus(const std::string& id) {
    return Eventually([&] { return Focused() == id; }, std::chrono::seconds(5));
  }
  // Alt+Tab to `id`, pressed again as a person would when the window
  // manager, busy on a loaded machine, has not switched after a while.
  bool SwitchFocus(const std::string& id) {
    for (int press = 0; press < 3; ++press) {
      Keys("alt+Tab");
      if (AwaitFocus(id)) return true;
    }
    return false;
  }
  void Keys(const std::string& keys) {
    EXPECT_TRUE(PressKeys(server_->display(), "", keys)) << keys;
  }
  std::unique_ptr<WindowManager> wm_;
};

// Alt+Tab away and back: the focus goes and comes, and the intro plays on
// (a keystroke would end it within about a second); then Alt alone ends it.
TEST_F(WindowUnderAWindowManager, LosingTheFocusGivesNoKey) {
  const std::string other = wm_->OpenOtherWindow();
  // Asked until the window manager, which may not manage it yet, gives it.
  Eventually(
      [&] {
        if (Focused() == other) return true;
        Xdotool(server_->display(), {"windowactivate", other});
        return false;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(100));
  ASSERT_EQ(Focused(), other);
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  // SDL takes the focus a little after the X server gives it; Alt+Tab
  // comes as a person's would, once the window has settled with it.
  const auto settle = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  };
  ASSERT_TRUE(AwaitFocus(id)) << Focused();
  settle();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(SwitchFocus(other)) << Focused();
    settle();
    ASSERT_TRUE(SwitchFocus(id)) << Focused();
    settle();
  }
  ASSERT_TRUE(SwitchFocus(other)) << Focused();
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(2500)))
      << "ended with " << intro->ended().Status() << ": "
      << ReadFile(dir_ / "intro.err");
  ASSERT_TRUE(SwitchFocus(id)) << Focused();
  settle();
  Keys("alt");  // Alt alone, with the focus staying, is still a keystroke

  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro->ended().Status(), 0) << ReadFile(dir_ / "intro.err");
  EXPECT_EQ(ReadFile(dir_ / "intro.out"), ClosingText());
}

TEST_F(WindowUnderAWindowManager, OpensFullscreenWhenAsked) {
  auto intro = StartIntro({"--fullscreen"});
  const std::string id = AwaitWindow(server_->display());
  ASSERT_FALSE(id.empty()) << ReadFile(dir_ / "intro.err");
  // The screen of the test's X server is 1280 x 1024.
  std::string geometry;
  Eventually(
      [&] {
        geometry = Xdotool(server_->display(), {"getwindowgeometry", id}).out;
        return geometry.find("Geometry: 1280x1024") != std::string::npos;
      },
      std::chrono::seconds(5), std::chrono::milliseconds(50));
  EXPECT_NE(geometry.find("Geometry: 1280x1024"), std::string::npos)
      << geometry;
}

// Under a window manager the toggle takes the window to the whole screen
// and back, and the picture is drawn at each size from the first picture
// after it (the window's surface taken again), with nothing said.
TEST_F(WindowUnderAWindowManager, TheFullscreenToggleDrawsAtEachSize) {
  ExpectFullscreenToggles({{"F11", 1280, 1024},
                           {"F11", 960, 720},
                           {"alt+Return", 1280, 1024},
                           {"alt+Return", 960, 720}});
}

}  // namespace
