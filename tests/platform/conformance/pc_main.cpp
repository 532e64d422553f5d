// The conformance checks on the emulated PC (and, built with emscripten, the
// browser build's): its standard output goes to this process's, and its exit
// code is the checks'.
#include <cstdio>

#include "platform/pc/machine.h"
#include "tests/platform/conformance/conformance.h"

namespace {

struct ToStandardOutput final : pc::Observer {
  void Output(const char* bytes, size_t count) override {
    std::fwrite(bytes, 1, count, stdout);
  }
};

}  // namespace

// The emulated PC's heap for the checks: the largest one that a single
// HeapAlloc (of at most 65,535 bytes) can take whole. The default heap,
// 196,608 bytes, is more than one block can be.
constexpr uint16_t HeapBytes = 65535;

int main() {
  ToStandardOutput output;
  pc::Options options;
  options.heapBytes = HeapBytes;
  const pc::Outcome outcome =
      pc::Run(options, output, [] { RunConformance(HeapBytes); });
  std::fflush(stdout);
  return outcome.exitCode;
}
