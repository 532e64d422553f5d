// The signals whose default action ends a process (signal(7): Term and
// Core), but the faults a program raises itself (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGSYS), which stay the system's (and the sanitizers'); the
// real-time ones, whose numbers are known only at run time, are not among
// them. Both programs take these to end a run their own way.
#pragma once

#include <csignal>

namespace exit_code {

constexpr int EndingSignals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGTRAP, SIGABRT,   SIGUSR1,
    SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
};

}  // namespace exit_code
