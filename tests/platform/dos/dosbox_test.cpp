// INTRO.COM on a PC that this project did not write: DOSBox, headless under
// an X server of the test's own. Its screenshots (DOSBox's own 320 x 200
// 8-bit PNGs) must be pictures that morv-intro-capture records for the emulated
// PC, in the same order; its output and exit codes must be
// morv-intro-capture's.
#include "tests/platform/dos/dosbox.h"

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

#include "tests/platform/dos/intro_image.h"
#include "tests/support/displays/x_server.h"
#include "tests/support/formats/frames_file.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"

namespace {

using dosbox::DosBox;
using dosbox::DosBoxSetup;
using dosbox::DosDir;
using dosbox::IsPlanarPicture;
using dosbox::ZoomRetraces;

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
  // In the test's folder `folder`: one of its own for each DOSBox a test
  // starts.
  std::unique_ptr<DosBox> Start(const DosBoxSetup& setup,
                                const std::vector<std::string>& programs,
                                const std::vector<std::string>& others = {},
                                const std::string& folder = "dosbox") {
    return std::make_unique<DosBox>(dir_ / folder, server_->display(), setup,
                                    programs, others);
  }

  // Watches `box` playing INTRO.COM: screenshots every 100 ms or so from
  // DOSBox's start, each the picture of a retrace no earlier than the one
  // before, until three seconds of the scroller (retrace 360 on) have been
  // seen, within 60 seconds: two pictures of the zoom and three of the
  // scroller at least. Pictures are counted by the retraces they are: a
  // screen that stands still (the baked logo with no scroller moving over
  // it) is one picture however often it is taken. Then a key ends the
  // scroller: the fade, `reference`'s output and exit code 0. What went
  // wrong, or empty.
  std::string PlaysThroughTheScroller(DosBox& box,
                                      const dosbox::IntroPictures& pictures,
                                      const child::Ended& reference) {
    if (box.Window().empty()) return "no DOSBox window; " + box.Log();
    std::set<long> zoom;
    std::set<long> scroller;
    std::vector<dosbox::Sighting> seen;
    std::string order;
    const std::string failed = dosbox::WatchPictures(
        box, pictures, std::chrono::milliseconds(100), std::chrono::seconds(60),
        [&](const std::vector<dosbox::Sighting>& sightings) {
          const long retrace = sightings.back().retrace;
          (retrace < ZoomRetraces ? zoom : scroller).insert(retrace);
          return retrace >= 360 && scroller.size() >= 3;
        },
        seen, order);
    if (!failed.empty()) return failed;
    std::printf("screenshots at retraces%s\n", order.c_str());
    if (zoom.size() < 2 || scroller.size() < 3 ||
        (seen.empty() ? 0 : seen.back().retrace) < 360) {
      return "not two pictures of the zoom and three of the scroller up to "
             "retrace 360 within 60 seconds (at" +
             order + ")";
    }
    if (!box.Key("space", 20)) return "the key did not go";
    if (!box.Wait(std::chrono::seconds(30))) return "no end; " + box.Log();
    if (box.ExitCode(0) != 0) {
      return "exit code " + std::to_string(box.ExitCode(0)) + "; " + box.Log();
    }
    if (box.Output(0) != reference.out) return "output " + box.Output(0);
    return "";
  }
};

TEST_F(InDosBox, ShowsTheCapturedPicturesInOrderAndEndsOnAKey) {
  // The reference: the emulated PC's pictures, and its output after a key.
  dosbox::IntroPictures pictures;
  ASSERT_EQ(pictures.Record(dir_ / "reference"), "");
  const child::Ended reference = Capture({"--key-at", "0"});
  ASSERT_EQ(reference.exitCode, 0);

  auto dosbox = Start("svga_s3", {"INTRO.COM"});
  EXPECT_EQ(PlaysThroughTheScroller(*dosbox, pictures, reference), "");
}

// ---------------------------------------------- amid a used PC's garbage

// DOSBox clears memory before it starts and sets the processor up afresh;
// a PC that has run other programs does neither, and DOS passes on to a
// program some of the state the one before left. GARBAGE.COM runs INTRO.COM
// so: free memory full of garbage, and garbage in the 32-bit registers'
// high halves, FS, GS, the direction flag and the x87, which DOSBox's DOS
// leaves as the caller had them. The folder `dir` gets GARBAGE.COM and, as
// INTRO.COM, the DOS build's, with `fault` planted (when one is given).
std::string GarbageFolder(const std::filesystem::path& dir,
                          const dos_image::Planted* fault) {
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(DosDir + "/tests/GARBAGE.COM",
                             dir / "GARBAGE.COM");
  const std::string built = ReadFile(DosDir + "/INTRO.COM");
  std::vector<uint8_t> image(built.begin(), built.end());
  EXPECT_TRUE(fault == nullptr || dos_image::Plant(*fault, image))
      << fault->name << " is not where the start-up had it";
  std::ofstream(dir / "INTRO.COM", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  return dir.string();
}

TEST_F(InDosBox, AmidGarbageShowsTheSamePicturesAndEndsOnAKey) {
  dosbox::IntroPictures pictures;
  ASSERT_EQ(pictures.Record(dir_ / "reference"), "");
  const child::Ended reference = Capture({"--key-at", "0"});
  DosBoxSetup setup;
  setup.from = GarbageFolder(dir_ / "programs", nullptr);
  auto dosbox = Start(setup, {"GARBAGE.COM"}, {"INTRO.COM"});
  EXPECT_EQ(PlaysThroughTheScroller(*dosbox, pictures, reference), "");
}

// Each step of the start-up's own state planted out of INTRO.COM (the .bss
// clear, CLD, ESP's high half): a freshly started DOSBox still plays it
// through, amid garbage the same test fails it.
class AmidGarbageWithout : public InDosBox,
                           public ::testing::WithParamInterface<size_t> {};

TEST_P(AmidGarbageWithout, AStepOfTheStartUpTheTestFails) {
  const dos_image::Planted fault = dos_image::StartUpSteps().at(GetParam());
  dosbox::IntroPictures pictures;
  ASSERT_EQ(pictures.Record(dir_ / "reference"), "");
  const child::Ended reference = Capture({"--key-at", "0"});
  DosBoxSetup setup;
  setup.from = GarbageFolder(dir_ / "programs", &fault);
  auto fresh = Start(setup, {"INTRO.COM"}, {}, "fresh");
  EXPECT_EQ(PlaysThroughTheScroller(*fresh, pictures, reference), "")
      << "without " << fault.name;
  fresh.reset();
  auto dirty = Start(setup, {"GARBAGE.COM"}, {"INTRO.COM"}, "garbage");
  EXPECT_NE(PlaysThroughTheScroller(*dirty, pictures, reference), "")
      << "without " << fault.name << " the test passes amid garbage";
}

// The steps' names, as the tests' names end.
std::string StepName(const ::testing::TestParamInfo<size_t>& info) {
  static const char* const Names[] = {"TheBssClear", "Cld", "EspsHighHalf"};
  return Names[info.param];
}

INSTANTIATE_TEST_SUITE_P(StartUp, AmidGarbageWithout,
                         ::testing::Range(size_t{0}, size_t{3}), StepName);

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

// INTRO.COM in blocks of DOS memory on either side of the two limits: the
// least DOS loads it in, and the least its start-up runs the intro in. On an
// EGA (machine=ega), so that once past the start-up the intro ends at once
// with the colour VGA refusal. Every amount gets one of the documented
// endings, and only DOS itself refuses below its limit (DOSBox loads a .COM
// whose file fits with 32 paragraphs more, the PSP's among them; LOADFIX -630
// leaves less, and DOSBox's shell then says nothing).
TEST_F(InDosBox, EachAmountOfMemoryGetsADocumentedEnding) {
  const long stackTop = dos_image::Symbol("__stack_top");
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
  for (const std::string setting : {"core=", "cputype=", "cycles="}) {
    const std::vector<std::string> set = Holding(settings, setting);
    ASSERT_EQ(set.size(), 1u) << setting;
    EXPECT_FALSE(Holding(readme, "      " + set[0]).empty())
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

// Unpacked into a folder and played as its user would, with the archive's
// DOSBOX.CFG alone (dosbox -conf DOSBOX.CFG, OpenGL and all, no setting of
// the test's own on top): the intro's pictures in order through the zoom
// into the scroller, so that a machine without a colour VGA or a setting
// that breaks the pictures fails here, and a key then ends it with
// morv-intro-capture's output and exit code.
TEST_F(InDosBox, PlaysFromTheUnpackedArchive) {
  const std::string missing = NotInstalled({"unzip"}, "unzip");
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string unpacked = dir_ / "unpacked";
  ASSERT_TRUE(Unpack(unpacked));
  dosbox::IntroPictures pictures;
  ASSERT_EQ(pictures.Record(dir_ / "reference"), "");
  const child::Ended reference = Capture({"--key-at", "0"});
  ASSERT_EQ(reference.exitCode, 0);

  DosBoxSetup setup;
  setup.conf = unpacked + "/DOSBOX.CFG";
  setup.from = unpacked;
  setup.asShipped = true;
  auto dosbox = Start(setup, {"INTRO.COM"});
  ASSERT_FALSE(dosbox->Window().empty()) << dosbox->Log();
  // The key once the scroller runs, so that it is no keystroke typed ahead.
  std::vector<dosbox::Sighting> seen;
  std::string seenOrder;
  const std::string failed = dosbox::WatchPictures(
      *dosbox, pictures, std::chrono::milliseconds(100),
      std::chrono::seconds(60),
      [](const std::vector<dosbox::Sighting>& sightings) {
        return sightings.back().retrace > ZoomRetraces;
      },
      seen, seenOrder);
  ASSERT_EQ(failed, "");
  ASSERT_FALSE(seen.empty() || seen.back().retrace <= ZoomRetraces)
      << "no picture of the scroller within 60 seconds (at" << seenOrder
      << "); " << dosbox->Log();
  ASSERT_TRUE(dosbox->Key("space", 20)) << dosbox->Log();
  ASSERT_TRUE(dosbox->Wait(std::chrono::seconds(30))) << dosbox->Log();
  EXPECT_EQ(dosbox->ExitCode(0), 0) << dosbox->Log();
  EXPECT_EQ(dosbox->Output(0), reference.out);
}

}  // namespace
