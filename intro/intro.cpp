// The intro driver: the machine checks, the work buffers, the fixed order of
// the stages, and the closing text.
#include "intro/intro.h"

#include "intro/stages.h"
#include "intro/waves.h"
#include "pacing/keyboard.h"
#include "platform/platform.h"
#include "vga/pages.h"
#include "vga/palette.h"

uint8_t* LogoBitmap = nullptr;
uint8_t* ScrollStrip = nullptr;
Font* FontSlot = nullptr;
uint8_t Phase = 0;

extern "C" {
const char FailPrefix[] = "ERROR:";
const char ColorVgaMessage[] = "Color VGA ???";
const char ProcessorQuestion[] = "Sorry 386 only! Continue (Y/N)";
const char OutOfMemoryMessage[] = "Out of memory...";
// The closing text: the handle as two lines of text art, then where to write
// and call. The address and number are made up.
const char* const CreditLines[] = {
    "|\\/|",
    "|  | O R V! '94, please contact me:",
    "",
    " Write to:                   Call:",
    "   Morv                        evenings after 18:00",
    "   12 Nowhere Street           +00 555 0199 000",
    "   00000 Imaginary Town",
    "   Fictionland",
    "",
    nullptr,
};
}

// The character code of the last key read by the processor question.
static uint8_t PromptAnswer = 0;

// Microseconds per step of the closing fade.
static const uint32_t FadeStepMicros = 10000;

// The length of a zero-terminated text.
static uint16_t TextLength(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Writes a text of at most 255 characters as one line, ended by CR LF.
static void WriteLine(const char* text) {
  char line[257];
  uint16_t length = TextLength(text);
  if (length > 255) length = 255;
  for (uint16_t k = 0; k < length; ++k) line[k] = text[k];
  line[length] = '\r';
  line[length + 1] = '\n';
  PlatformWrite(line, static_cast<uint16_t>(length + 2));
}

// Writes "ERROR:" and the message as one line, then the closing text, and ends
// with exit code 1.
void Fail(const char* message) {
  char text[256];
  uint16_t length = 0;
  for (uint16_t k = 0; FailPrefix[k] != 0; ++k) text[length++] = FailPrefix[k];
  for (uint16_t k = 0; message[k] != 0 && length < 255; ++k) {
    text[length++] = message[k];
  }
  text[length] = 0;
  WriteLine(text);
  PrintCredits();
  PlatformExit(1);
}

// Writes the closing text.
void PrintCredits() {
  for (uint16_t k = 0; CreditLines[k] != nullptr; ++k)
    WriteLine(CreditLines[k]);
}

// Takes a block of size bytes and fills it with zeros; ends the program with
// "Out of memory..." and exit code failCode when there is none.
static uint8_t* TakeWorkBuffer(uint16_t size, uint8_t failCode) {
  uint8_t* block = HeapAlloc(size);
  if (block == nullptr) {
    WriteLine(OutOfMemoryMessage);
    PlatformExit(failCode);
  }
  for (uint16_t k = 0; k < size; ++k) block[k] = 0;
  return block;
}

// The start-up, everything before the first stage: the machine checks, the
// work buffers taken and cleared, the planar mode entered and the built-in
// palette uploaded.
void StartIntro() {
  if (!HasColorVga()) Fail(ColorVgaMessage);

  if (ProcessorClass() < 2) {
    WriteLine(ProcessorQuestion);
    for (;;) {
      PromptAnswer = GetKey();
      if (PromptAnswer == 'Y' || PromptAnswer == 'N' || PromptAnswer == 'y' ||
          PromptAnswer == 'n') {
        break;
      }
    }
    if (PromptAnswer == 'N' || PromptAnswer == 'n') {
      PrintCredits();
      PlatformExit(2);
    }
  }

  LogoBitmap = nullptr;
  LogoBitmap = TakeWorkBuffer(LogoBitmapBytes, 2);
  ScrollStrip = nullptr;
  ScrollStrip = TakeWorkBuffer(ScrollStripBytes, 1);

  EnterPlanarMode();
  UploadBuiltInPalette();
}

// The whole run, from the machine checks to the exit code.
void RunIntro() {
  StartIntro();
  BuildBackdrop();
  RenderLogo();
  BuildWaveTables();
  LoadScrollFont();
  ZoomLogo();
  BakeLogo();
  RunScroller();
  FadeToBlack(FadeStepMicros);
  LeavePlanarMode();
  PrintCredits();
  PlatformExit(0);
}
