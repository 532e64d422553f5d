// morv-intro-capture's y4m stream at a rate of its own (--y4m-fps), at 4:3
// (--aspect), its colours, and the video recipe of the README through
// ffmpeg. The pictures are compared with frames.tsv, the PNGs and the
// stream of every retrace of the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

// A y4m file read back: its header line (without the line end), and each
// frame's planes (after "FRAME\n") as a CRC, or as bytes when asked.
struct Y4mFile {
  bool ok = false;
  std::string header;
  std::vector<std::string> crcs;
  std::vector<std::vector<uint8_t>> frames;
};

Y4mFile ReadY4m(const std::string& path, size_t frameBytes, bool keep) {
  Y4mFile y4m;
  std::ifstream in(path, std::ios::binary);
  if (!std::getline(in, y4m.header)) return y4m;
  std::vector<uint8_t> frame(frameBytes);
  std::string marker(6, '\0');
  while (in.read(marker.data(), 6)) {
    if (marker != "FRAME\n") return y4m;
    if (!in.read(reinterpret_cast<char*>(frame.data()),
                 static_cast<std::streamsize>(frameBytes)))
      return y4m;
    y4m.crcs.push_back(CrcHex(frame));
    if (keep) y4m.frames.push_back(frame);
  }
  y4m.ok = in.eof() && in.gcount() == 0;
  return y4m;
}

constexpr size_t PlanesBytes(size_t w, size_t h) {
  return w * h * 3 / 2;
}

// The frames of a stream at `fps` over a run of `retraces` retraces: the
// moments k / fps s before the retrace after the last would begin.
uint64_t FramesAt(uint64_t fps, uint64_t retraces) {
  return (retraces * FrameDots * fps + DotClockHz - 1) / DotClockHz;
}

// The retrace whose picture a display refreshing at `fps` shows at its
// refresh `k`: the newest one sampled (ended) at or before k / fps s, or
// retrace 0's before any is. In dot clocks times fps.
uint64_t NewestComplete(uint64_t k, uint64_t fps) {
  const uint64_t moment = k * DotClockHz;
  if (moment < RetraceDots * fps) return 0;
  return (moment - RetraceDots * fps) / (FrameDots * fps);
}

// The rates: a frame for every retrace and a half (24), about a retrace in
// each (60), just faster than the retraces (71) so that some show twice,
// twice as fast (144), and 53 and 475, whose refreshes 304 and 488 fall
// exactly on the end of retraces 402 and 72. Fast rates over a shorter run
// (--max-retraces) keep the files small. Every one checks each frame, the
// number of frames and the header.
TEST(Y4m, EachFrameAtARateIsTheNewestPictureCompleteAtItsMoment) {
  ScratchDir dir;
  const child::Ended every = Capture(
      {"--out", dir.path(), "--key-at", "900", "--y4m", dir / "every.y4m"});
  ASSERT_EQ(every.exitCode, 0) << every.err;
  const std::vector<FrameRow> rows = ReadRows(dir / "frames.tsv");
  ASSERT_EQ(rows.size(), 950u);
  const Y4mFile all = ReadY4m(dir / "every.y4m", PlanesBytes(320, 200), false);
  ASSERT_TRUE(all.ok);
  ASSERT_EQ(all.crcs.size(), rows.size());
  // Pictures alike in frames.tsv are alike in the stream, and others not.
  for (size_t r = 1; r < rows.size(); ++r) {
    const bool same =
        rows[r].pixels == rows[r - 1].pixels && rows[r].dac == rows[r - 1].dac;
    ASSERT_EQ(same, all.crcs[r] == all.crcs[r - 1]) << "retrace " << r;
  }
  const auto sameRetraces = [&rows](uint64_t a, uint64_t b) {
    return rows[a].pixels == rows[b].pixels && rows[a].dac == rows[b].dac;
  };

  struct Case {
    uint64_t fps;
    uint64_t retraces;  // the run's, with --max-retraces when below 950
  };
  const std::vector<Case> cases = {
      {24, 950}, {60, 950}, {71, 950}, {144, 400}, {53, 420}, {475, 80},
  };
  // Moments that tell the rule from a near miss, with different pictures:
  // one within a retrace (the retrace begun but not sampled yet), and one
  // exactly at a retrace's end.
  int withinRetrace = 0, atRetraceEnd = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("--y4m-fps " + std::to_string(c.fps));
    std::vector<std::string> args = {"--key-at",  "900",
                                     "--y4m",     dir / "rate.y4m",
                                     "--y4m-fps", std::to_string(c.fps)};
    if (c.retraces < rows.size())
      args.insert(args.end(), {"--max-retraces", std::to_string(c.retraces)});
    const child::Ended done = Capture(args);
    ASSERT_EQ(done.exitCode, c.retraces < rows.size() ? 3 : 0) << done.err;
    const Y4mFile rate =
        ReadY4m(dir / "rate.y4m", PlanesBytes(320, 200), false);
    ASSERT_TRUE(rate.ok);
    EXPECT_EQ(rate.header, "YUV4MPEG2 W320 H200 F" + std::to_string(c.fps) +
                               ":1 Ip A5:6 C420jpeg");
    ASSERT_EQ(rate.crcs.size(), FramesAt(c.fps, c.retraces));
    for (uint64_t k = 0; k < rate.crcs.size(); ++k) {
      const uint64_t shown = NewestComplete(k, c.fps);
      ASSERT_LT(shown, c.retraces);
      EXPECT_EQ(rate.crcs[k], all.crcs[shown])
          << "frame " << k << " should show retrace " << shown;
      const uint64_t moment = k * DotClockHz;
      const uint64_t begun = moment / (FrameDots * c.fps);
      if (begun != shown && !sameRetraces(begun, shown)) ++withinRetrace;
      if (shown > 0 && moment == (shown * FrameDots + RetraceDots) * c.fps &&
          !sameRetraces(shown, shown - 1))
        ++atRetraceEnd;
    }
  }
  EXPECT_GT(withinRetrace, 0);
  EXPECT_GT(atRetraceEnd, 0);
}

// --aspect: square pixels at 4:3, 320 x 240 times --scale, the rows
// repeated nearest (image row y shows picture row (y + 1/2) x 200 / 240 /
// scale), each picture row 6 x scale / 5 times rounded down or up; the luma is
// the plain stream's, row by row, column by column.
TEST(Y4m, FourByThreeWithSquarePixels) {
  ScratchDir dir;
  const child::Ended plain = Capture(
      {"--max-retraces", "41", "--y4m", dir / "plain.y4m", "--y4m-fps", "35"});
  ASSERT_EQ(plain.exitCode, 3) << plain.err;
  const Y4mFile base = ReadY4m(dir / "plain.y4m", PlanesBytes(320, 200), true);
  ASSERT_TRUE(base.ok);
  for (size_t scale : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE("--scale " + std::to_string(scale));
    const size_t w = 320 * scale, h = 240 * scale;
    const child::Ended done =
        Capture({"--max-retraces", "41", "--y4m", dir / "a.y4m", "--y4m-fps",
                 "35", "--aspect", "--scale", std::to_string(scale)});
    ASSERT_EQ(done.exitCode, 3) << done.err;
    const Y4mFile wide = ReadY4m(dir / "a.y4m", PlanesBytes(w, h), true);
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.header, "YUV4MPEG2 W" + std::to_string(w) + " H" +
                               std::to_string(h) + " F35:1 Ip A1:1 C420jpeg");
    ASSERT_EQ(wide.frames.size(), base.frames.size());
    std::vector<size_t> copies(200, 0);
    for (size_t y = 0; y < h; ++y) ++copies[(2 * y + 1) * 200 / (2 * h)];
    for (int r = 0; r < 200; ++r)
      ASSERT_TRUE(copies[r] == 6 * scale / 5 ||
                  copies[r] == (6 * scale + 4) / 5)
          << r;
    for (size_t f = 0; f < wide.frames.size(); ++f) {
      bool same = true;
      for (size_t y = 0; y < h && same; ++y) {
        const size_t source = (2 * y + 1) * 200 / (2 * h);
        for (size_t x = 0; x < w && same; ++x)
          same = wide.frames[f][w * y + x] ==
                 base.frames[f][320 * source + x / scale];
      }
      EXPECT_TRUE(same) << "frame " << f;
    }
  }
}

// BT.601 in studio range, worked from the 8-bit colour: Y from 16 to 235,
// Cb and Cr from 16 to 240 about 128, each rounded to the nearest.
struct Ycc {
  int y, cb, cr;
};
Ycc Studio(int r, int g, int b) {
  const auto round = [](double v) { return static_cast<int>(std::lround(v)); };
  return {round(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
          round(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
          round(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

// Each frame of the plain stream against the PNG of its retrace: the luma
// of every pixel, and each chroma sample the mean of its 2 x 2 block
// rounded to the nearest (a remainder of 2 or 3 quarters goes up). The
// retraces take in the logo, the scroller's text and the fade; many of
// their blocks have a mean that rounding down would get wrong.
TEST(Y4m, ColoursInStudioRangeAndChromaRoundedToTheNearest) {
  const std::vector<std::pair<int, int>> ranges = {{470, 479}, {925, 934}};
  for (const auto& [first, last] : ranges) {
    const std::string range =
        std::to_string(first) + "-" + std::to_string(last);
    SCOPED_TRACE(range);
    ScratchDir run;
    const child::Ended ran =
        Capture({"--out", run.path(), "--key-at", "900", "--png", range,
                 "--y4m", run / "run.y4m"});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const Y4mFile y4m = ReadY4m(run / "run.y4m", PlanesBytes(320, 200), true);
    ASSERT_TRUE(y4m.ok);
    ASSERT_GT(y4m.frames.size(), size_t(last));
    int upward = 0;
    for (int k = first; k <= last; ++k) {
      const DecodedPng png = ReadPng(run / PngName(k));
      ASSERT_TRUE(png.ok);
      ASSERT_EQ(png.pixels.size(), 64000u);
      std::vector<Ycc> ycc(64000);
      for (size_t p = 0; p < ycc.size(); ++p) {
        const uint8_t* c = &png.palette[3 * png.pixels[p]];
        ycc[p] = Studio(c[0], c[1], c[2]);
      }
      const std::vector<uint8_t>& frame = y4m.frames[k];
      int wrong = 0;
      for (size_t p = 0; p < 64000; ++p) wrong += frame[p] != ycc[p].y;
      for (int cy = 0; cy < 100; ++cy) {
        for (int cx = 0; cx < 160; ++cx) {
          int sumB = 0, sumR = 0;
          for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
              const Ycc& c = ycc[320 * (2 * cy + dy) + 2 * cx + dx];
              sumB += c.cb;
              sumR += c.cr;
            }
          }
          upward += (sumB % 4 >= 2) + (sumR % 4 >= 2);
          const int cb = static_cast<int>(std::floor(sumB / 4.0 + 0.5));
          const int cr = static_cast<int>(std::floor(sumR / 4.0 + 0.5));
          wrong += frame[64000 + 160 * cy + cx] != cb;
          wrong += frame[80000 + 160 * cy + cx] != cr;
        }
      }
      EXPECT_EQ(wrong, 0) << "retrace " << k;
    }
    EXPECT_GT(upward, 100);
  }
}

// The README's video: 1280 x 960 at 60 frames a second with square pixels,
// through ffmpeg's H.264, tagged BT.601 in studio range as the stream's
// pictures are, and as many frames as 60 a second make of the run: its
// retraces (frames.tsv of the same options) times 359,200 / 25,175,000 s,
// times 60, rounded up. The key at 30 s is retrace 2,103. The recipe run is
// the README's line, and --help shows the same one.
TEST(Y4m, TheReadmeVideoRecipe) {
  ASSERT_TRUE(HaveFfmpeg()) << FfmpegMissing;
  std::string recipe;
  {
    std::istringstream lines(ReadFile(std::string(SOURCE_DIR) + "/README.md"));
    std::string line;
    while (std::getline(lines, line)) {
      if (line.starts_with("build/morv-intro-capture ") &&
          line.find("| ffmpeg ") != std::string::npos)
        recipe = line;
    }
  }
  ASSERT_NE(recipe, "") << "no video recipe in the README";
  // --help's recipe: its line that starts the pipe and the one after it.
  const child::Ended help = Capture({"--help"});
  const size_t start = help.out.find("\n  morv-intro-capture --key-at 30s ");
  ASSERT_NE(start, std::string::npos) << help.out;
  const size_t pipe = help.out.find("|\n", start);
  const size_t end = help.out.find('\n', pipe + 2);
  ASSERT_NE(end, std::string::npos) << help.out;
  std::string encoder = help.out.substr(pipe + 2, end - pipe - 2);
  encoder.erase(0, encoder.find_first_not_of(' '));
  EXPECT_EQ("build/" + help.out.substr(start + 3, pipe + 1 - start - 3) + " " +
                encoder,
            recipe);

  ScratchDir dir;
  const child::Ended plain =
      RunIn(dir, {"--key-at", "30s", "--out", dir / "run"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<FrameRow> rows = ReadRows(dir / "run/frames.tsv");
  ASSERT_GT(rows.size(), 2103u);
  ASSERT_LT(rows.size(), 2103u + 100);

  std::filesystem::create_directory(dir / "build");
  std::filesystem::create_symlink(CAPTURE_PATH,
                                  dir / "build/morv-intro-capture");
  child::Command made;
  made.argv = {"bash", "-c", "set -o pipefail; " + recipe};
  made.workDir = dir.path();
  made.limit = std::chrono::seconds(280);
  const child::Ended encoded = child::Run(made);
  ASSERT_TRUE(encoded.Succeeded()) << encoded.err;

  const child::Ended probed =
      ProbeVideo(dir / "intro.mp4",
                 std::string("codec_name,width,height,sample_aspect_ratio,"
                             "r_frame_rate,nb_read_frames,") +
                     ColourTagEntries,
                 "default=noprint_wrappers=1");
  ASSERT_TRUE(probed.Succeeded()) << probed.err;
  const uint64_t frames = FramesAt(60, rows.size());
  // ffprobe prints the entries in its own order.
  EXPECT_EQ(probed.out,
            "codec_name=h264\nwidth=1280\nheight=960\n"
            "sample_aspect_ratio=1:1\n" +
                std::string(Bt601StudioTags) +
                "r_frame_rate=60/1\nnb_read_frames=" + std::to_string(frames) +
                "\n");
}

}  // namespace
