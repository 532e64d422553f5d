// The platform interface's conformance checks, for every backend's build.
#pragma once

#include <stdint.h>

// Runs every check, writes the failures and a count on standard output and
// ends the program: exit code 0 when all passed, 1 otherwise. `heapBytes` is
// the backend's heap size, which one HeapAlloc call must be able to take
// whole when the heap is free.
[[noreturn]] void RunConformance(uint16_t heapBytes);
