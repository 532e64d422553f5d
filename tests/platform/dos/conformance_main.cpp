// CONFORM.COM's entry: the platform interface's conformance checks on the
// DOS backend, in place of the intro, with the heap of CONFORM.COM's build.
#include "tests/platform/conformance/conformance.h"

extern "C" [[noreturn]] void DosMain() {
  RunConformance(INTRO_DOS_HEAP_BYTES);
}
