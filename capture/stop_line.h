// The line morv-intro-capture writes on standard error when the tool or the
// machine stopped the run, shared with the browser build's runner under
// node, which stops its runs the same way.
#pragma once

#include <cstdint>
#include <string>

#include "capture/stop_policy.h"
#include "platform/pc/machine.h"

namespace capture {

// What to say about the way the run ended after `retraces` samples: why
// the tool (`stop`, its StopPolicy's) or the machine stopped it, and for a
// keystroke that cannot come, the option that would give one (--key-at in
// the planar mode, --type-ahead before it). Empty when the program ended by
// itself.
std::string StopLine(const pc::Outcome& outcome, uint64_t retraces,
                     bool planarReached, ToolStop stop);

}  // namespace capture
