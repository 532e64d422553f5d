// The two sine tables, filled once before the first animated frame.
#pragma once

#include <stdint.h>

constexpr uint16_t SwingEntries = 356;
constexpr uint16_t RowEntries = 256;

// Widening of the logo's lines, -40 to 40; entries 255 to 355 repeat 0 to 100.
extern int8_t SwingTable[SwingEntries];
// Byte offsets of the scroller's top line, lines 135 to 175 times 80.
extern uint16_t RowTable[RowEntries];

void BuildWaveTables();
