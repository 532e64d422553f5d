// INTRO.COM's entry, called by the start-up stub with .bss cleared and the
// stack set up.
#include "intro/intro.h"

// start.S walks the closing text's lines as 32-bit pointers.
static_assert(sizeof(CreditLines[0]) == 4,
              "start.S steps through CreditLines 4 bytes at a time");

extern "C" [[noreturn]] void DosMain() {
  RunIntro();
}
