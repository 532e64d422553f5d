// The platform interface's conformance checks, for every backend's build.
#pragma once

// Runs every check, writes the failures and a count on standard output and
// ends the program: exit code 0 when all passed, 1 otherwise.
[[noreturn]] void RunConformance();
