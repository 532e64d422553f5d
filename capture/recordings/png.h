// --png: the shown picture of each retrace in a range as a lossless 8-bit
// PNG whose palette is the DAC.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/recordings/recording.h"

namespace capture {

// The width and height of the PNGs: 320 x 200 times `scale`, or with
// `aspect` 1,600 x 1,200 times `scale` (each picture pixel 5 x 6, square
// pixels at 4:3). Every PNG carries the pixel aspect that shows it at 4:3.
int PngWidth(unsigned scale, bool aspect);
int PngHeight(unsigned scale, bool aspect);

// The file name of retrace `retrace`'s picture: retrace-NNNNNN.png.
std::string PngFileName(uint64_t retrace);

// The declaration of the PNGs (see recording.h): DIR/retrace-NNNNNN.png
// for each retrace of the range as it comes, each whole or not at all. A
// picture that cannot be written ends the run (exit code 74); the
// pictures before it stay. A signal gives up the picture being written (a
// large one takes seconds) and removes it.
struct PngPictures : KindDeclaration {
  static constexpr OptionDeclaration Options[] = {
      {"--png", Value::Range, "A-B | --png N",
       "for each retrace A to B, write DIR/retrace-NNNNNN.png into the --out "
       "DIR: 320~x~200, 8-bit, the DAC as its palette, pixel aspect 5:6 (4:3 "
       "in viewers that honour it)"},
  };
  static constexpr bool Sized = true;
  static constexpr std::string_view Needs = "--out";
  static constexpr std::string_view NeedsFor = "DIR to write the pictures into";
  static constexpr std::string_view Counted = "PNG";
  static void Outputs(const OptionValues& values, std::vector<Output>& outputs);
  static std::unique_ptr<Recording> Open(const OptionValues& values,
                                         const RunSettings& run,
                                         std::string& error);
};

}  // namespace capture
