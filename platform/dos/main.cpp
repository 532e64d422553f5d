// INTRO.COM's entry, called by the start-up stub with .bss cleared and the
// stack set up.
#include "intro/intro.h"

extern "C" [[noreturn]] void DosMain() {
  RunIntro();
}
