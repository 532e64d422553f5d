// --gif: an animated GIF of a range of retraces, on the retrace clock.
//
// Retrace k starts k x 359,200 dot clocks of 25.175 MHz after retrace 0.
// The GIF keeps `fps` pictures a second: kept picture j stands for the time
// j / fps after the range's first retrace and shows the picture of the last
// retrace that started at or before then. GIF delays are whole
// centiseconds, so kept picture j is shown from ceil(100 j / fps) cs on:
// never more than 1 cs after its time, and each delay at least
// floor(100 / fps) cs, 2 at the 50 pictures a second allowed (at 35 the
// delays run 3, 3, 3, 3, 3, 3, 2). Consecutive kept pictures that are the
// same merge into one frame with the sum of their delays. Each frame stores
// the rectangle around the pixels whose index or colour changed, with
// "do not dispose", and a transparent index for the pixels in it that did
// not change where an index is free; a frame whose DAC is not the global
// colour table (the first frame's DAC) carries its own. The GIF loops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/recordings/recording.h"

namespace capture {

// The GIF's size: 320 x 200 times `scale`, or with `aspect` 640 x 480 times
// `scale`.
int GifWidth(unsigned scale, bool aspect);
int GifHeight(unsigned scale, bool aspect);

// When kept picture j is shown, in centiseconds after the first: the
// smallest whole centisecond at or after j / fps seconds.
inline uint64_t GifShowTime(uint64_t j, unsigned fps) {
  return (100 * j + fps - 1) / fps;
}

// --gif-fps: at 50 pictures a second every delay is 2 centiseconds, the
// shortest that browsers play as given.
constexpr unsigned MaxGifFps = 50;
constexpr unsigned DefaultGifFps = 35;

// The declaration of the GIF (see recording.h).
struct GifAnimation : KindDeclaration {
  static constexpr OptionDeclaration Options[] = {
      {"--gif", Value::File, "FILE",
       "an animated, looping GIF of the retraces --from to --to (default: "
       "the whole run of the planar mode)"},
      {"--from", Value::Retrace, "A", "the first retrace of the GIF", "--gif"},
      {"--to", Value::Retrace, "B", "the last retrace of the GIF", "--gif"},
      {"--gif-fps", Value::Number, "N",
       "pictures a second in the GIF, 1 to 50 (default 35), each the "
       "picture shown at its time; delays in centiseconds never drift more "
       "than 1 from the retrace clock",
       "--gif", 1, MaxGifFps},
  };
  static constexpr bool Sized = true;
  static constexpr std::string_view Counted = "GIF frames";
  // --to may not come before --from.
  static bool Check(const OptionValues& values, std::string& error) {
    const uint64_t from = values.Number("--from", 0);
    if (!values.Has("--to") || values.Number("--to", 0) >= from) return true;
    error = "--to: " + std::to_string(values.Number("--to", 0)) +
            " is before --from " + std::to_string(from);
    return false;
  }
  static std::unique_ptr<Recording> Open(const OptionValues& values,
                                         const RunSettings& run,
                                         std::string& error);
};

}  // namespace capture
