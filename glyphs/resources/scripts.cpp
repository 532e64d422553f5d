// The three built-in text scripts, written as string literals whose
// terminating zero is each script's closing wrap code (0x00). A literal of
// another length than the header declares fails to compile.
#include "glyphs/resources/resources.h"

// The scroller's message: 419 upper-case characters, all of them glyphs of
// ScrollFont, no control codes.
#define SCROLL_MESSAGE                                                     \
  "YO! WELCOME TO \"MORV! '94\", A TINY INTRO BY MORV. "                   \
  "IT WAS CODED IN 1994 FOR THE VGA IN ITS UNCHAINED MODE: 320 BY 200 IN " \
  "256 COLOURS, FOUR PLANES AND THREE PAGES. "                             \
  "WATCH THE LOGO STRETCH AND SQUASH, AND THE SINE SCROLLER WAVE BY. "     \
  "GREETINGS GO TO THE PLASMA TURNIPS, GRONKWARE, PIXELFJORD, "            \
  "VELVET BYTE SQUAD (HI KLUPPO!), NORKA, BRIX AND DOCTOR ZOND. "          \
  "THAT'S ALL FOR NOW. PRESS ANY KEY TO LEAVE - SEE YOU AT THE NEXT PARTY!"

// True when every character of `text` up to its terminator is one that
// ScrollFont draws: space ! " ' ( ) , - . 0-9 : ? and A-Z.
static constexpr bool InScrollFont(const char* text) {
  for (; *text != 0; ++text) {
    const char c = *text;
    const bool drawn = c == ' ' || c == '!' || c == '"' || c == '\'' ||
                       c == '(' || c == ')' || c == ',' || c == '-' ||
                       c == '.' || c == ':' || c == '?' ||
                       (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (!drawn) return false;
  }
  return true;
}

static_assert(sizeof(SCROLL_MESSAGE) - 1 == 419,
              "the scroller's message is 419 characters long");
static_assert(InScrollFont(SCROLL_MESSAGE),
              "the scroller's message uses only ScrollFont's glyphs");

// The scripts' bytes, each with the terminating zero of its literal as its
// closing wrap code. The asserts catch a literal that is too short, which the
// array definitions below would otherwise pad with zeros.
#define SCROLL_SCRIPT       \
  "\x05\x01" SCROLL_MESSAGE \
  "\x05\xFF"                \
  "  "                      \
  "\x05\x01"                \
  "RESTART"                 \
  "\x05\xFF"                \
  "  "
#define BACKDROP_SCRIPT \
  "\x05\x01"            \
  "MORV! '94 "
#define LOGO_SCRIPT \
  "\x05\x01"        \
  "MORV! '94"       \
  "\x0D"
static_assert(sizeof(SCROLL_SCRIPT) == ScrollScriptBytes);
static_assert(sizeof(BACKDROP_SCRIPT) == BackdropScriptBytes);
static_assert(sizeof(LOGO_SCRIPT) == LogoScriptBytes);

// The scroller's text: spacing 1, the message, two spaces with 255 blank
// columns before each, "RESTART" at spacing 1, two more such spaces, then the
// wrap.
const TextScript ScrollScript[] = SCROLL_SCRIPT;

// The backdrop's signature, repeated without end at spacing 1.
const TextScript BackdropScript[] = BACKDROP_SCRIPT;

// The logo's text at spacing 1; the stop ends the one draw call after the
// last glyph, and the wrap behind it returns the stream to the start.
const TextScript LogoScript[] = LOGO_SCRIPT;
