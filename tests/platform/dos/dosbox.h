// DOSBox playing INTRO.COM headless on an X server, and its screenshots
// matched to the pictures morv-intro-capture records for the emulated PC:
// for INTRO.COM's tests in DOSBox and for the DOSBox pace benchmark.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays/x_server.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"

namespace dosbox {

// The DOS build's folder, the project's DOSBox settings, and the tests' key
// map: F13 takes a screenshot and Space reaches DOS, nothing else. With
// DOSBox's own map the screenshot key, Ctrl+F5, now and then reaches the
// program as a keystroke under load, and ends the scroller; a PC keyboard
// has no F13.
extern const std::string DosDir;
extern const std::string ProjectConf;
extern const std::string Keys;

// The zoom is the first 151 retraces of the planar mode; the scroller
// follows over the baked logo.
constexpr long ZoomRetraces = 151;

// ------------------------------------------------------ DOSBox's pictures

// DOSBox's screenshot: 320 x 200 palette indexes (8 bits each) and the
// palette in the planar mode; RGB in text mode.
bool IsPlanarPicture(const DecodedPng& shot);

// A screenshot in the terms of frames.tsv: the CRC-32 of its 64,000 indexes
// and of the 6-bit DAC it was widened from. DOSBox widens a DAC component v
// to (v << 2) | (v >> 4); `narrowed` is false when a palette entry is not
// such a widening, or the palette is not 256 entries.
struct Seen {
  std::string pixels;
  std::string dac;
  bool narrowed = true;
};
Seen InFrameTerms(const DecodedPng& shot);

// The emulated PC's pictures that screenshots are matched to: those of its
// first 1,500 retraces, and the pictures a copy into the shown page goes
// between (the cleared page and the backdrop of retrace 0; the last zoom
// frame, which the emulated PC never shows for a retrace, it being the
// picture of retrace 87, 64 zoom frames before, for Phase comes round; and
// the bake of retrace 151).
struct IntroPictures {
  std::vector<Seen> retraces;
  std::vector<uint8_t> black, backdrop, lastZoom, baked;

  // Records them with morv-intro-capture into `dir`; what went wrong, or
  // empty.
  std::string Record(const std::string& dir);
  // The first retrace from `from` on whose picture `shot` is, or -1. A
  // copy into the shown page seen under way counts as the retrace it ends
  // before (the backdrop's retrace 0, the bake's 150), named in `note`.
  long Match(const DecodedPng& shot, long from, std::string& note) const;
};

// ------------------------------------------------------------- a DOSBox

// What a DOSBox is started with besides its programs: the machine, the
// shared settings, the folder the programs are taken from, whether the
// test's own settings draw the window with surface rather than as the
// shared ones say, and settings of the caller's after the test's own.
struct DosBoxSetup {
  std::string machine = "svga_s3";
  std::string conf = ProjectConf;
  std::string from = DosDir;
  bool surface = true;
  std::string settings;
  // Whether DOSBox stays at its prompt after the last program, as
  // `make dos-run` leaves it, instead of ending.
  bool stayAtPrompt = false;
  // Whether DOSBox runs with `conf` alone, as a user starts it
  // (dosbox -conf DOSBOX.CFG RUN.BAT): no setting of the test's own, the
  // screenshots in DOSBox's own folder for them (capture/, beside it), the
  // test's key map where DOSBox looks for one by default. `machine`,
  // `surface` and `settings` then do nothing.
  bool asShipped = false;
};

// DOSBox on the test's X server, running programs from a folder mounted as
// C: through a batch file that writes each program's standard output to
// OUTn.TXT and its exit code to CODEn.TXT (DOS's COMMAND.COM has no
// %ERRORLEVEL%: a chain of IF ERRORLEVEL n, which means "at least n").
// DOSBox ends after the last program unless it is to stay at its prompt.
// `others` are copied there too. Both are named by their paths in the
// setup's folder; a program's may be followed by a space and its command
// line.
class DosBox {
 public:
  DosBox(const std::string& dir, const std::string& display,
         const DosBoxSetup& setup, const std::vector<std::string>& programs,
         const std::vector<std::string>& others);

  // DOSBox's version as it names itself ("0.74-3" for Debian's 0.74):
  // the first line of dosbox --version, "DOSBox version 0.74-3, ...".
  static std::string Version();

  // DOSBox's window, once it is there and DOSBox is running the batch file;
  // empty if that does not come.
  const std::string& Window() {
    if (window_.empty()) {
      Eventually(
          [&] {
            const std::string id = XdotoolLine(
                display_, {"search", "--pid", std::to_string(dosbox_->pid())});
            if (id.empty() || !std::filesystem::exists(dir_ + "/c/READY.TXT")) {
              return false;
            }
            window_ = id;
            return true;
          },
          std::chrono::seconds(20), std::chrono::milliseconds(50));
    }
    return window_;
  }

  // Sends keys to the window: "F13" or "space", the two the key map has.
  // DOSBox may open its window anew (with OpenGL it does, early on): when
  // the keys cannot go, the window is looked up again and they go again,
  // for up to `tries` times.
  bool Key(const std::string& keys, int tries = 1) {
    for (int n = 0; n < tries; ++n) {
      if (Xdotool(display_, {"windowfocus", "--sync", Window(), "key", keys})
              .Succeeded())
        return true;
      window_.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // F13 makes DOSBox write its picture into the captures folder, under
  // a name of its own; waits for the new file to be whole. Returns its
  // path, or empty after 5 seconds. The keys go again every second: a
  // DOSBox that has only just opened its window may not read them yet, or
  // not take the focus yet (then they go again at once).
  std::string TakeScreenshot(DecodedPng& shot) {
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(5)) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= next) {
        next = now + (Key("F13") ? std::chrono::milliseconds(1000)
                                 : std::chrono::milliseconds(100));
      }
      for (const auto& entry : std::filesystem::directory_iterator(shots_)) {
        const std::string path = entry.path().string();
        if (taken_.count(path) != 0) continue;
        shot = ReadPng(path);
        if (shot.ok) {
          taken_.insert(path);
          return path;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  // Takes screenshots until one is a picture of the planar mode (at most
  // 100); whether one was.
  bool AwaitPicture() {
    for (int shots = 0; shots < 100; ++shots) {
      DecodedPng shot;
      if (TakeScreenshot(shot).empty()) return false;
      if (IsPlanarPicture(shot)) return true;
    }
    return false;
  }

  bool Wait(std::chrono::seconds limit) { return dosbox_->Wait(limit); }

  // The size of DOSBox's window in pixels; 0 x 0 if xdotool cannot tell.
  struct Size {
    int width = 0;
    int height = 0;
  };
  Size WindowSize() {
    const child::Ended ended =
        Xdotool(display_, {"getwindowgeometry", "--shell", Window()});
    Size size;
    std::istringstream lines(ended.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) size.width = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0)
        size.height = std::stoi(line.substr(7));
    }
    return size;
  }

  // What program n wrote and the exit code it ended with (-1 if none).
  std::string Output(size_t n) const {
    return ReadFile(dir_ + "/c/OUT" + std::to_string(n) + ".TXT");
  }
  int ExitCode(size_t n) const {
    const std::string text =
        ReadFile(dir_ + "/c/CODE" + std::to_string(n) + ".TXT");
    return text.empty() ? -1 : std::stoi(text);
  }
  std::string Log() const { return ReadFile(dir_ + "/dosbox.out"); }

 private:
  std::string dir_;
  std::string shots_;  // the folder DOSBox writes its screenshots in
  std::string display_;
  std::string window_;
  std::set<std::string> taken_;  // screenshots already read
  std::unique_ptr<child::Process> dosbox_;
};

// One screenshot matched: the retrace whose picture it is, and when it was
// found written.
struct Sighting {
  long retrace;
  std::chrono::steady_clock::time_point at;
};

// Takes screenshots of `box` one after the other, `interval` apart, until
// `enough` says so or `limit` has passed: text mode until the intro's mode
// set, then only its pictures, each that of a retrace no earlier than the
// one before. Returns what went wrong, or empty; `seen` gets every picture
// matched, `order` their retraces in words. Given `unmatched`, a screenshot
// that is no picture of a retrace is counted there and passed over instead.
std::string WatchPictures(
    DosBox& box, const IntroPictures& pictures,
    std::chrono::milliseconds interval, std::chrono::seconds limit,
    const std::function<bool(const std::vector<Sighting>&)>& enough,
    std::vector<Sighting>& seen, std::string& order, int* unmatched = nullptr);

}  // namespace dosbox
