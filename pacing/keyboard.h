// The keyboard through the BIOS (int 16h): read a key, or see whether one
// is waiting.
#pragma once

#include <stdint.h>

uint8_t GetKey();
uint8_t KeyAvailable();
