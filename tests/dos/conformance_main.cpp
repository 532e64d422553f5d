// CONFORM.COM's entry: the platform interface's conformance checks on the
// DOS backend, in place of the intro.
#include "tests/platform/conformance/conformance.h"

extern "C" [[noreturn]] void DosMain() {
  RunConformance();
}
