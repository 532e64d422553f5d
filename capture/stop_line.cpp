#include "capture/stop_line.h"

#include <cstdio>

namespace capture {

// Formatted with snprintf into one buffer: the browser build has printf
// already, and string concatenation would add a kilobyte to its wasm.
std::string StopLine(const pc::Outcome& outcome, uint64_t retraces,
                     bool planarReached, ToolStop stop) {
  const auto count = static_cast<unsigned long long>(retraces);
  const char* waits =
      "the program waits for a keystroke that no option provides";
  char line[512];
  if (stop == ToolStop::RecordingsComplete) {
    std::snprintf(line, sizeof line,
                  "stopped after %llu retraces: the recordings are complete, "
                  "and no option provides the keystroke that ends the "
                  "program (--key-at N gives one)",
                  count);
  } else if (stop != ToolStop::KeystrokeNeverComes &&
             !outcome.keystrokeNeverComes) {
    return outcome.reason;
  } else if (planarReached) {
    std::snprintf(line, sizeof line,
                  "stopped after %llu retraces: %s (--key-at N gives one)",
                  count, waits);
  } else {
    std::snprintf(line, sizeof line, "%s (--type-ahead CODE gives one)", waits);
  }
  return line;
}

}  // namespace capture
