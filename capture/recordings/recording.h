// What takes the frames of a run: frames.tsv, the PNGs, the GIF, the y4m
// stream and the progress line. Each is handed the one frame gathered at
// every retrace of the planar mode as it ends, and is closed once, when the
// run is over, however it ended.
#pragma once

#include <string>

#include "capture/options.h"
#include "files/output_file.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "process/exit_codes.h"

namespace capture {

// Ends the run for a write that failed, with exit code 74; the recording's
// Close says which file and why.
inline void EndRunForFailedWrite() {
  pc::RequestHalt(exit_code::OutputFailed, "");
}

// Opens the file a recording option names: PATH, or standard output for
// "-". False with a message in `error`, and the reason in errno.
inline bool OpenRecordingFile(files::OutputFile& file, const std::string& path,
                              std::string& error) {
  if (path != StandardOutputPath) return file.Open(path, error);
  file.OpenStandardOutput();
  return true;
}

// How a recording ended: a line for standard error (empty for none), and
// whether a write failed. A file that failed is gone, and the line names it.
struct Closing {
  std::string note;
  bool failed = false;
};

class Recording {
 public:
  virtual ~Recording() = default;

  // Whether it looks at the frames at all: a run where none does gathers
  // none.
  virtual bool TakesFrames() const { return true; }
  // The planar mode begins (mode 13h set) or ends.
  virtual void PlanarMode(bool /*active*/) {}
  // The frame of one retrace of the planar mode, which has ended. Frames
  // come in order, every one of them while any recording takes frames, and
  // each one's changes are counted from the one before.
  virtual void Retrace(const picture::Frame& frame) = 0;

  // Whether it gave up the frame just handed to it, for a signal to stop:
  // the run then ends at the retrace before, and the recordings after it
  // are not handed that frame.
  virtual bool GaveUp() const { return false; }

  // Whether the recording ends at a retrace of its own (a --png range, a
  // GIF with --to), and whether it has got there.
  virtual bool HasEnd() const { return false; }
  virtual bool Complete() const { return false; }

  // Completes the file and gives it its name, or removes it when a write
  // failed or it got nothing to hold. Called once, after the run.
  virtual Closing Close() = 0;
};

}  // namespace capture
