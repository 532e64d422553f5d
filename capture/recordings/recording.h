// What takes the frames of a run and writes them down: frames.tsv, the
// PNGs, the GIF and the y4m stream. Each is handed the one frame gathered
// at every retrace of the planar mode as it ends, and is closed once, when
// the run is over, however it ended.
//
// Each kind of recording declares in its own header, as a struct, what the
// tool needs to know of it (see KindDeclaration below and kinds.h, where the
// kinds are registered): its options with their help, what it writes, how
// it opens, what the progress line counts and whether the browser build's
// runner has it. The tool's command line, usage, checks of the options and
// of the outputs come from those declarations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/output_file.h"
#include "picture/picture.h"

namespace capture {

// Retraces `first` to `last`, both included, counted as in frames.tsv.
struct RetraceRange {
  uint64_t first;
  uint64_t last;
};

// The file name that stands for standard output.
constexpr const char* StandardOutputPath = "-";

// How a recording ended: a line for standard error (empty for none), and
// whether a write failed. A file that failed is gone, and the line names it.
struct Closing {
  std::string note;
  bool failed = false;
};

class Recording {
 public:
  virtual ~Recording() = default;

  // The planar mode begins (mode 13h set) or ends.
  virtual void PlanarMode(bool /*active*/) {}
  // The frame of one retrace of the planar mode, which has ended. Frames
  // come in order, every one of them, and each one's changes are counted
  // from the one before. Returns false when a write failed: the caller
  // ends the run, and Close says which file and why.
  virtual bool Retrace(const picture::Frame& frame) = 0;

  // Whether it can give up a frame, and whether it gave up the one just
  // handed to it, for a signal to stop: the run then ends at the retrace
  // before. Those that can are handed each frame first, so that no other
  // recording has taken a frame given up.
  virtual bool CanGiveUp() const { return false; }
  virtual bool GaveUp() const { return false; }

  // Whether the recording ends at a retrace of its own (a --png range, a
  // GIF with --to), and whether it has got there.
  virtual bool HasEnd() const { return false; }
  virtual bool Complete() const { return false; }
  // What the progress line counts of it (see KindDeclaration::Counted).
  virtual uint64_t Count() const { return 0; }

  // Completes the file and gives it its name, or removes it when a write
  // failed or it got nothing to hold. Called once, after the run.
  virtual Closing Close() = 0;
};

// Opens the file a recording option names: PATH, or standard output for
// "-". False with a message in `error`, and the reason in errno.
inline bool OpenRecordingFile(files::OutputFile& file, const std::string& path,
                              std::string& error) {
  if (path != StandardOutputPath) return file.Open(path, error);
  file.OpenStandardOutput();
  return true;
}

// ---- what a kind of recording declares

// The form of an option's value, which the tool's command line reads.
enum class Value : uint8_t {
  Switch,     // none: `--name` alone
  Directory,  // a directory's name, not empty
  File,       // a file's name, not empty; "-" for standard output
  Retrace,    // a retrace number, or a time in seconds for the first
              // retrace due at or after it
  Range,      // retraces "A-B" (A <= B) or one retrace "N"
  Number,     // a decimal number, `min` to `max`
};

// One option of a recording, with its help for the usage text.
struct OptionDeclaration {
  std::string_view name;  // "--gif"
  Value value;
  std::string_view argument;  // the value as the usage shows it: "FILE"
  std::string_view help;      // what it does, one paragraph
  // The option without which it may not be given ("--gif" for --gif-fps);
  // empty for the option that asks for the recording itself.
  std::string_view onlyWith = {};
  // A Number's bounds; a Retrace takes any retrace number the tool does.
  uint64_t min = 0;
  uint64_t max = 0;
};

// The values the command line gave the recordings' options, by name (each
// the last one given).
class OptionValues {
 public:
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // A Directory's or a File's value; empty when not given.
  const std::string& Text(std::string_view name) const;
  // A Retrace's or a Number's value; `fallback` when not given.
  uint64_t Number(std::string_view name, uint64_t fallback) const;
  // A Range's value; {0, 0} when not given.
  RetraceRange Range(std::string_view name) const;

  // Takes the value of option `name`, replacing one given before.
  void SetText(std::string_view name, std::string text);
  void SetNumber(std::string_view name, uint64_t number);
  void SetRange(std::string_view name, RetraceRange range);

 private:
  struct Given {
    std::string_view name;
    std::string text;
    uint64_t number = 0;
    RetraceRange range{0, 0};
  };
  const Given* Find(std::string_view name) const;
  Given& Take(std::string_view name);
  std::vector<Given> given_;
};

// What a recording shares with the run beyond its own options.
struct RunSettings {
  bool realtime = false;  // --realtime: a paced run
  // Whether a signal to stop the run has come (null: none can), for a
  // recording that gives up a frame it takes long over (see GaveUp).
  bool (*stopping)() = nullptr;
};

// A file (or a family of files) that a recording writes, for the checks
// made before the run: each can be written, and no two are the same file.
struct Output {
  const char* option;  // the option that names it: "--gif"
  // A file: its path ("-" for standard output). A file in --out's
  // directory (frames.tsv): the directory, with `name` the file's name.
  // A family of files in that directory (the PNGs): the directory, with
  // `member` telling a name of the family (and `noun` saying what they
  // are, "pictures").
  std::string path;
  std::string name = {};
  bool (*member)(const std::string& name, const OptionValues& values) = nullptr;
  const char* noun = nullptr;
};

// The declaration that every kind of recording K makes, as the static
// members of its struct (see frames_writer.h, png.h, gif.h, y4m.h), which
// derives from KindDeclaration for the members it leaves as they are:
//
//   static constexpr OptionDeclaration Options[];  its options, the one
//                          that asks for it first
//   static void Outputs(const OptionValues&, std::vector<Output>&);
//                          what it writes; without it, the file that the
//                          option asking for it names
//   static std::unique_ptr<Recording> Open(const OptionValues&,
//                          const RunSettings&, std::string& error);  null
//                          with a message in `error`, the reason in errno
//
// Open and Outputs are needed by the host's tool alone, so the browser
// build (which reads the same command line) compiles the declarations
// without the writers.
struct KindDeclaration {
  // It takes --scale and --aspect.
  static constexpr bool Sized = false;
  // The browser build's runner has it.
  static constexpr bool InRunner = false;
  // An option it needs ("--out"), or empty, and the words that say why
  // ("DIR to write the pictures into").
  static constexpr std::string_view Needs = {};
  static constexpr std::string_view NeedsFor = {};
  // What the progress line counts of it ("GIF frames"), or empty.
  static constexpr std::string_view Counted = {};
  // Its own rules between its options (pure code): false with `error` set.
  static bool Check(const OptionValues&, std::string&) { return true; }
};

// Largest --scale: 16 times 320 x 200 (5,120 x 3,200), or with --aspect a
// PNG of 25,600 x 19,200, still within what PNG and GIF can hold.
constexpr unsigned MaxScale = 16;

// --scale and --aspect: the size of the pictures of every kind that is
// Sized.
inline constexpr OptionDeclaration SizeOptions[] = {
    {"--scale",
     Value::Number,
     "N",
     "enlarge the pictures N times, 1 to 16",
     {},
     1,
     MaxScale},
    {"--aspect", Value::Switch, "",
     "the pictures at 4:3 with square pixels: PNG 1600~x~1200 (each pixel "
     "5~x~6), GIF 640~x~480, y4m 320~x~240 (rows repeated, nearest); times "
     "--scale"},
};

// The picture size that the options give.
inline unsigned Scale(const OptionValues& values) {
  return static_cast<unsigned>(values.Number("--scale", 1));
}
inline bool Aspect(const OptionValues& values) {
  return values.Has("--aspect");
}

}  // namespace capture
