// How a run of the player ends early (a signal, Ctrl+C, the window's close
// button, a lost display) and how it is suspended as a shell's job. Every
// front end calls these; the exit codes are process/exit_codes.h's.
#pragma once

#include <string>

namespace frontends {

class Front;

// Ends the run because of a signal or the window's close button: asks the
// machine to halt with `code`, and remembers it for a run that has not
// begun yet. A second request while the first is still under way ends the
// process at once, after `front` has put the terminal back.
void RequestEnd(Front& front, int code, const std::string& reason);
// Ends the run for SIGINT (exit_code::Interrupted) and every other signal
// whose default would end the process (128 + the signal); false for the
// terminal's SIGWINCH and SIGTSTP.
bool EndForSignal(Front& front, int signal);
// A request made before the machine ran, to be passed on once it runs.
int PendingEnd();

// Whether a shell with job control started the run, so that it can go on
// after a suspend (fg): the process is in the foreground job of its
// controlling terminal, and not the session's leader. `tty` is an open
// descriptor of that terminal, or -1 to open it here.
bool ShellCanResume(int tty = -1);
// Stops the process as a terminal's Ctrl+Z stops a job, until SIGCONT.
void StopAsAJob();

}  // namespace frontends
