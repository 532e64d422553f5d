#include "tests/platform/dos/dosbox.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "tests/support/formats/frames_file.h"
#include "tests/support/processes/capture_child.h"

namespace dosbox {

const std::string DosDir = DOS_BUILD_DIR;
const std::string ProjectConf =
    std::string(SOURCE_DIR) + "/platform/dos/dosbox.conf";
const std::string Keys = std::string(SOURCE_DIR) + "/platform/dos/capture.map";

bool IsPlanarPicture(const DecodedPng& shot) {
  return shot.ok && shot.width == 320 && shot.height == 200 &&
         shot.colourType == PNG_COLOR_TYPE_PALETTE && shot.depth == 8;
}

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

namespace {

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

}  // namespace

std::string IntroPictures::Record(const std::string& dir) {
  const std::string frames = dir + "/capture";
  if (child::Run(CaptureCommand({"--out", frames, "--max-retraces", "1500"}))
          .exitCode != 3) {
    return "morv-intro-capture did not record 1,500 retraces";
  }
  retraces.clear();
  for (const FrameRow& row : ReadRows(frames + "/frames.tsv")) {
    retraces.push_back({row.pixels, row.dac});
  }
  if (retraces.size() != 1500) return "frames.tsv holds no 1,500 retraces";
  const std::string copies = dir + "/copies";
  if (child::Run(CaptureCommand({"--out", copies, "--png", "0-151",
                                 "--max-retraces", "152"}))
          .exitCode != 3) {
    return "morv-intro-capture did not record retraces 0 to 151";
  }
  const auto Picture = [&copies](int retrace) {
    return ReadPng(copies + "/" + PngName(retrace)).pixels;
  };
  black.assign(320 * 200, 0);
  backdrop = Picture(0);
  lastZoom = Picture(87);
  baked = Picture(ZoomRetraces);
  if (backdrop.empty() || lastZoom.empty() || baked.empty()) {
    return "no pictures of retraces 0, 87 and 151";
  }
  return "";
}

long IntroPictures::Match(const DecodedPng& shot, long from,
                          std::string& note) const {
  const Seen seen = InFrameTerms(shot);
  long retrace = FindRetrace(retraces, seen, from);
  if (retrace < 0 && seen.dac == retraces[0].dac) {
    // A copy into the shown page, seen under way: the backdrop's before
    // retrace 0 ends, the bake's before retrace 151 ends.
    if (from == 0 && IsCopyUnderWay(shot.pixels, black, backdrop)) {
      retrace = 0;
      note = " backdrop-copy";
    } else if (from <= ZoomRetraces &&
               IsCopyUnderWay(shot.pixels, lastZoom, baked)) {
      retrace = ZoomRetraces - 1;
      note = " bake-copy";
    }
  }
  return retrace;
}

DosBox::DosBox(const std::string& dir, const std::string& display,
               const DosBoxSetup& setup,
               const std::vector<std::string>& programs,
               const std::vector<std::string>& others)
    : dir_(dir),
      shots_(dir + (setup.asShipped ? "/capture" : "/shots")),
      display_(display) {
  std::filesystem::create_directories(dir + "/c");
  std::filesystem::create_directories(shots_);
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
  if (setup.asShipped && !setup.stayAtPrompt) batch += "EXIT\r\n";
  std::ofstream(dir + "/c/RUN.BAT", std::ios::binary) << batch;
  child::Command command;
  command.environment = {
      {"DISPLAY", display}, {"HOME", dir}, {"SDL_AUDIODRIVER", "dummy"}};
  command.stdoutPath = dir + "/dosbox.out";
  command.stderrPath = dir + "/dosbox.err";
  command.newSession = true;
  command.workDir = dir;
  if (setup.asShipped) {
    // DOSBox 0.74 takes a relative mapperfile and captures, when no
    // settings name them, from its working folder; the key map's own
    // name is mapper-VERSION.map.
    std::filesystem::copy_file(Keys, dir + "/mapper-" + Version() + ".map");
    command.argv = {"dosbox", "-conf", setup.conf, dir + "/c/RUN.BAT",
                    "-noconsole"};
    dosbox_ = std::make_unique<child::Process>(command);
    return;
  }
  // The shared settings, then the test's own: the key map, a window drawn
  // without OpenGL (which Xvfb only has in software, at a cost of its own
  // to every DOSBox the suite runs at once; the screenshots are DOSBox's
  // picture before any output scales it), the machine, the folder for
  // screenshots (unscaled), and the batch file.
  std::ofstream(dir + "/test.conf")
      << "[sdl]\nmapperfile=" << Keys << "\n"
      << (setup.surface ? "output=surface\n" : "")
      << "[dosbox]\nmachine=" << setup.machine << "\ncaptures=" << dir
      << "/shots\n[render]\nscaler=none\n"
      << setup.settings << "\n[autoexec]\nmount c " << dir
      << "/c\nc:\ncall RUN.BAT\n"
      << (setup.stayAtPrompt ? "" : "exit\n");
  command.argv = {"dosbox",           "-conf",     setup.conf, "-conf",
                  dir + "/test.conf", "-noconsole"};
  dosbox_ = std::make_unique<child::Process>(command);
}

std::string DosBox::Version() {
  child::Command command;
  command.argv = {"dosbox", "--version"};
  const child::Ended ended = child::Run(command);
  const std::string out = ended.out + ended.err;
  const std::string lead = "DOSBox version ";
  const size_t at = out.find(lead);
  if (at == std::string::npos) return "";
  const size_t from = at + lead.size();
  return out.substr(from, out.find_first_of(", \n", from) - from);
}

std::string WatchPictures(
    DosBox& box, const IntroPictures& pictures,
    std::chrono::milliseconds interval, std::chrono::seconds limit,
    const std::function<bool(const std::vector<Sighting>&)>& enough,
    std::vector<Sighting>& seen, std::string& order, int* unmatched) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  long last = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    DecodedPng shot;
    const std::string path = box.TakeScreenshot(shot);
    const auto at = std::chrono::steady_clock::now();
    if (path.empty()) return "no screenshot; " + box.Log();
    if (!IsPlanarPicture(shot)) {
      // DOS's text mode, before the intro's mode set only.
      if (!seen.empty()) {
        return path + ": " + std::to_string(shot.width) + " x " +
               std::to_string(shot.height) + " after the intro's pictures (at" +
               order + ")";
      }
      continue;
    }
    // The cleared page, all black, until the backdrop's copy reaches it: a
    // slow machine shows it for a while before retrace 0's picture.
    if (seen.empty() && std::all_of(shot.pixels.begin(), shot.pixels.end(),
                                    [](uint8_t p) { return p == 0; })) {
      continue;
    }
    if (!InFrameTerms(shot).narrowed) {
      return path + ": a palette that is not a widened 6-bit DAC";
    }
    std::string note;
    const long retrace = pictures.Match(shot, last, note);
    if (retrace < 0 && unmatched != nullptr) {
      ++*unmatched;
      order += " ?";
      continue;
    }
    if (retrace < 0) {
      // Kept for a look, since the caller's folder goes when it ends.
      const std::string kept =
          std::filesystem::temp_directory_path() /
          ("intro-dosbox-unmatched-" + std::to_string(getpid()) + ".png");
      std::filesystem::copy_file(
          path, kept, std::filesystem::copy_options::overwrite_existing);
      return kept + " is no picture of morv-intro-capture at retrace " +
             std::to_string(last) + " or later (after" + order + ")";
    }
    order += note + " " + std::to_string(retrace);
    last = retrace;
    seen.push_back({retrace, at});
    if (enough(seen)) return "";
    std::this_thread::sleep_until(at + interval);
  }
  return "";
}

}  // namespace dosbox
