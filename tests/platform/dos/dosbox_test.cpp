// INTRO.COM on a PC that this project did not write: DOSBox, headless under
// an X server of the test's own. Its screenshots (DOSBox's own 320 x 200
// 8-bit PNGs) must be pictures that morv-intro-capture records for the emulated
// PC, in the same order; its output and exit codes must be
// morv-intro-capture's.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/displays/x_server.h"
#include "tests/support/formats/frames_file.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"

namespace {

const std::string DosDir = DOS_BUILD_DIR;
const std::string DosBoxConf =
    std::string(SOURCE_DIR) + "/platform/dos/dosbox.conf";
// DOSBox's key map for the tests: F13 takes a screenshot and Space reaches
// DOS, nothing else. With DOSBox's own map the screenshot key, Ctrl+F5, now
// and then reaches the program as a keystroke under load, and ends the
// scroller; a PC keyboard has no F13.
const std::string DosBoxKeys =
    std::string(SOURCE_DIR) + "/platform/dos/capture.map";

// ------------------------------------------------------ DOSBox's pictures

// DOSBox's screenshot: 320 x 200 palette indexes (8 bits each) and the
// palette in the planar mode; RGB in text mode.
bool IsPlanarPicture(const DecodedPng& shot) {
  return shot.ok && shot.width == 320 && shot.height == 200 &&
         shot.colourType == PNG_COLOR_TYPE_PALETTE && shot.depth == 8;
}

// A screenshot in the terms of frames.tsv: the CRC-32 of its 64,000 indexes
// and of the 6-bit DAC it was widened from. DOSBox widens a DAC component v
// to (v << 2) | (v >> 4); `narrowed` is false when a palette entry is not
// such a widening, or the palette is not 256 entries.
struct Seen {
  std::string pixels;
  std::string dac;
  bool narrowed = true;
};

Seen InFrameTerms(const DecodedPng& shot) {
  Seen seen;
  seen.pixels = CrcHex(shot.pixels);
  std::vector<uint8_t> dac(768, 0);
  seen.narrowed = shot.palette.size() == dac.size();
  for (size_t k = 0; k < shot.palette.size() && k < dac.size(); ++k) {
    const uint8_t v = shot.palette[k] >> 2;
    dac[k] = v;
    if (((v << 2) | (v >> 4)) != shot.palette[k]) seen.narrowed = false;
  }
  seen.dac = CrcHex(dac);
  return seen;
}

// The pixels and dac columns of morv-intro-capture's frames.tsv, by retrace.
std::vector<Seen> ReadSeen(const std::string& path) {
  std::vector<Seen> frames;
  for (const FrameRow& row : ReadRows(path))
    frames.push_back({row.pixels, row.dac});
  return frames;
}

// The first retrace from `from` on whose picture is `seen`, or -1.
long FindRetrace(const std::vector<Seen>& frames, const Seen& seen, long from) {
  for (size_t r = static_cast<size_t>(from); r < frames.size(); ++r) {
    if (frames[r].pixels == seen.pixels && frames[r].dac == seen.dac) {
      return static_cast<long>(r);
    }
  }
  return -1;
}

// Whether `shot` shows the page on show while a latch copy rewrites it,
// from the picture `before` to the picture `after`. The intro copies into
// the shown page twice: the backdrop onto the cleared page, and the bake of
// the last zoom frame over the one before it. A PC's copy takes time and
// its display goes on scanning meanwhile, so a frame can show some lines
// still as they were and the rest already copied, and one line part of
// each; the emulated PC's code takes no time, so none of its retraces shows
// that.
bool IsCopyUnderWay(const std::vector<uint8_t>& shot,
                    const std::vector<uint8_t>& before,
                    const std::vector<uint8_t>& after) {
  const size_t line = 320;
  if (shot.size() != 200 * line || before.size() != shot.size() ||
      after.size() != shot.size()) {
    return false;
  }
  int mixed = 0;
  for (size_t y = 0; y < 200; ++y) {
    const auto row = [&](const std::vector<uint8_t>& p) {
      return std::equal(shot.begin() + y * line, shot.begin() + (y + 1) * line,
                        p.begin() + y * line);
    };
    if (row(before) || row(after)) continue;
    for (size_t x = y * line; x < (y + 1) * line; ++x) {
      if (shot[x] != before[x] && shot[x] != after[x]) return false;
    }
    if (++mixed > 1) return false;
  }
  return true;
}

// ------------------------------------------------------------- a DOSBox

// What a DOSBox is started with besides its programs: the machine, the
// shared settings, the folder the programs are taken from, and whether the
// test's own settings draw the window with surface rather than as the
// shared ones say.
struct DosBoxSetup {
  std::string machine = "svga_s3";
  std::string conf = DosBoxConf;
  std::string from = DosDir;
  bool surface = true;
  // Whether DOSBox stays at its prompt after the last program, as
  // `make dos-run` leaves it, instead of ending.
  bool stayAtPrompt = false;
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
         const std::vector<std::string>& others)
      : dir_(dir), display_(display) {
    std::filesystem::create_directories(dir + "/c");
    std::filesystem::create_directories(dir + "/shots");
    const auto dosName = [](const std::string& path) {
      return std::filesystem::path(path).filename().string();
    };
    for (const std::string& path : others) {
      std::filesystem::copy_file(setup.from + "/" + path,
                                 dir + "/c/" + dosName(path));
    }
    // READY.TXT says that DOSBox has drawn its screen: a screenshot asked
    // for before then makes it fail (a picture of width 0).
    std::string batch = "@ECHO OFF\r\nECHO READY > READY.TXT\r\n";
    for (size_t n = 0; n < programs.size(); ++n) {
      const size_t space = programs[n].find(' ');
      const std::string path = programs[n].substr(0, space);
      const std::string arguments =
          space == std::string::npos ? "" : programs[n].substr(space);
      const std::string name = dosName(path);
      if (!std::filesystem::exists(dir + "/c/" + name)) {
        std::filesystem::copy_file(setup.from + "/" + path, dir + "/c/" + name);
      }
      const std::string k = std::to_string(n);
      const std::string code = " > CODE" + k + ".TXT\r\nGOTO DONE" + k + "\r\n";
      batch += name + arguments + " > OUT" + k + ".TXT\r\n";
      batch += "IF ERRORLEVEL 3 GOTO HIGH" + k + "\r\n";
      batch += "IF ERRORLEVEL 2 GOTO TWO" + k + "\r\n";
      batch += "IF ERRORLEVEL 1 GOTO ONE" + k + "\r\n";
      batch += "ECHO 0" + code;
      batch += ":HIGH" + k + "\r\nECHO 3" + code;
      batch += ":TWO" + k + "\r\nECHO 2" + code;
      batch += ":ONE" + k + "\r\nECHO 1" + code;
      batch += ":DONE" + k + "\r\n";
    }
    std::ofstream(dir + "/c/RUN.BAT", std::ios::binary) << batch;
    // The shared settings, then the test's own: the key map, a window drawn
    // without OpenGL (which Xvfb only has in software, at a cost of its own
    // to every DOSBox the suite runs at once; the screenshots are DOSBox's
    // picture before any output scales it), the machine, the folder for
    // screenshots (unscaled), and the batch file.
    std::ofstream(dir + "/test.conf")
        << "[sdl]\nmapperfile=" << DosBoxKeys << "\n"
        << (setup.surface ? "output=surface\n" : "")
        << "[dosbox]\nmachine=" << setup.machine << "\ncaptures=" << dir
        << "/shots\n[render]\nscaler=none\n"
        << "[autoexec]\nmount c " << dir << "/c\nc:\ncall RUN.BAT\n"
        << (setup.stayAtPrompt ? "" : "exit\n");
    child::Command command;
    command.argv = {"dosbox",           "-conf",     setup.conf, "-conf",
                    dir + "/test.conf", "-noconsole"};
    command.environment = {
        {"DISPLAY", display}, {"HOME", dir}, {"SDL_AUDIODRIVER", "dummy"}};
    command.stdoutPath = dir + "/dosbox.out";
    command.stderrPath = dir + "/dosbox.err";
    command.newSession = true;
    dosbox_ = std::make_unique<child::Process>(command);
  }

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
      for (const auto& entry :
           std::filesystem::directory_iterator(dir_ + "/shots")) {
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
  std::string display_;
  std::string window_;
  std::set<std::string> taken_;  // screenshots already read
  std::unique_ptr<child::Process> dosbox_;
};

class InDosBox : public WithXServer {
 protected:
  InDosBox() : WithXServer("dosbox-test") {}
  void SetUp() override {
    StartXServer({"Xvfb", "xdotool", "dosbox"}, "xvfb, xdotool, dosbox");
  }
  std::unique_ptr<DosBox> Start(const std::string& machine,
                                const std::vector<std::string>& programs,
                                const std::vector<std::string>& others = {}) {
    DosBoxSetup setup;
    setup.machine = machine;
    return Start(setup, programs, others);
  }
  std::unique_ptr<DosBox> Start(const DosBoxSetup& setup,
                                const std::vector<std::string>& programs,
                                const std::vector<std::string>& others = {}) {
    return std::make_unique<DosBox>(dir_ / "dosbox", server_->display(), setup,
                                    programs, others);
  }
};

// The zoom is the first 151 retraces of the planar mode; the scroller
// follows over the baked logo.
constexpr long ZoomRetraces = 151;

TEST_F(InDosBox, ShowsTheCapturedPicturesInOrderAndEndsOnAKey) {
  // The reference: the emulated PC's pictures for 1,500 retraces, more than
  // the screenshots below reach, and its output after a key.
  const std::string frames = dir_ / "capture";
  ASSERT_EQ(Capture({"--out", frames, "--max-retraces", "1500"}).exitCode, 3);
  const std::vector<Seen> retraces = ReadSeen(frames + "/frames.tsv");
  ASSERT_EQ(retraces.size(), 1500u);
  const child::Ended reference = Capture({"--key-at", "0"});
  ASSERT_EQ(reference.exitCode, 0);
  // The pictures a copy into the shown page goes between: the cleared page
  // (black) and the backdrop of retrace 0; the last zoom frame, which the
  // emulated PC never shows for a retrace (it is the picture of retrace 87,
  // 64 zoom frames before, for Phase comes round), and the bake of retrace
  // 151.
  const std::string copies = dir_ / "copies";
  ASSERT_EQ(
      Capture({"--out", copies, "--png", "0-151", "--max-retraces", "152"})
          .exitCode,
      3);
  const auto Picture = [&copies](int retrace) {
    return ReadPng(copies + "/" + PngName(retrace)).pixels;
  };
  const std::vector<uint8_t> black(320 * 200, 0);
  const std::vector<uint8_t> backdrop = Picture(0);
  const std::vector<uint8_t> lastZoom = Picture(87);
  const std::vector<uint8_t> baked = Picture(ZoomRetraces);
  ASSERT_FALSE(backdrop.empty() || lastZoom.empty() || baked.empty());

  auto dosbox = Start("svga_s3", {"INTRO.COM"});
  ASSERT_FALSE(dosbox->Window().empty()) << dosbox->Log();

  // Screenshots every 100 ms or so from DOSBox's start: text mode until the
  // intro's mode set, then only its pictures, until three seconds of the
  // scroller (retrace 360 on) have been seen. Each must be the picture of a
  // retrace no earlier than the one before. Pictures are counted by the
  // retraces they are: a screen that stands still (the baked logo with no
  // scroller moving over it) is one picture however often it is taken.
  long last = 0;
  std::set<long> zoom;
  std::set<long> scroller;
  std::string seenOrder;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    DecodedPng shot;
    const std::string path = dosbox->TakeScreenshot(shot);
    ASSERT_FALSE(path.empty()) << "no screenshot; " << dosbox->Log();
    if (!IsPlanarPicture(shot)) {
      // DOS's text mode, before the intro's mode set only.
      ASSERT_TRUE(zoom.empty() && scroller.empty())
          << path << ": " << shot.width << " x " << shot.height
          << " after the intro's pictures (at" << seenOrder << ")";
      continue;
    }
    const Seen seen = InFrameTerms(shot);
    EXPECT_TRUE(seen.narrowed)
        << path << ": a palette that is not a widened 6-bit DAC";
    long retrace = FindRetrace(retraces, seen, last);
    if (retrace < 0 && seen.dac == retraces[0].dac) {
      // A copy into the shown page, seen under way: the backdrop's before
      // retrace 0 ends, the bake's before retrace 151 ends.
      if (last == 0 && IsCopyUnderWay(shot.pixels, black, backdrop)) {
        retrace = 0;
        seenOrder += " backdrop-copy";
      } else if (last <= ZoomRetraces &&
                 IsCopyUnderWay(shot.pixels, lastZoom, baked)) {
        retrace = ZoomRetraces - 1;
        seenOrder += " bake-copy";
      }
    }
    if (retrace < 0) {
      // Kept for a look, since the test's folder goes when it ends.
      const std::string kept =
          std::filesystem::temp_directory_path() /
          ("intro-dosbox-unmatched-" + std::to_string(getpid()) + ".png");
      std::filesystem::copy_file(
          path, kept, std::filesystem::copy_options::overwrite_existing);
      FAIL() << kept << " is no picture of morv-intro-capture at retrace "
             << last << " or later (after" << seenOrder << ")";
    }
    seenOrder += " " + std::to_string(retrace);
    last = retrace;
    (retrace < ZoomRetraces ? zoom : scroller).insert(retrace);
    if (retrace >= 360 && scroller.size() >= 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::printf("screenshots at retraces%s\n", seenOrder.c_str());
  // What the test names, seen before the deadline: two pictures of the
  // zoom, three of the scroller, the last of them three seconds into it.
  EXPECT_GE(zoom.size(), 2u) << seenOrder;
  EXPECT_GE(scroller.size(), 3u) << seenOrder;
  ASSERT_GE(last, 360) << "no picture of the scroller's retrace 360 or later "
                          "within 60 seconds (at"
                       << seenOrder << ")";

  // A key ends the scroller: the fade, the closing text, exit code 0.
  ASSERT_TRUE(dosbox->Key("space", 20));
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  EXPECT_EQ(dosbox->ExitCode(0), 0) << dosbox->Log();
  EXPECT_EQ(dosbox->Output(0), reference.out);
}

// A machine without the display-combination call: the colour VGA refusal.
TEST_F(InDosBox, AnEgaGetsTheColourVgaRefusal) {
  const child::Ended reference = Capture({"--display", "none"});
  ASSERT_EQ(reference.exitCode, 1);
  ASSERT_EQ(reference.out.rfind("ERROR:Color VGA ???\r\n", 0), 0u);

  auto dosbox = Start("ega", {"INTRO.COM"});
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  EXPECT_EQ(dosbox->ExitCode(0), 1) << dosbox->Log();
  EXPECT_EQ(dosbox->Output(0), reference.out);
}

// Builds of INTRO.COM with a heap too small for the first work buffer
// (7,040 bytes) and with room for it only (the second needs 5,120 more).
TEST_F(InDosBox, AHeapTooSmallGetsTheMemoryRefusals) {
  struct Case {
    const char* program;
    const char* heap;
    int exitCode;
  };
  const Case cases[] = {{"tests/NOBUF.COM", "7039", 2},
                        {"tests/ONEBUF.COM", "12159", 1}};
  std::vector<std::string> programs;
  for (const Case& c : cases) programs.push_back(c.program);
  auto dosbox = Start("svga_s3", programs);
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  for (size_t n = 0; n < std::size(cases); ++n) {
    const child::Ended reference = Capture({"--heap", cases[n].heap});
    EXPECT_EQ(reference.exitCode, cases[n].exitCode) << cases[n].heap;
    EXPECT_EQ(reference.out, "Out of memory...\r\n") << cases[n].heap;
    EXPECT_EQ(dosbox->ExitCode(n), cases[n].exitCode) << cases[n].program;
    EXPECT_EQ(dosbox->Output(n), reference.out) << cases[n].program;
  }
}

// DOS gives INTRO.COM less of its segment than its code, data, heap and
// stack need (SQUEEZE.COM leaves it 32 KB): the start-up refuses before any
// of the intro runs.
TEST_F(InDosBox, TooLittleMemoryGetsTheStartUpRefusal) {
  auto dosbox = Start("svga_s3", {"tests/SQUEEZE.COM 2048"}, {"INTRO.COM"});
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  EXPECT_EQ(dosbox->ExitCode(0), 2) << dosbox->Log();
  EXPECT_EQ(dosbox->Output(0), "Out of memory...\r\n");
}

// The end of INTRO.COM's stack, the most of its segment that it uses, from
// the link map beside it; 0 when the map does not say.
long StackTop() {
  std::ifstream map(DosDir + "/INTRO.COM.map");
  std::string line;
  while (std::getline(map, line)) {
    const size_t at = line.find("__stack_top = .");
    if (at != std::string::npos) return std::stol(line, nullptr, 16);
  }
  return 0;
}

// INTRO.COM in blocks of DOS memory on either side of the two limits: the
// least DOS loads it in, and the least its start-up runs the intro in. On an
// EGA (machine=ega), so that once past the start-up the intro ends at once
// with the colour VGA refusal. Every amount gets one of the documented
// endings, and only DOS itself refuses below its limit (DOSBox loads a .COM
// whose file fits with 32 paragraphs more, the PSP's among them; LOADFIX -630
// leaves less, and DOSBox's shell then says nothing).
TEST_F(InDosBox, EachAmountOfMemoryGetsADocumentedEnding) {
  const long stackTop = StackTop();
  ASSERT_GT(stackTop, 0x100) << "no __stack_top in INTRO.COM.map";
  const long runs = (stackTop + 15) / 16;
  const long file =
      static_cast<long>(std::filesystem::file_size(DosDir + "/INTRO.COM"));
  const long loads = ((file + 16) >> 4) + 0x20;
  const child::Ended vgaRefusal = Capture({"--display", "none"});
  ASSERT_EQ(vgaRefusal.exitCode, 1);
  struct Case {
    long paragraphs;
    std::string out;
    int exitCode;  // 3: 3 or more
  };
  const Case cases[] = {
      {runs, vgaRefusal.out, 1},
      {runs - 1, "Out of memory...\r\n", 2},
      {loads, "Out of memory...\r\n", 2},
      {loads - 1, "DOS did not load INTRO.COM: error 08\r\n", 3},
  };
  std::vector<std::string> programs;
  for (const Case& c : cases) {
    programs.push_back("tests/SQUEEZE.COM " + std::to_string(c.paragraphs));
  }
  auto dosbox = Start("ega", programs, {"INTRO.COM"});
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  for (size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_EQ(dosbox->Output(n), cases[n].out) << cases[n].paragraphs;
    EXPECT_EQ(dosbox->ExitCode(n), cases[n].exitCode) << cases[n].paragraphs;
  }
}

// The platform interface's conformance checks, on this backend in DOSBox.
TEST_F(InDosBox, PassesThePlatformConformanceChecks) {
  auto dosbox = Start("svga_s3", {"tests/CONFORM.COM"});
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  const std::string out = dosbox->Output(0);
  EXPECT_TRUE(out.starts_with("platform conformance: ") &&
              out.ends_with(" checks passed\r\n") &&
              out.find('\n') == out.size() - 1)
      << out;
  EXPECT_EQ(dosbox->ExitCode(0), 0) << out;
}

// ------------------------------------------------------ the DOS archive

// The archive that the DOS build writes for DOS users (make dos-archive
// copies it into dist/), named with the project's version.
const std::string Archive =
    DosDir + "/morv-intro-" + std::string(PROJECT_VERSION) + "-dos.zip";

// Unpacks the archive into `dir` with unzip, as its user would.
::testing::AssertionResult Unpack(const std::string& dir) {
  child::Command command;
  command.argv = {"unzip", "-q", Archive, "-d", dir};
  const child::Ended ended = child::Run(command);
  if (ended.Succeeded()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "unzip " << Archive << ": " << ended.out << ended.err;
}

// A name of DOS's 8.3 form: one to eight characters, then a dot and one to
// three more, or none, in upper case (the characters this project uses).
bool IsDosName(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension =
      dot == std::string::npos ? "" : name.substr(dot + 1);
  const auto plain = [](const std::string& part, size_t most) {
    return part.size() <= most &&
           std::all_of(part.begin(), part.end(), [](char c) {
             return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
           });
  };
  return !base.empty() && plain(base, 8) && plain(extension, 3) &&
         (dot == std::string::npos || !extension.empty());
}

// The lines of a DOS text: each ended by CR LF, of printable ASCII only and
// at most `width` characters. Fails naming the first line that is not.
::testing::AssertionResult DosLines(const std::string& text, size_t width,
                                    std::vector<std::string>& lines) {
  lines.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      return ::testing::AssertionFailure()
             << "line " << lines.size() + 1 << " has no CR LF";
    }
    const std::string line = text.substr(at, end - at);
    const bool printable = std::all_of(
        line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!printable || line.size() > width) {
      return ::testing::AssertionFailure()
             << "line " << lines.size() + 1 << " (" << line.size()
             << " characters, at most " << width << " printable): " << line;
    }
    lines.push_back(line);
    at = end + 2;
  }
  return ::testing::AssertionSuccess();
}

// The lines of `lines` that hold `part`.
std::vector<std::string> Holding(const std::vector<std::string>& lines,
                                 const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// What a DOS user finds in the archive: INTRO.COM as the DOS build made it,
// README.TXT in lines of at most 80 columns, FILE_ID.DIZ of at most 10
// lines of 45, DOSBOX.CFG; 8.3 names, CR LF text, the version named.
TEST(DosArchive, HoldsItsFilesInDosFormWithinTheirLimits) {
  const std::string missing = NotInstalled({"unzip"}, "unzip");
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(std::filesystem::exists(Archive)) << Archive;
  child::Command list;
  list.argv = {"unzip", "-Z1", Archive};
  const child::Ended listed = child::Run(list);
  ASSERT_TRUE(listed.Succeeded()) << listed.err;
  std::set<std::string> names;
  size_t from = 0;
  for (size_t end; (end = listed.out.find('\n', from)) != std::string::npos;
       from = end + 1) {
    names.insert(listed.out.substr(from, end - from));
  }
  EXPECT_EQ(names, (std::set<std::string>{"DOSBOX.CFG", "FILE_ID.DIZ",
                                          "INTRO.COM", "README.TXT"}));
  for (const std::string& name : names) {
    EXPECT_TRUE(IsDosName(name)) << name << " is no 8.3 name";
  }

  ScratchDir dir("dos-archive");
  ASSERT_TRUE(Unpack(dir.path()));
  EXPECT_EQ(ReadFile(dir / "INTRO.COM"), ReadFile(DosDir + "/INTRO.COM"));
  const std::string version = PROJECT_VERSION;
  std::vector<std::string> readme;
  ASSERT_TRUE(DosLines(ReadFile(dir / "README.TXT"), 80, readme))
      << "README.TXT";
  ASSERT_FALSE(readme.empty());
  EXPECT_NE(readme[0].find("version " + version), std::string::npos)
      << readme[0];
  std::vector<std::string> diz;
  ASSERT_TRUE(DosLines(ReadFile(dir / "FILE_ID.DIZ"), 45, diz))
      << "FILE_ID.DIZ";
  EXPECT_GE(diz.size(), 1u);
  EXPECT_LE(diz.size(), 10u);
  EXPECT_EQ(Holding(diz, "version " + version).size(), 1u);
  std::vector<std::string> conf;
  ASSERT_TRUE(DosLines(ReadFile(dir / "DOSBOX.CFG"), 80, conf)) << "DOSBOX.CFG";
  // The settings README.TXT tells a DOSBox of one's own are the archive's.
  std::vector<std::string> settings;
  std::copy_if(conf.begin(), conf.end(), std::back_inserter(settings),
               [](const std::string& line) { return !line.starts_with('#'); });
  for (const std::string setting : {"core=", "cycles="}) {
    const std::vector<std::string> set = Holding(settings, setting);
    ASSERT_EQ(set.size(), 1u) << setting;
    EXPECT_EQ(Holding(readme, "      " + set[0]).size(), 1u)
        << "README.TXT does not tell " << set[0];
  }
}

// As `make dos-run` leaves it: the intro's picture in a window of 4:3
// (rather than the squashed 640 x 400 of 320 x 200 doubled), and after a
// key DOSBox stays at its prompt with the closing text on screen. (DOSBox
// 0.74 shows its text mode unstretched, 960 x 600 in this window.)
TEST_F(InDosBox, ShowsThePictureIn4By3AndStaysAtItsPrompt) {
  DosBoxSetup setup;
  setup.surface = false;
  setup.stayAtPrompt = true;
  auto dosbox = Start(setup, {"INTRO.COM"});
  ASSERT_FALSE(dosbox->Window().empty()) << dosbox->Log();
  ASSERT_TRUE(dosbox->AwaitPicture())
      << "no picture of the intro; " << dosbox->Log();
  // The window follows the mode a moment after it is set.
  DosBox::Size size;
  EXPECT_TRUE(Eventually(
      [&] {
        size = dosbox->WindowSize();
        return size.width * 3 == size.height * 4 && size.width > 640;
      },
      std::chrono::seconds(5)))
      << "the window is " << size.width << " x " << size.height;
  ASSERT_TRUE(dosbox->Key("space", 20)) << dosbox->Log();
  ASSERT_TRUE(Eventually([&] { return dosbox->ExitCode(0) == 0; },
                         std::chrono::seconds(30)))
      << dosbox->Log();
  EXPECT_FALSE(dosbox->Wait(std::chrono::seconds(2)))
      << "DOSBox ended after the intro";
  DecodedPng shot;
  ASSERT_FALSE(dosbox->TakeScreenshot(shot).empty()) << dosbox->Log();
  EXPECT_FALSE(IsPlanarPicture(shot)) << "not back at the prompt";
}

// Unpacked into a folder, as its user would: INTRO.COM from there plays in
// DOSBox with the archive's DOSBOX.CFG as it is (OpenGL and all), and a
// key during the intro ends it with morv-intro-capture's output and exit code.
TEST_F(InDosBox, PlaysFromTheUnpackedArchive) {
  const std::string missing = NotInstalled({"unzip"}, "unzip");
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string unpacked = dir_ / "unpacked";
  ASSERT_TRUE(Unpack(unpacked));
  const child::Ended reference = Capture({"--key-at", "0"});
  ASSERT_EQ(reference.exitCode, 0);

  DosBoxSetup setup;
  setup.conf = unpacked + "/DOSBOX.CFG";
  setup.from = unpacked;
  setup.surface = false;
  auto dosbox = Start(setup, {"INTRO.COM"});
  ASSERT_FALSE(dosbox->Window().empty()) << dosbox->Log();
  // The key once the intro shows its pictures, so that it is no keystroke
  // typed ahead.
  ASSERT_TRUE(dosbox->AwaitPicture())
      << "no picture of the intro; " << dosbox->Log();
  ASSERT_TRUE(dosbox->Key("space", 20)) << dosbox->Log();
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  EXPECT_EQ(dosbox->ExitCode(0), 0) << dosbox->Log();
  EXPECT_EQ(dosbox->Output(0), reference.out);
}

}  // namespace
