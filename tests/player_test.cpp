// `intro` itself, as a person meets it: in a window under an X server of
// the test's own (Xvfb), and in a terminal (tmux).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/front.h"
#include "player/options.h"
#include "png_file.h"
#include "tests/x_session.h"
#include "vga/palette.h"

// Last, and its macros that clash with GoogleTest's names undone.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

namespace {

using xsession::Child;
using xsession::HaveTool;
using xsession::ReadFile;
using xsession::RunCommand;
using xsession::TempDir;
using xsession::XServer;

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

// The closing text as the intro writes it after a normal run: the standard
// output of intro-capture with a key at the first retrace.
std::string ClosingText() {
  TempDir dir;
  bool ok = false;
  const std::string text =
      RunCommand({CAPTURE_PATH, "--key-at", "0"}, {}, dir.path, ok);
  EXPECT_TRUE(ok);
  return text;
}

// Where nothing is to be played: no display, no terminal.
const std::vector<std::pair<std::string, const char*>> Nowhere{
    {"DISPLAY", nullptr},
    {"WAYLAND_DISPLAY", nullptr},
    {"SDL_VIDEODRIVER", nullptr}};

// Runs intro with `args` where nothing can be played, to its end.
struct Ran {
  int code = -1;
  std::string out, err;
};
Ran RunIntro(const std::vector<std::string>& args) {
  TempDir dir;
  std::vector<std::string> argv{INTRO_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  Child intro(argv, Nowhere, dir.path + "/out", dir.path + "/err", true);
  Ran ran;
  EXPECT_TRUE(intro.Wait(std::chrono::milliseconds(5000)));
  ran.code = intro.code();
  ran.out = ReadFile(dir.path + "/out");
  ran.err = ReadFile(dir.path + "/err");
  return ran;
}

// The project's version, as the build declares it.
std::string ProjectVersion() {
  const std::string cmake = ReadFile(SOURCE_DIR "/CMakeLists.txt");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(
      cmake, match, std::regex(R"(project\([A-Za-z_]+ VERSION ([0-9.]+))")));
  return match.size() > 1 ? match[1].str() : "";
}

// The X window of `intro`, found by its title once it is shown; empty until
// then.
std::string FindWindow(const std::string& display, const std::string& dir) {
  bool ok = false;
  std::string id =
      RunCommand({"xdotool", "search", "--onlyvisible", "--name", "MORV"},
                 {{"DISPLAY", display.c_str()}}, dir, ok);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  if (id.find('\n') != std::string::npos) id = id.substr(0, id.find('\n'));
  return ok ? id : "";
}

std::string AwaitWindow(const std::string& display, const std::string& dir) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string id = FindWindow(display, dir);
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

// Types `keys` (xdotool's names, "ctrl+c") into window `id` of `display`,
// or wherever the focus is when `id` is empty; whether xdotool managed.
bool PressKeys(const std::string& display, const std::string& id,
               const std::string& keys, const std::string& dir) {
  std::vector<std::string> argv{"xdotool", "key"};
  if (!id.empty()) argv.insert(argv.end(), {"--window", id});
  argv.push_back(keys);
  bool ok = false;
  RunCommand(argv, {{"DISPLAY", display.c_str()}}, dir, ok);
  return ok;
}

bool Screenshot(const std::string& display, const std::string& id,
                const std::string& path, Image& image) {
  bool ok = false;
  RunCommand({"import", "-window", id, "png24:" + path},
             {{"DISPLAY", display.c_str()}},
             std::filesystem::path(path).parent_path().string(), ok);
  if (!ok) return false;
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

uint32_t PaletteColour(int index) {
  auto widen = [](int v) { return static_cast<uint32_t>((v * 255 + 31) / 63); };
  const uint8_t* c = &BuiltInPalette[3 * index];
  return widen(c[0]) << 16 | widen(c[1]) << 8 | widen(c[2]);
}

bool IsGrey(uint32_t c) {
  for (int i = 1; i <= 8; ++i) {
    if (c == PaletteColour(i)) return true;
  }
  return false;
}

bool IsLogo(uint32_t c) {
  for (int i = 101; i <= 132; ++i) {
    if (c == PaletteColour(i)) return true;
  }
  return false;
}

// In a sanitizer build: OpenGL and D-Bus, which SDL starts, keep memory
// to the end that the leak check, run after they are unloaded, cannot tell
// from a leak. The front end's own parts are leak-checked in this process.
const char* NoLeakCheck() {
  static std::string options = [] {
    const char* given = std::getenv("ASAN_OPTIONS");
    return std::string(given ? given : "") + ":detect_leaks=0";
  }();
  return options.c_str();
}

class WindowUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!HaveTool(tool)) {
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, "
                     << "xdotool, imagemagick)";
      }
    }
    server_ = std::make_unique<XServer>(dir_.path);
    ASSERT_FALSE(server_->display().empty())
        << "Xvfb did not start: " << ReadFile(dir_.path + "/xvfb.err");
  }
  // Starts intro with `args`, in the directory `cwd` when one is given.
  std::unique_ptr<Child> StartIntro(std::vector<std::string> args = {},
                                    const std::string& cwd = "") {
    args.insert(args.begin(), INTRO_PATH);
    if (!cwd.empty()) {
      args.insert(args.begin(), {"sh", "-c", "cd \"$0\" && exec \"$@\"", cwd});
    }
    return std::make_unique<Child>(
        args,
        std::vector<std::pair<std::string, const char*>>{
            {"DISPLAY", server_->display().c_str()},
            {"WAYLAND_DISPLAY", nullptr},
            {"SDL_VIDEODRIVER", nullptr},
            {"ASAN_OPTIONS", NoLeakCheck()}},
        dir_.path + "/intro.out", dir_.path + "/intro.err", true);
  }
  TempDir dir_;
  std::unique_ptr<XServer> server_;
};

TEST_F(WindowUnderX, ShowsBackdropThenLogoAndEndsOnAKey) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display(), dir_.path);
  ASSERT_FALSE(id.empty()) << ReadFile(dir_.path + "/intro.err");

  // Screenshots are taken until `shows` holds for one (or time runs out);
  // the checks below are made on that one. Polling, not fixed sleeps, so a
  // loaded machine that starts the window late does not fail the test.
  // `tried` says what each attempt saw, for a failure's message.
  Image shot;
  std::string tried;
  const auto await = [&](const char* name, auto shows) {
    tried.clear();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Screenshot(server_->display(), id, dir_.path + "/" + name, shot)) {
        tried += " no-screenshot";
      } else if (shows(Shown(shot))) {
        return true;
      } else {
        tried += " " + std::to_string(shot.width) + "x" +
                 std::to_string(shot.height) + ":no";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    tried += "\nintro's stderr: " + ReadFile(dir_.path + "/intro.err");
    return false;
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
  ASSERT_TRUE(PressKeys(server_->display(), id, "space", dir_.path));
  // The fade takes about a second; the rest is room for a loaded machine.
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)))
      << "still running five seconds after the key";
  EXPECT_EQ(intro->code(), 0) << ReadFile(dir_.path + "/intro.err");
  EXPECT_EQ(ReadFile(dir_.path + "/intro.out"), ClosingText());
  EXPECT_TRUE(FindWindow(server_->display(), dir_.path).empty());
}

// Ctrl+F5, which desktops leave alone, saves what PrintScreen saves: the
// picture shown, 1,600 x 1,200, in the intro's current directory.
TEST_F(WindowUnderX, CtrlF5SavesTheScreenshot) {
  const std::string shots = dir_.path + "/shots";
  ASSERT_TRUE(std::filesystem::create_directory(shots));
  auto intro = StartIntro({}, shots);
  const std::string id = AwaitWindow(server_->display(), dir_.path);
  ASSERT_FALSE(id.empty()) << ReadFile(dir_.path + "/intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(PressKeys(server_->display(), id, "ctrl+F5", dir_.path));
  const std::string shot = shots + "/intro-001.png";
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ReadFile(dir_.path + "/intro.err").find("saved") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ReadFile(dir_.path + "/intro.err"), "intro: saved intro-001.png\n");
  const DecodedPng png = ReadPng(shot);
  ASSERT_TRUE(png.ok) << shot;
  EXPECT_EQ(png.width, 1600u);
  EXPECT_EQ(png.height, 1200u);
  // Ctrl+F5 is no keystroke: the intro plays on.
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(1500)));
}

TEST_F(WindowUnderX, ClosingTheWindowMidZoomEndsTheRun) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display(), dir_.path);
  ASSERT_FALSE(id.empty()) << ReadFile(dir_.path + "/intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(CloseWindow(server_->display(), id));
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(1000)));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  std::printf("closed after %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_EQ(intro->code(), player::InterruptedExitCode)
      << ReadFile(dir_.path + "/intro.err");
  EXPECT_EQ(ReadFile(dir_.path + "/intro.out"), "");  // no closing text
}

TEST_F(WindowUnderX, AnInterruptEndsTheRun) {
  auto intro = StartIntro();
  ASSERT_FALSE(AwaitWindow(server_->display(), dir_.path).empty());
  kill(intro->pid(), SIGINT);
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(1000)));
  EXPECT_EQ(intro->code(), player::InterruptedExitCode);
}

// Whether process `pid` is stopped, as /proc says.
bool Stopped(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() &&
         stat[end + 2] == 'T';
}

// In the window, Ctrl+C breaks off as in a terminal; Ctrl+Z, with no shell
// to let the run go on (this one has no terminal at all), does nothing.
TEST_F(WindowUnderX, CtrlCBreaksOffAndCtrlZWithoutAShellDoesNothing) {
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display(), dir_.path);
  ASSERT_FALSE(id.empty()) << ReadFile(dir_.path + "/intro.err");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(PressKeys(server_->display(), id, "ctrl+z", dir_.path));
  // A keystroke would end the intro within about a second; a stop would
  // show in /proc.
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(1500)));
  EXPECT_FALSE(Stopped(intro->pid()));
  // xdotool itself may fail: the window is gone before it lets go of C.
  PressKeys(server_->display(), id, "ctrl+c", dir_.path);
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(2000)));
  EXPECT_EQ(intro->code(), player::InterruptedExitCode)
      << ReadFile(dir_.path + "/intro.err");
  EXPECT_EQ(ReadFile(dir_.path + "/intro.out"), "");  // no closing text
}

// --terminal with a display but no terminal: no window opens.
TEST_F(WindowUnderX, TheTerminalAloneWhenAsked) {
  auto intro = StartIntro({"--terminal"});
  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro->code(), player::NoDisplayExitCode);
  const std::string err = ReadFile(dir_.path + "/intro.err");
  EXPECT_NE(err.find("no terminal"), std::string::npos) << err;
  EXPECT_EQ(err.find("display"), std::string::npos) << err;
  EXPECT_TRUE(FindWindow(server_->display(), dir_.path).empty());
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
    if (!server_) server_ = std::make_unique<XServer>(dir_.path);
    ASSERT_FALSE(server_->display().empty()) << c.what;
    auto intro = StartIntro();
    const std::string id = AwaitWindow(server_->display(), dir_.path);
    ASSERT_FALSE(id.empty())
        << c.what << ": " << ReadFile(dir_.path + "/intro.err");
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
    const std::string err = ReadFile(dir_.path + "/intro.err");
    EXPECT_EQ(intro->code(), player::NoDisplayExitCode)
        << c.what << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1)
        << c.what << ": " << err;
    EXPECT_EQ(err.rfind(std::string("intro: ") + c.says, 0), 0u) << err;
    EXPECT_EQ(ReadFile(dir_.path + "/intro.out"), "") << c.what;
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
  TempDir dir;
  Child intro({INTRO_PATH},
              {{"DISPLAY", display.c_str()},
               {"WAYLAND_DISPLAY", nullptr},
               {"SDL_VIDEODRIVER", nullptr},
               {"XDG_RUNTIME_DIR", nullptr},
               {"ASAN_OPTIONS", NoLeakCheck()}},
              dir.path + "/out", dir.path + "/err", true);
  ASSERT_TRUE(intro.Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro.code(), player::NoDisplayExitCode);
  const std::string err = ReadFile(dir.path + "/err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("DISPLAY=" + display), std::string::npos) << err;
  EXPECT_EQ(ReadFile(dir.path + "/out"), "");
}

TEST(PlayerNowhere, WithoutDisplayOrTerminalSaysSoAndEnds) {
  const Ran ran = RunIntro({});
  EXPECT_EQ(ran.code, player::NoDisplayExitCode);
  EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
  EXPECT_NE(ran.err.find("intro-capture"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");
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
    wm_ = std::make_unique<Child>(
        std::vector<std::string>{"openbox", "--sm-disable", "--config-file",
                                 config},
        std::vector<std::pair<std::string, const char*>>{
            {"DISPLAY", display.c_str()}},
        dir + "/wm.out", dir + "/wm.err");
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
    if (wm_) {
      kill(wm_->pid(), SIGTERM);
      wm_->Wait(std::chrono::milliseconds(3000));
    }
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
  std::unique_ptr<Child> wm_;
  Display* x_ = nullptr;
  Window other_ = 0;
  bool running_ = false;
};

class WindowUnderAWindowManager : public WindowUnderX {
 protected:
  void SetUp() override {
    WindowUnderX::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!HaveTool("openbox")) {
      GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    }
    wm_ = std::make_unique<WindowManager>(server_->display(), dir_.path);
    ASSERT_TRUE(wm_->running()) << ReadFile(dir_.path + "/wm.err");
  }
  void TearDown() override { wm_.reset(); }
  // The window that has the focus now, as xdotool names it.
  std::string Focused() {
    bool ok = false;
    std::string id =
        RunCommand({"xdotool", "getwindowfocus"},
                   {{"DISPLAY", server_->display().c_str()}}, dir_.path, ok);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
      id.pop_back();
    }
    return ok ? id : "";
  }
  // Waits until `id` has the focus.
  bool AwaitFocus(const std::string& id) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Focused() == id) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Keys(const std::string& keys) {
    EXPECT_TRUE(PressKeys(server_->display(), "", keys, dir_.path)) << keys;
  }
  std::unique_ptr<WindowManager> wm_;
};

// Alt+Tab away and back: the focus goes and comes, and the intro plays on
// (a keystroke would end it within about a second); then Alt alone ends it.
TEST_F(WindowUnderAWindowManager, LosingTheFocusGivesNoKey) {
  const std::string other = wm_->OpenOtherWindow();
  // Asked until the window manager, which may not manage it yet, gives it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Focused() != other && std::chrono::steady_clock::now() < deadline) {
    bool ok = false;
    RunCommand({"xdotool", "windowactivate", other},
               {{"DISPLAY", server_->display().c_str()}}, dir_.path, ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(Focused(), other);
  auto intro = StartIntro();
  const std::string id = AwaitWindow(server_->display(), dir_.path);
  ASSERT_FALSE(id.empty()) << ReadFile(dir_.path + "/intro.err");
  // SDL takes the focus a little after the X server gives it; Alt+Tab
  // comes as a person's would, once the window has settled with it.
  const auto settle = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  };
  ASSERT_TRUE(AwaitFocus(id)) << Focused();
  settle();
  for (int round = 0; round < 2; ++round) {
    Keys("alt+Tab");
    ASSERT_TRUE(AwaitFocus(other)) << Focused();
    settle();
    Keys("alt+Tab");
    ASSERT_TRUE(AwaitFocus(id)) << Focused();
    settle();
  }
  Keys("alt+Tab");
  ASSERT_TRUE(AwaitFocus(other)) << Focused();
  EXPECT_FALSE(intro->Wait(std::chrono::milliseconds(2500)))
      << "ended with " << intro->code() << ": "
      << ReadFile(dir_.path + "/intro.err");
  Keys("alt+Tab");
  ASSERT_TRUE(AwaitFocus(id)) << Focused();
  settle();
  Keys("alt");  // Alt alone, with the focus staying, is still a keystroke

  ASSERT_TRUE(intro->Wait(std::chrono::milliseconds(5000)));
  EXPECT_EQ(intro->code(), 0) << ReadFile(dir_.path + "/intro.err");
  EXPECT_EQ(ReadFile(dir_.path + "/intro.out"), ClosingText());
}

TEST_F(WindowUnderAWindowManager, OpensFullscreenWhenAsked) {
  auto intro = StartIntro({"--fullscreen"});
  const std::string id = AwaitWindow(server_->display(), dir_.path);
  ASSERT_FALSE(id.empty()) << ReadFile(dir_.path + "/intro.err");
  // The screen of the test's X server is 1280 x 1024.
  std::string geometry;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    bool ok = false;
    geometry =
        RunCommand({"xdotool", "getwindowgeometry", id},
                   {{"DISPLAY", server_->display().c_str()}}, dir_.path, ok);
    if (geometry.find("Geometry: 1280x1024") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(geometry.find("Geometry: 1280x1024"), std::string::npos)
      << geometry;
}

// -------------------------------------------------------- the command line

TEST(PlayerCommandLine, HelpAndVersionAnswerWithoutPlaying) {
  const Ran help = RunIntro({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, player::Usage());
  EXPECT_EQ(help.out.rfind("Usage: intro ", 0), 0u) << help.out;
  for (const char* option : {"--window", "--terminal", "--fullscreen"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunIntro({"-h"}).out, help.out);

  const Ran version = RunIntro({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "intro " + ProjectVersion() + "\n");
  EXPECT_EQ(version.err, "");
}

TEST(PlayerCommandLine, WhatItDoesNotTakeExits64WithTheUsage) {
  const std::vector<std::vector<std::string>> refused{
      {"--bogus"},
      {"play"},
      {"--window", "--terminal"},
      {"--terminal", "--fullscreen"},
      {"--version", "-x"},
  };
  for (const auto& args : refused) {
    const std::string what = ::testing::PrintToString(args);
    const Ran ran = RunIntro(args);
    EXPECT_EQ(ran.code, player::UsageExitCode) << what;
    EXPECT_EQ(ran.out, "") << what;
    // One line naming the fault, then the usage.
    const size_t end = ran.err.find('\n');
    ASSERT_NE(end, std::string::npos) << what;
    EXPECT_EQ(ran.err.rfind("intro: ", 0), 0u) << ran.err;
    EXPECT_EQ(ran.err.substr(end + 1), player::Usage()) << what;
  }
}

// ------------------------------------------------------------ in a terminal

// A tmux server of our own with one pane of 100 x 30 running sh.
class Tmux {
 public:
  explicit Tmux(const std::string& dir) : dir_(dir) {
    socket_ = "intro-test-" + std::to_string(getpid());
    bool ok = false;
    Run({"new-session", "-d", "-x", "100", "-y", "30", "-s", "t",
         "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PS1='$ ' sh"},
        ok);
    started_ = ok;
  }
  ~Tmux() {
    bool ok = false;
    Run({"kill-server"}, ok);
  }
  bool started() const { return started_; }
  std::string Run(std::vector<std::string> args, bool& ok) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return RunCommand(args, {{"TMUX", nullptr}}, dir_, ok);
  }
  void Type(const std::string& keys, bool enter = true) {
    bool ok = false;
    std::vector<std::string> args{"send-keys", "-t", "t", "-l", keys};
    Run(args, ok);
    if (enter) Run({"send-keys", "-t", "t", "Enter"}, ok);
  }
  void Press(const std::string& key) {
    bool ok = false;
    Run({"send-keys", "-t", "t", key}, ok);
  }
  std::string Pane(bool escapes) {
    bool ok = false;
    std::vector<std::string> args{"capture-pane", "-t", "t", "-p"};
    if (escapes) args.push_back("-e");
    return Run(args, ok);
  }
  // Waits until the pane satisfies `shows`.
  template <typename Shows>
  bool AwaitPane(bool escapes, Shows shows,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (shows(Pane(escapes))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until the pane shows `text`.
  bool Await(const std::string& text, bool escapes = false) {
    return AwaitPane(escapes, [&](const std::string& pane) {
      return pane.find(text) != std::string::npos;
    });
  }

 private:
  std::string dir_;
  std::string socket_;
  bool started_ = false;
};

// The closing text as a terminal shows it: without carriage returns.
std::vector<std::string> ClosingLines() {
  std::vector<std::string> lines;
  std::string text = ClosingText();
  size_t start = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 2;
    }
  }
  return lines;
}

// A line of the closing text that nothing else shows.
std::string LongestClosingLine() {
  std::string longest;
  for (const std::string& line : ClosingLines()) {
    if (line.size() > longest.size()) longest = line;
  }
  return longest;
}

class TerminalUnderTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("tmux")) {
      GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
    }
    tmux_ = std::make_unique<Tmux>(dir_.path);
    ASSERT_TRUE(tmux_->started());
    ASSERT_TRUE(tmux_->Await("$")) << tmux_->Pane(false);
    tmux_->Type("cd " + dir_.path + " && stty -g > before");
  }
  // Starts intro in the pane, its process id into the file `pid`; the
  // shell writes its exit code afterwards.
  // `env` sets or removes variables as env(1) does ("-u NAME",
  // "NAME=value"); COLORTERM and INTRO_COLORS are unset unless it sets them.
  void StartIntro(const std::string& args = "", const std::string& env = "") {
    std::filesystem::remove(dir_.path + "/pid");
    tmux_->Type("env -u COLORTERM -u INTRO_COLORS " + env +
                " sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' " +
                std::string(INTRO_PATH) + " " + args +
                "; echo \"exit=$?\"; stty -g > after");
  }
  pid_t IntroPid() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string pid;
    while (pid.empty() && std::chrono::steady_clock::now() < deadline) {
      pid = ReadFile(dir_.path + "/pid");
      if (pid.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }
  // The terminal is as it was: the shell's mode, the main screen, the
  // cursor shown, no picture left, and the prompt answers.
  void ExpectTerminalBack(const std::string& what) {
    bool ok = false;
    EXPECT_EQ(tmux_->Run({"display-message", "-p", "-t", "t",
                          "#{alternate_on} #{cursor_flag}"},
                         ok),
              "0 1\n")
        << what;
    EXPECT_EQ(tmux_->Pane(true).find("\xe2\x96\x80"), std::string::npos)
        << what;
    tmux_->Type("clear; echo back=$((6 * 7))-" + what);
    EXPECT_TRUE(tmux_->Await("back=42-" + what)) << what;
    EXPECT_EQ(ReadFile(dir_.path + "/before"), ReadFile(dir_.path + "/after"))
        << what;
  }
  TempDir dir_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(TerminalUnderTmux, DrawsHalfBlocksAndEndsOnAKey) {
  StartIntro("", "COLORTERM=truecolor");
  // Coloured half blocks: a 24-bit colour and U+2580.
  ASSERT_TRUE(tmux_->Await("\x1b[38;2;", true)) << tmux_->Pane(false);
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true));
  // A grey of the backdrop somewhere, once the terminal has drawn it: on a
  // loaded machine the first pictures drawn may still be black.
  const auto showsGrey = [](const std::string& picture) {
    for (int i = 1; i <= 8; ++i) {
      const uint32_t c = PaletteColour(i);
      char rgb[32];
      std::snprintf(rgb, sizeof rgb, "2;%u;%u;%um", c >> 16, (c >> 8) & 0xFF,
                    c & 0xFF);
      if (picture.find(rgb) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(tmux_->AwaitPane(true, showsGrey)) << tmux_->Pane(false);

  tmux_->Press("x");
  ASSERT_TRUE(tmux_->Await("exit=0")) << tmux_->Pane(false);
  const std::string pane = tmux_->Pane(false);
  size_t at = 0;
  for (const std::string& line : ClosingLines()) {
    if (line.empty()) continue;
    const size_t found = pane.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing: " << line << "\n" << pane;
    if (found != std::string::npos) at = found + line.size();
  }
  ExpectTerminalBack("a key");
}

// 24-bit colour where COLORTERM says the terminal has it, else the
// 256-colour palette, either forced by INTRO_COLORS: the pane keeps the
// colours as they were sent.
TEST_F(TerminalUnderTmux, ColoursFollowColortermUnlessForced) {
  struct Case {
    const char* env;
    bool full;
  } cases[] = {
      {"", false},
      {"COLORTERM=truecolor", true},
      {"COLORTERM=24bit", true},
      {"COLORTERM=yes", false},
      {"COLORTERM=truecolor INTRO_COLORS=256", false},
      {"INTRO_COLORS=24bit", true},
      {"INTRO_COLORS=truecolor", true},
  };
  // The backdrop's greys in the palette: 8 + 10 i for index 232 + i.
  const auto paletteGreys = [](const std::string& pane) {
    int found = 0;
    for (int i = 232; i <= 255; ++i) {
      found += pane.find(";5;" + std::to_string(i) + "m") != std::string::npos;
    }
    return found;
  };
  for (const Case& c : cases) {
    StartIntro("", c.env);
    const char* sent = c.full ? "\x1b[38;2;" : "\x1b[38;5;";
    const char* other = c.full ? "\x1b[38;5;" : "\x1b[38;2;";
    ASSERT_TRUE(tmux_->Await(sent, true)) << c.env << "\n" << tmux_->Pane(true);
    if (!c.full) {
      // The zoom goes on over the backdrop: several of its greys show.
      EXPECT_TRUE(tmux_->AwaitPane(true, [&](const std::string& pane) {
        return paletteGreys(pane) >= 3;
      })) << tmux_->Pane(true);
    }
    EXPECT_EQ(tmux_->Pane(true).find(other), std::string::npos) << c.env;
    tmux_->Press("C-c");
    ASSERT_TRUE(tmux_->Await("exit=130")) << c.env << "\n"
                                          << tmux_->Pane(false);
    ExpectTerminalBack(c.env);
  }
}

// Every signal whose default would end the process ends the run with 128 +
// the signal, and the terminal is put back first.
TEST_F(TerminalUnderTmux, SignalsThatEndItPutTheTerminalBackFirst) {
  for (const int signal : {SIGUSR1, SIGALRM, SIGUSR2, SIGPROF, SIGRTMIN + 3}) {
    const std::string what = std::to_string(signal);
    StartIntro();
    const pid_t pid = IntroPid();
    ASSERT_GT(pid, 0) << what;
    ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << what << "\n"
                                                    << tmux_->Pane(false);
    ASSERT_EQ(kill(pid, signal), 0) << what;
    const std::string exit = "exit=" + std::to_string(128 + signal);
    ASSERT_TRUE(tmux_->Await(exit)) << what << "\n" << tmux_->Pane(false);
    ExpectTerminalBack(what);
  }
}

TEST_F(TerminalUnderTmux, CtrlCEndsTheRunAndPutsTheTerminalBack) {
  StartIntro();
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("C-c");
  ASSERT_TRUE(tmux_->Await("exit=130")) << tmux_->Pane(false);
  ExpectTerminalBack("Ctrl-C");
}

// Ctrl+Z suspends the run as the shell's job, the terminal put back (the
// shell reports the stop with 128 + SIGTSTP); fg draws the picture again,
// and a key ends the run as ever.
TEST_F(TerminalUnderTmux, CtrlZSuspendsAndFgGoesOn) {
  StartIntro();
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("C-z");
  ASSERT_TRUE(tmux_->Await("exit=148")) << tmux_->Pane(false);
  EXPECT_TRUE(Stopped(IntroPid()));
  ExpectTerminalBack("Ctrl-Z");
  tmux_->Type("fg");
  ASSERT_TRUE(tmux_->Await("\xe2\x96\x80", true)) << tmux_->Pane(false);
  tmux_->Press("x");
  ASSERT_TRUE(tmux_->Await(LongestClosingLine())) << tmux_->Pane(false);
  ExpectTerminalBack("fg");
}

// The window started from a shell: Ctrl+Z in the window suspends the run as
// the shell's job, as Ctrl+Z in that shell's terminal would.
TEST_F(TerminalUnderTmux, CtrlZInAWindowFromAShellSuspendsIt) {
  if (!HaveTool("Xvfb") || !HaveTool("xdotool")) {
    GTEST_SKIP() << "Xvfb and xdotool are needed (Debian packages xvfb, "
                    "xdotool)";
  }
  XServer server(dir_.path);
  ASSERT_FALSE(server.display().empty());
  StartIntro("",
             "DISPLAY=" + server.display() + " ASAN_OPTIONS=" + NoLeakCheck());
  const std::string id = AwaitWindow(server.display(), dir_.path);
  ASSERT_FALSE(id.empty()) << tmux_->Pane(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(PressKeys(server.display(), id, "ctrl+z", dir_.path));
  ASSERT_TRUE(tmux_->Await("exit=148")) << tmux_->Pane(false);
  EXPECT_TRUE(Stopped(IntroPid()));
  tmux_->Type("fg");
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Stopped(IntroPid()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(Stopped(IntroPid()));
  EXPECT_TRUE(PressKeys(server.display(), id, "space", dir_.path));
  ASSERT_TRUE(tmux_->Await(LongestClosingLine())) << tmux_->Pane(false);
}

}  // namespace
