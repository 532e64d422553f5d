// The VGA's ports and register indexes, named as a VGA reference names them.
#pragma once

#include <stdint.h>

// Sequencer: index and data ports, and its registers.
constexpr uint16_t SequencerIndex = 0x3C4;
constexpr uint16_t SequencerData = 0x3C5;
constexpr uint8_t SeqMapMask = 0x02;
constexpr uint8_t SeqMemoryMode = 0x04;

// Graphics controller: index and data ports, and its registers.
constexpr uint16_t GraphicsIndex = 0x3CE;
constexpr uint16_t GraphicsData = 0x3CF;
constexpr uint8_t GcReadMapSelect = 0x04;
constexpr uint8_t GcGraphicsMode = 0x05;

// CRT controller (colour addresses): index and data ports, and its registers.
constexpr uint16_t CrtcIndex = 0x3D4;
constexpr uint16_t CrtcData = 0x3D5;
constexpr uint8_t CrtcStartHigh = 0x0C;
constexpr uint8_t CrtcStartLow = 0x0D;
constexpr uint8_t CrtcUnderline = 0x14;
constexpr uint8_t CrtcModeControl = 0x17;

// Input Status 1 and its vertical-retrace bit.
constexpr uint16_t InputStatus1 = 0x3DA;
constexpr uint8_t StatusVerticalRetrace = 0x08;

// The colour DAC: read index, write index, data.
constexpr uint16_t DacReadIndex = 0x3C7;
constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;

// BIOS video service and the mode numbers the intro uses.
constexpr uint8_t VideoInterrupt = 0x10;
constexpr uint8_t Mode13h = 0x13;
