// morv-intro-capture's recordings: PNGs, the animated GIF, the YUV4MPEG2 stream
// and the progress line, run as a child process and read back with libpng,
// giflib and ffmpeg. Every picture is compared with frames.tsv of the same
// run: the CRC-32 of its colour indexes and of the DAC that colours them.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/formats/frames_file.h"
#include "tests/support/formats/gif_file.h"
#include "tests/support/formats/png_file.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/child_process.h"
#include "tests/support/processes/files.h"

namespace {

namespace fs = std::filesystem;

// The 8-bit value that a 6-bit DAC component shows, v * 255 / 63 rounded.
int Widened(int v) {
  return static_cast<int>(std::lround(v * 255.0 / 63.0));
}

// The 6-bit component that shows as `c`, or -1 when none does.
int Narrowed(int c) {
  for (int v = 0; v < 64; ++v)
    if (Widened(v) == c) return v;
  return -1;
}

// The CRC of the DAC that an 8-bit colour table stands for, or "" when an
// entry is no widened DAC value.
std::string DacCrcOfTable(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> dac(rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) {
    const int v = Narrowed(rgb[i]);
    if (v < 0) return "";
    dac[i] = static_cast<uint8_t>(v);
  }
  return CrcHex(dac.data(), dac.size());
}

// The picture under an enlarged image: the index at the centre of each
// block, after checking that every block of `bw` x `bh` pixels is uniform.
std::vector<uint8_t> Shrink(const std::vector<uint8_t>& image, int bw, int bh) {
  std::vector<uint8_t> picture(64000);
  const int width = 320 * bw;
  for (int y = 0; y < 200 * bh; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v = image[size_t(y) * width + x];
      uint8_t& p = picture[(y / bh) * 320 + x / bw];
      if (x % bw == 0 && y % bh == 0) {
        p = v;
      } else if (v != p) {
        ADD_FAILURE() << "block at " << x / bw << "," << y / bh
                      << " not uniform";
        return picture;
      }
    }
  }
  return picture;
}

// ------------------------------------------------------------------- PNG

// Every retrace of the range as an 8-bit palette PNG of 320 x 200 whose
// indexes are the picture's and whose palette is the DAC widened; the
// range crosses the end of the zoom, the scroller and the whole fade. The
// directory holds nothing else.
TEST(Png, EachRetraceOfTheRangeDecodesToItsPictureAndDac) {
  ScratchDir dir;
  const child::Ended done =
      Capture({"--out", dir / "run", "--key-at", "200", "--png", "145-260"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const std::vector<FrameRow> rows = ReadRows(dir / "run/frames.tsv");
  ASSERT_GT(rows.size(), 200u);
  ASSERT_LT(rows.size(), 261u);  // the run ends before retrace 260
  const uint64_t last = rows.size() - 1;
  EXPECT_EQ(done.err,
            "morv-intro-capture: --png: the run ended before retrace "
            "260; " +
                std::to_string(last - 144) + " pictures written\n");

  std::set<std::string> names = {"frames.tsv"};
  std::set<std::string> dacs;
  for (uint64_t k = 145; k <= last; ++k) {
    names.insert(PngName(k));
    const DecodedPng png = ReadPng(dir / ("run/" + PngName(k)));
    ASSERT_TRUE(png.ok) << PngName(k);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 768u);
    // 6 pixels across for every 5 down: a pixel 5 wide and 6 high.
    EXPECT_TRUE(png.hasPhys);
    EXPECT_EQ(png.physX, 6u);
    EXPECT_EQ(png.physY, 5u);
    EXPECT_EQ(png.physUnit, PNG_RESOLUTION_UNKNOWN);
    EXPECT_EQ(CrcHex(png.pixels.data(), png.pixels.size()), rows[k].pixels)
        << "retrace " << k;
    EXPECT_EQ(DacCrcOfTable(png.palette), rows[k].dac) << "retrace " << k;
    dacs.insert(rows[k].dac);
  }
  EXPECT_GT(dacs.size(), 40u);  // the fade's passes are among them

  EXPECT_EQ(Names(dir / "run"), names);
}

// A few widened components worked by hand: 63 * 255 / 63 = 255,
// 1 * 255 / 63 = 4.05, 32 * 255 / 63 = 129.52, 47 * 255 / 63 = 190.24.
TEST(Png, WideningRoundsToTheNearest) {
  EXPECT_EQ(Widened(0), 0);
  EXPECT_EQ(Widened(1), 4);
  EXPECT_EQ(Widened(32), 130);
  EXPECT_EQ(Widened(47), 190);
  EXPECT_EQ(Widened(63), 255);
}

// --scale 2 makes each pixel 2 x 2 with the same pixel aspect; --aspect
// makes each 5 x 6 at 1,600 x 1,200, square pixels; both still give the
// retrace's picture and DAC.
TEST(Png, ScaledAndFourByThree) {
  struct Case {
    std::vector<std::string> options;
    int bw, bh;
    png_uint_32 physX, physY;
  };
  const std::vector<Case> cases = {
      {{"--scale", "2"}, 2, 2, 6, 5},
      {{"--aspect"}, 5, 6, 1, 1},
      {{"--aspect", "--scale=2"}, 10, 12, 1, 1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> args = {"--out", dir.path(),       "--png",
                                     "160",   "--max-retraces", "161"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const child::Ended done = Capture(args);
    ASSERT_EQ(done.exitCode, 3) << done.err;
    const std::vector<FrameRow> rows = ReadRows(dir / "frames.tsv");
    ASSERT_EQ(rows.size(), 161u);
    const DecodedPng png = ReadPng(dir / PngName(160));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 320u * c.bw) << c.options[0];
    ASSERT_EQ(png.height, 200u * c.bh);
    EXPECT_EQ(png.physX, c.physX);
    EXPECT_EQ(png.physY, c.physY);
    const std::vector<uint8_t> picture = Shrink(png.pixels, c.bw, c.bh);
    EXPECT_EQ(CrcHex(picture.data(), picture.size()), rows[160].pixels);
    EXPECT_EQ(DacCrcOfTable(png.palette), rows[160].dac);
  }
}

// ------------------------------------------------------------------- GIF

// Checks a played GIF of retraces `from` to `to` at `fps` against the run's
// frames.tsv. The clock: kept picture j is the picture due j / fps seconds
// after retrace `from` starts (the last retrace started by then, a retrace
// every 359,200 / 25,175,000 s), and the GIF shows it less than 1 cs after
// that time, so GIF frame i (starting at S_i cs, the sum of the delays
// before it) holds exactly the kept pictures with 100 j / fps in
// (S_i - 1, S_i + delay_i - 1].
// `picture` brings a canvas of indexes back to the 320 x 200 picture.
using PictureOf =
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;

void CheckGif(const PlayedGif& gif, const std::vector<FrameRow>& rows,
              uint64_t from, uint64_t to, uint64_t fps,
              const PictureOf& pictureOf) {
  ASSERT_TRUE(gif.ok);
  EXPECT_TRUE(gif.loops);
  ASSERT_GT(rows.size(), to);
  // Kept pictures: j / fps before the end of retrace `to`.
  uint64_t kept = 0;
  while (kept * DotClockHz < (to - from + 1) * FrameDots * fps) ++kept;

  int64_t start = 0;  // S_i, in cs
  int64_t j = 0;
  const int64_t rate = static_cast<int64_t>(fps);
  const std::vector<uint8_t>* previousTable = nullptr;
  std::string previousRetrace;
  for (size_t i = 0; i < gif.frames.size(); ++i) {
    const PlayedFrame& frame = gif.frames[i];
    SCOPED_TRACE("GIF frame " + std::to_string(i));
    EXPECT_GE(frame.delay, 2);
    EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
    // The kept pictures this frame holds; none may be left out.
    const int64_t end = start + frame.delay;
    uint64_t held = 0;
    std::string retraceCrcs;
    // S_i - 1 < 100 j / fps <= S_i + delay_i - 1
    while (j < int64_t(kept) && 100 * j + rate > start * rate &&
           100 * j <= (end - 1) * rate) {
      const uint64_t k = from + (uint64_t(j) * DotClockHz) / (fps * FrameDots);
      const std::vector<uint8_t> picture = pictureOf(frame.indexes);
      EXPECT_EQ(CrcHex(picture.data(), picture.size()), rows[k].pixels)
          << "kept picture " << j << ", retrace " << k;
      EXPECT_EQ(DacCrcOfTable(frame.table), rows[k].dac)
          << "kept picture " << j << ", retrace " << k;
      retraceCrcs = rows[k].pixels + rows[k].dac;
      ++held;
      ++j;
    }
    ASSERT_GT(held, 0u) << "a frame with no picture due in its time";
    // The RGB canvas shows the indexes through the table in force.
    bool colours = true;
    for (size_t p = 0; p < frame.indexes.size() && colours; ++p)
      colours = std::memcmp(&frame.rgb[3 * p],
                            &frame.table[3 * frame.indexes[p]], 3) == 0;
    EXPECT_TRUE(colours)
        << "a pixel outside the rectangle shows a stale colour";
    // Identical pictures merge: neighbours differ.
    EXPECT_NE(retraceCrcs, previousRetrace);
    previousRetrace = retraceCrcs;
    // The rectangle is the one around what changed, no larger.
    if (i == 0) {
      EXPECT_EQ(frame.left, 0);
      EXPECT_EQ(frame.top, 0);
      EXPECT_EQ(frame.width, gif.width);
      EXPECT_EQ(frame.height, gif.height);
      EXPECT_FALSE(frame.localTable);
    } else {
      EXPECT_EQ(frame.left, frame.changedLeft);
      EXPECT_EQ(frame.top, frame.changedTop);
      EXPECT_EQ(frame.left + frame.width - 1, frame.changedRight);
      EXPECT_EQ(frame.top + frame.height - 1, frame.changedBottom);
      // A new DAC comes with a table of its own.
      if (frame.table != *previousTable) {
        EXPECT_TRUE(frame.localTable);
      }
      if (frame.table == gif.frames[0].table) {
        EXPECT_FALSE(frame.localTable);
      }
    }
    previousTable = &frame.table;
    start = end;
  }
  EXPECT_EQ(uint64_t(j), kept) << "kept pictures left out at the end";
  // The GIF lasts as long as its kept pictures, to within 1 cs.
  EXPECT_LT(start * rate, 100 * int64_t(kept) + rate);
  EXPECT_GE(start * rate, 100 * int64_t(kept));
}

struct GifCase {
  std::vector<std::string> options;
  uint64_t from;
  int64_t to;  // -1: the end of the run
  uint64_t fps;
};

// Whole runs and ranges at several rates: every kept picture is there at
// its time, colours and all, the zoom, the scroller and the fade included.
TEST(Gif, EachFrameShowsTheRetraceDueAtItsTime) {
  const std::vector<GifCase> cases = {
      {{}, 0, -1, 35},
      {{"--from", "140", "--to", "240", "--gif-fps", "50"}, 140, 240, 50},
      {{"--from=3", "--gif-fps=7"}, 3, -1, 7},
      {{"--to", "20", "--gif-fps", "1"}, 0, 20, 1},
  };
  for (const GifCase& c : cases) {
    ScratchDir dir;
    std::vector<std::string> args = {"--out", dir.path(), "--key-at",
                                     "200",   "--gif",    dir / "run.gif"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const child::Ended done = Capture(args);
    ASSERT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(done.err, "");
    const std::vector<FrameRow> rows = ReadRows(dir / "frames.tsv");
    ASSERT_GT(rows.size(), 240u);
    const uint64_t to = c.to < 0 ? rows.size() - 1 : uint64_t(c.to);
    const PlayedGif gif = PlayGif(dir / "run.gif");
    ASSERT_EQ(gif.width, 320);
    ASSERT_EQ(gif.height, 200);
    CheckGif(gif, rows, c.from, to, c.fps,
             [](const std::vector<uint8_t>& canvas) { return canvas; });
  }
}

// A kept picture due exactly when a retrace starts shows that retrace. At
// 25 pictures a second the first such moment after the range's start is
// kept picture 1,796 = 5,035 retraces later (1,796 / 25 s = 5,035 x
// 359,200 / 25,175,000 s = 71.84 s), in the scroller, whose picture moves
// there from one retrace to the next.
TEST(Gif, APictureDueAsARetraceStartsShowsThatRetrace) {
  ScratchDir dir;
  const uint64_t from = 100, boundary = from + 5035;
  const child::Ended done =
      Capture({"--out", dir.path(), "--key-at", "5300", "--gif",
               dir / "long.gif", "--gif-fps", "25", "--from", "100", "--to",
               std::to_string(boundary + 2)});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const std::vector<FrameRow> rows = ReadRows(dir / "frames.tsv");
  ASSERT_GT(rows.size(), boundary + 2);
  ASSERT_NE(rows[boundary].pixels, rows[boundary - 1].pixels);
  const PlayedGif gif = PlayGif(dir / "long.gif");
  CheckGif(gif, rows, from, boundary + 2, 25,
           [](const std::vector<uint8_t>& canvas) { return canvas; });
}

// At 35 pictures a second the delays go 3, 3, 3, 3, 3, 3, 2 (20 cs for 7
// pictures), where no two neighbours merge: 100 j / 35 rounded up.
TEST(Gif, DelaysAtThirtyFivePicturesASecond) {
  ScratchDir dir;
  // Retraces 2 to 150 are zoom frames, each different: no merging there.
  const child::Ended done = Capture({"--gif", dir / "zoom.gif", "--from", "2",
                                     "--to", "150", "--max-retraces", "151"});
  ASSERT_EQ(done.exitCode, 3) << done.err;
  const PlayedGif gif = PlayGif(dir / "zoom.gif");
  ASSERT_TRUE(gif.ok);
  ASSERT_GE(gif.frames.size(), 70u);
  for (size_t i = 0; i < gif.frames.size(); ++i)
    EXPECT_EQ(gif.frames[i].delay, i % 7 == 6 ? 2 : 3) << "frame " << i;
}

// A picture that stays the same merges into one frame up to the longest
// delay a GIF can carry, 65,535 cs: at 20 pictures a second (5 cs each)
// exactly 13,107 of them. A run without fonts is black throughout, and
// its key at retrace 47,000 (670 s) keeps it black for longer than that.
TEST(Gif, AStillPictureMergesUpToTheLongestDelay) {
  ScratchDir dir;
  const child::Ended done =
      Capture({"--heap", "12160", "--key-at", "47000", "--gif",
               dir / "still.gif", "--gif-fps", "20"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const PlayedGif gif = PlayGif(dir / "still.gif");
  ASSERT_TRUE(gif.ok);
  ASSERT_GE(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].delay, 65535);
  for (const PlayedFrame& frame : gif.frames) EXPECT_EQ(frame.delay % 5, 0);
}

// --aspect: 640 x 480, each pixel twice across, rows repeated nearest
// (row y shows picture row (y + 1/2) * 200 / 480), so 12 rows for 5.
TEST(Gif, FourByThree) {
  ScratchDir dir;
  const child::Ended done =
      Capture({"--out", dir.path(), "--gif", dir / "a.gif", "--aspect", "--to",
               "40", "--max-retraces", "41"});
  ASSERT_EQ(done.exitCode, 3) << done.err;
  const std::vector<FrameRow> rows = ReadRows(dir / "frames.tsv");
  const PlayedGif gif = PlayGif(dir / "a.gif");
  ASSERT_TRUE(gif.ok);
  ASSERT_EQ(gif.width, 640);
  ASSERT_EQ(gif.height, 480);
  // Image rows with the same picture row are copies of each other; each
  // picture row appears 2 or 3 times, in order.
  std::vector<int> copies(200, 0);
  for (int y = 0; y < 480; ++y) {
    const int source = static_cast<int>((y + 0.5) * 200 / 480);
    ++copies[source];
    if (y > 0 && source == static_cast<int>((y - 0.5) * 200 / 480)) {
      for (const PlayedFrame& frame : gif.frames)
        ASSERT_EQ(std::memcmp(&frame.indexes[640 * y],
                              &frame.indexes[640 * (y - 1)], 640),
                  0)
            << "row " << y;
    }
  }
  for (int r = 0; r < 200; ++r) EXPECT_TRUE(copies[r] == 2 || copies[r] == 3);
  CheckGif(gif, rows, 0, 40, 35, [](const std::vector<uint8_t>& canvas) {
    std::vector<uint8_t> picture(64000);
    for (int y = 0; y < 480; ++y) {
      const int source = static_cast<int>((y + 0.5) * 200 / 480);
      for (int x = 0; x < 640; x += 2) {
        EXPECT_EQ(canvas[640 * y + x], canvas[640 * y + x + 1]);
        picture[320 * source + x / 2] = canvas[640 * y + x];
      }
    }
    return picture;
  });
}

// ------------------------------------------------------------------ y4m

// The frames ffprobe counts in a video file, or -1.
long CountFrames(const std::string& path) {
  const child::Ended probe = ProbeVideo(path, "nb_read_frames", "csv=p=0");
  long frames = -1;
  if (!probe.Succeeded() || std::sscanf(probe.out.c_str(), "%ld", &frames) != 1)
    return -1;
  return frames;
}

// A stream to a file: the header, one frame for every line of frames.tsv,
// each "FRAME" and the three planes; the last frame of the fade is black
// (Y 16, Cb and Cr 128 in studio range). ffmpeg reads it to the end.
TEST(Y4m, HeaderOneFrameEachRetraceAndFfmpegReadsIt) {
  ASSERT_TRUE(HaveFfmpeg()) << FfmpegMissing;
  ScratchDir dir;
  const child::Ended done = Capture(
      {"--out", dir.path(), "--key-at", "200", "--y4m", dir / "run.y4m"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  const std::vector<FrameRow> rows = ReadRows(dir / "frames.tsv");
  const std::string stream = ReadFile(dir / "run.y4m");
  const size_t header = Y4mHeader.size();
  ASSERT_EQ(stream.substr(0, header), Y4mHeader);
  ASSERT_EQ(stream.size(), header + rows.size() * Y4mFrameBytes);
  for (size_t f = 0; f < rows.size(); ++f)
    ASSERT_EQ(stream.compare(header + f * Y4mFrameBytes, 6, "FRAME\n"), 0)
        << "frame " << f;
  const size_t black = header + (rows.size() - 1) * Y4mFrameBytes + 6;
  EXPECT_EQ(stream.substr(black, 64000), std::string(64000, char(16)));
  EXPECT_EQ(stream.substr(black + 64000, 32000), std::string(32000, char(128)));
  EXPECT_EQ(CountFrames(dir / "run.y4m"), long(rows.size()));
}

// --y4m -: the same stream on standard output, the intro's own text on
// standard error instead; piped into ffmpeg it makes a video with a frame
// for each retrace.
TEST(Y4m, StandardOutputIntoFfmpeg) {
  ASSERT_TRUE(HaveFfmpeg()) << FfmpegMissing;
  ScratchDir dir;
  const child::Ended plain = Capture({"--key-at", "150"});
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_GT(plain.out.size(), 100u);
  const child::Ended file =
      Capture({"--key-at", "150", "--y4m", dir / "file.y4m"});
  const child::Ended piped =
      Capture({"--key-at", "150", "--y4m", "-"}, "", dir / "out.y4m");
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, plain.out);
  EXPECT_EQ(ReadFile(dir / "out.y4m"), ReadFile(dir / "file.y4m"));

  const child::Ended stream =
      Capture({"--key-at", "150", "--out", dir.path(), "--y4m", "-"});
  ASSERT_EQ(stream.exitCode, 0);
  child::Command ffmpeg;
  ffmpeg.argv = {"ffmpeg", "-v", "error", "-i", "-", dir / "intro.mp4"};
  ffmpeg.input = stream.out;
  const child::Ended encoded = child::Run(ffmpeg);
  ASSERT_TRUE(encoded.Succeeded()) << encoded.err;
  EXPECT_EQ(CountFrames(dir / "intro.mp4"),
            long(ReadRows(dir / "frames.tsv").size()));
}

// --gif - is standard output, as --y4m - is: the same bytes as the file,
// and the intro's own text on standard error instead.
TEST(Gif, StandardOutput) {
  ScratchDir dir;
  const child::Ended plain = Capture({"--key-at", "150"});
  const child::Ended file =
      Capture({"--key-at", "150", "--gif", dir / "file.gif", "--to", "60"});
  const child::Ended piped = Capture(
      {"--key-at", "150", "--gif", "-", "--to", "60"}, "", dir / "out.gif");
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, plain.out);
  EXPECT_EQ(file.out, plain.out);
  const std::string bytes = ReadFile(dir / "out.gif");
  EXPECT_TRUE(bytes.starts_with("GIF89a")) << bytes.size();
  EXPECT_EQ(bytes, ReadFile(dir / "file.gif"));
}

// A reader that goes away ends the run with exit code 74 and a message, at
// once rather than after the run.
TEST(Y4m, AReaderThatLeavesEndsTheRun) {
  ScratchDir dir;
  // bash, for the exit code of the pipeline's first command.
  child::Command pipeline;
  pipeline.argv = {"bash", "-c",
                   "\"$0\" --max-retraces 100000 --y4m - 2>\"$1\" | "
                   "head -c 1000 >/dev/null; exit ${PIPESTATUS[0]}",
                   CAPTURE_PATH, dir / "err"};
  const child::Ended done = child::Run(pipeline);
  EXPECT_FALSE(done.timedOut);
  EXPECT_EQ(done.exitCode, 74);
  const std::string err = ReadFile(dir / "err");
  EXPECT_TRUE(
      err.starts_with("morv-intro-capture: --y4m: writing standard output "
                      "failed"))
      << err;
}

// --------------------------------------------------------------- options

// A recording may go into the folder that --out makes, or one above it
// that it makes on the way.
TEST(RecordingOptions, IntoTheFoldersThatOutMakes) {
  ScratchDir dir;
  const child::Ended done =
      Capture({"--out", dir / "new/deeper", "--gif", dir / "new/x.gif", "--y4m",
               dir / "new/deeper/v.y4m", "--key-at", "160"});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err, "");
  EXPECT_TRUE(fs::is_regular_file(dir / "new/x.gif"));
  EXPECT_TRUE(fs::is_regular_file(dir / "new/deeper/v.y4m"));
  EXPECT_EQ(ReadRows(dir / "new/deeper/frames.tsv").size() * Y4mFrameBytes +
                Y4mHeader.size(),
            ReadFile(dir / "new/deeper/v.y4m").size());
}

TEST(RecordingOptions, HelpNamesThemAndWhereTheTextGoes) {
  const child::Ended help = Capture({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--png", "--gif", "--from", "--to", "--gif-fps",
                             "--y4m", "--scale", "--aspect", "standard error"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// --------------------------------------------------------------- progress

// Runs morv-intro-capture with its standard error on a terminal (a pseudo
// terminal) and returns what the terminal got.
std::string RunOnTerminal(const std::vector<std::string>& args) {
  child::Command command = CaptureCommand(args);
  command.stdoutPath = "/dev/null";
  command.stderrOnTerminal = true;
  return RunCapture(command).err;
}

// A run on the wall clock of 100 retraces (1.4 s) that records: after a
// second the line shows the retraces and the stage, redrawn with a carriage
// return, and it is cleared before the tool's last word. Not on a pipe.
TEST(Progress, OnATerminalOnlyAndClearedAtTheEnd) {
  ScratchDir dir;
  const std::vector<std::string> args = {"--realtime", "--max-retraces", "100",
                                         "--out", dir.path()};
  const std::string seen = RunOnTerminal(args);
  const size_t line = seen.find("\rmorv-intro-capture: ");
  ASSERT_NE(line, std::string::npos) << seen;
  EXPECT_NE(seen.find(" retraces, zoom", line), std::string::npos) << seen;
  const size_t cleared = seen.rfind("\r\x1b[K");
  ASSERT_NE(cleared, std::string::npos) << seen;
  EXPECT_EQ(seen.substr(cleared + 4),
            "morv-intro-capture: stopped after 100 "
            "retraces\r\n")
      << seen;

  const child::Ended piped = Capture(args);
  EXPECT_EQ(piped.exitCode, 3);
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

// A recording shorter than a second (35 retraces on the wall clock, half a
// second) shows no line at all, on a terminal either.
TEST(Progress, NoneForARunShorterThanASecond) {
  ScratchDir dir;
  EXPECT_EQ(RunOnTerminal(
                {"--realtime", "--max-retraces", "35", "--out", dir.path()}),
            "morv-intro-capture: stopped after 35 retraces\r\n");
}

}  // namespace
