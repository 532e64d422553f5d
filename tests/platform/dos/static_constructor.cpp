// A variable whose first value needs code at run time: a static
// constructor, which nothing in INTRO.COM would run, so its link must fail.
#include "platform/platform.h"

uint8_t StartClass = ProcessorClass();
