// --out: frames.tsv written as the retraces come, whole or absent.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/recordings/frames.h"
#include "capture/recordings/recording.h"

namespace capture {

// The declaration of frames.tsv (see recording.h).
struct FramesTsv : KindDeclaration {
  static constexpr OptionDeclaration Options[] = {
      {"--out", Value::Directory, "DIR",
       "write DIR/frames.tsv, one line per retrace of the planar mode: "
       "retrace, start address, CRC-32 of the picture and of the DAC (DIR "
       "is created if missing)"},
  };
  static constexpr bool InRunner = true;
  static void Outputs(const OptionValues& values, std::vector<Output>& outputs);
  // Creates the directory (with its parents) and DIR/frames.tsv with its
  // header before the run starts, so that a path that cannot be written is
  // refused before anything else happens.
  static std::unique_ptr<Recording> Open(const OptionValues& values,
                                         const RunSettings& run,
                                         std::string& error);
};

}  // namespace capture
