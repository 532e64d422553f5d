// The kinds of recording the tool has, in the order the usage lists them
// and the run hands them each frame. A new kind adds its line here; all
// else comes from its declaration (recording.h).
#pragma once

#include "capture/recordings/frames_writer.h"
#include "capture/recordings/gif.h"
#include "capture/recordings/png.h"
#include "capture/recordings/y4m.h"

namespace capture {

template <class... K>
struct KindList {
  // Calls f.template operator()<K>() for each kind, in order.
  template <class F>
  static void ForEach(F&& f) {
    (f.template operator()<K>(), ...);
  }
};

using Kinds = KindList<FramesTsv, PngPictures, GifAnimation, Y4mStream>;

// Whether kind K is asked for: the option that names it was given.
template <class K>
bool Wanted(const OptionValues& values) {
  return values.Has(K::Options[0].name);
}

// Calls f(name) for every option of every kind that names a file
// (Value::File: --gif, --y4m), which may be standard output.
template <class F>
void ForEachFileOption(F&& f) {
  Kinds::ForEach([&f]<class K>() {
    for (const OptionDeclaration& option : K::Options) {
      if (option.value == Value::File) f(option.name);
    }
  });
}

}  // namespace capture
