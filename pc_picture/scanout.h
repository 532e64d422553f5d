// The emulated PC's retrace sample as the picture the display reads: the
// one place where the machine's words meet the picture's, so that every
// host that watches the machine (the player's mailbox, the capture tool,
// the page) gathers from the same scanout.
#pragma once

#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace pc_picture {

static_assert(picture::DotClockHz == pc::DotClockHz &&
                  picture::FrameDots == pc::FrameDots &&
                  picture::RetraceDots == pc::RetraceDots,
              "the picture's retrace clock is the emulated PC's");
static_assert(picture::WrittenGranuleWords == pc::WrittenGranuleWords &&
                  picture::WrittenWords * 64 == pc::WrittenGranules,
              "the picture reads the granules the emulated PC puts down");

// The sample's memory, start address, DAC, number, time and flags.
inline picture::Scanout ScanoutOf(const pc::RetraceSample& sample) {
  return {sample.vram,      sample.start,           sample.dac,
          sample.retrace,   sample.startMicros,     sample.sameVram,
          sample.sameDac,   sample.writtenGranules, sample.writtenFirst,
          sample.writtenEnd};
}

}  // namespace pc_picture
