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

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/recordings/recording.h"
#include "files/output_file.h"
#include "picture/picture.h"
#include "platform/pc/machine.h"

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

class GifWriter : public Recording {
 public:
  // Creates `path` ("-": standard output); null with a message in `error`,
  // and the reason in errno, when it cannot be written. Frames come from
  // retraces `from` to `to` (to the end of the run when `to` is empty).
  static std::unique_ptr<GifWriter> Open(const std::string& path, uint64_t from,
                                         std::optional<uint64_t> to,
                                         unsigned fps, unsigned scale,
                                         bool aspect, std::string& error);
  ~GifWriter() override;

  void Retrace(const picture::Frame& frame) override;
  bool HasEnd() const override { return to_.has_value(); }
  bool Complete() const override { return to_ && last_ && *last_ >= *to_; }
  // Writes the last frame and the trailer and gives the file its name. A
  // GIF that got no picture at all (the run ended before `from`) is
  // removed, and Frames() stays 0.
  Closing Close() override;

  uint64_t Frames() const { return frames_; }

 private:
  GifWriter(uint64_t from, std::optional<uint64_t> to, unsigned fps,
            unsigned scale, bool aspect);
  // Adds the kept picture `frame`, shown for `delay` centiseconds, to the
  // pending frame, or writes that frame and starts the next.
  void Keep(const picture::Frame& frame, uint64_t delay);
  // Writes the pending frame, or returns false and ends the run.
  bool Emit();
  // Writes the header, the global colour table and the loop extension.
  bool Begin();
  // Records a failed write and ends the run with exit code 74.
  bool Fail(const std::string& what, int gifError);

  files::OutputFile file_;
  std::string error_;  // why the GIF could not be written
  uint64_t from_;
  std::optional<uint64_t> to_;
  unsigned fps_;
  picture::ImageLayout layout_;
  GifFileType* gif_ = nullptr;  // the encoder, from the first frame on
  std::optional<uint64_t> last_;
  uint64_t next_ = 0;          // the next kept picture's number
  uint64_t frames_ = 0;        // frames written
  bool pendingValid_ = false;  // whether pending_ holds a picture
  uint64_t pendingDelay_ = 0;  // its delay so far, in centiseconds
  picture::Frame pending_;     // the frame being merged
  picture::Frame shown_;       // what the GIF shows after its last frame
  // What differs from shown_, and from pending_, to the newest frame taken.
  picture::Changes sinceShown_, sincePending_;
  uint8_t global_[picture::DacBytes] = {};  // the global colour table's DAC
  std::vector<uint8_t> changed_ = std::vector<uint8_t>(picture::Pixels);
  std::vector<GifPixelType> line_;
};

}  // namespace capture
