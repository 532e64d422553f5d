// The logo stretcher: a bitmap resampled to any number of lines, each line
// widened by its own signed amount, drawn plane by plane onto the draw page.
#pragma once

#include <stdint.h>

void StretchLogo(const uint8_t* bitmap, int16_t left, uint16_t rowOffset,
                 uint16_t srcWidth, uint16_t srcHeight, uint16_t lines,
                 const int8_t* swing);
