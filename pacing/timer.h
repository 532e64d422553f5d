// The microsecond frame timer over the BIOS event wait (int 15h, 83h).
#pragma once

#include <stdint.h>

// 0xFF until the first StartTimer, 0 while an interval runs, bit 7 set by
// the BIOS once it has elapsed.
extern volatile uint8_t TimerFlag;

void StartTimer(uint32_t microseconds);
void WaitTimer();
