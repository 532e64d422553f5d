// frames.tsv written as the retraces come, whole or absent.
#pragma once

#include <memory>
#include <string>

#include "capture/frames.h"
#include "capture/recordings/recording.h"
#include "files/output_file.h"

namespace capture {

// Writes frames.tsv as the retraces come. Create it with Open, which makes
// the directory and the file before the run starts so that a path that
// cannot be written is refused before anything else happens.
class FramesWriter : public Recording {
 public:
  // Creates `dir` (with its parents) and DIR/frames.tsv with its header.
  // Returns null with a message in `error`, and the reason in errno, when
  // that is not possible.
  static std::unique_ptr<FramesWriter> Open(const std::string& dir,
                                            bool realtime, std::string& error);

  void Retrace(const picture::Frame& frame) override;
  Closing Close() override;

 private:
  explicit FramesWriter(bool realtime) : lines_(realtime) {}

  files::OutputFile file_;
  FrameLines lines_;
};

}  // namespace capture
