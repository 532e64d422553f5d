// The conformance checks on the emulated PC: its standard output goes to
// this process's, and its exit code is the checks'.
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

int main() {
  ToStandardOutput output;
  const pc::Outcome outcome = pc::Run({}, output, [] { RunConformance(); });
  std::fflush(stdout);
  return outcome.exitCode;
}
