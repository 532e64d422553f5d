// The player's parts that need no display: key mapping, picture geometry,
// the processor scaler, screenshots and the hand-over between the intro's
// thread and the display.
#include <SDL_keycode.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "picture/picture.h"
#include "platform/pc/machine.h"
#include "player/keymap.h"
#include "player/layout.h"
#include "player/link.h"
#include "player/lone_modifier.h"
#include "player/options.h"
#include "player/scaler.h"
#include "player/screenshot.h"
#include "player/terminal_colours.h"
#include "player/terminal_keys.h"
#include "player/typematic.h"
#include "png_file.h"

namespace {

using player::Key;
using player::KeyAction;

// ------------------------------------------------------------ key mapping

struct SdlCase {
  // Labels the row. Each check streams it, so a failed expectation names the key combination
  // rather than a table index.
  const char* what;
  int32_t keycode;
  // SDL modifier bits held with the key, left and right sides as separate bits; Caps Lock and Num
  // Lock count as modifiers too.
  uint16_t mod;
  KeyAction action;
  // Character the keystroke carries, 0 for a key without one. Ctrl with a letter gives its place
  // in the alphabet (Ctrl+x is 24), and adding Alt makes it 0 again, as the Ctrl+Alt+c row shows.
  uint8_t code;
  // Scan code of the physical key, which stays the same whatever the shift state: 1 and ! are both
  // 0x02. The rows whose action is the player's own, such as F11 or PrintScreen, have 0 here and
  // in code.
  uint8_t scan;
};

// Character codes and set-1 scan codes of a US keyboard as the PC BIOS
// reports them through int 16h.
const SdlCase SdlCases[] = {
    {"a", SDLK_a, KMOD_NONE, KeyAction::Keystroke, 'a', 0x1E},
    {"Shift+a", SDLK_a, KMOD_LSHIFT, KeyAction::Keystroke, 'A', 0x1E},
    {"right Shift+z", SDLK_z, KMOD_RSHIFT, KeyAction::Keystroke, 'Z', 0x2C},
    {"Caps Lock a", SDLK_a, KMOD_CAPS, KeyAction::Keystroke, 'A', 0x1E},
    {"Caps Lock Shift+a", SDLK_a, KMOD_CAPS | KMOD_LSHIFT, KeyAction::Keystroke,
     'a', 0x1E},
    {"Caps Lock 1", SDLK_1, KMOD_CAPS, KeyAction::Keystroke, '1', 0x02},
    {"Caps Lock ;", SDLK_SEMICOLON, KMOD_CAPS, KeyAction::Keystroke, ';', 0x27},
    {"q", SDLK_q, KMOD_NONE, KeyAction::Keystroke, 'q', 0x10},
    {"m", SDLK_m, KMOD_NONE, KeyAction::Keystroke, 'm', 0x32},
    {"y", SDLK_y, KMOD_NONE, KeyAction::Keystroke, 'y', 0x15},
    {"Shift+n", SDLK_n, KMOD_LSHIFT, KeyAction::Keystroke, 'N', 0x31},
    {"1", SDLK_1, KMOD_NONE, KeyAction::Keystroke, '1', 0x02},
    {"Shift+1", SDLK_1, KMOD_LSHIFT, KeyAction::Keystroke, '!', 0x02},
    {"Shift+2", SDLK_2, KMOD_LSHIFT, KeyAction::Keystroke, '@', 0x03},
    {"Shift+6", SDLK_6, KMOD_LSHIFT, KeyAction::Keystroke, '^', 0x07},
    {"Shift+9", SDLK_9, KMOD_LSHIFT, KeyAction::Keystroke, '(', 0x0A},
    {"Shift+0", SDLK_0, KMOD_LSHIFT, KeyAction::Keystroke, ')', 0x0B},
    {"-", SDLK_MINUS, KMOD_NONE, KeyAction::Keystroke, '-', 0x0C},
    {"Shift+-", SDLK_MINUS, KMOD_LSHIFT, KeyAction::Keystroke, '_', 0x0C},
    {"Shift+=", SDLK_EQUALS, KMOD_LSHIFT, KeyAction::Keystroke, '+', 0x0D},
    {"[", SDLK_LEFTBRACKET, KMOD_NONE, KeyAction::Keystroke, '[', 0x1A},
    {"Shift+]", SDLK_RIGHTBRACKET, KMOD_LSHIFT, KeyAction::Keystroke, '}',
     0x1B},
    {"Shift+\\", SDLK_BACKSLASH, KMOD_LSHIFT, KeyAction::Keystroke, '|', 0x2B},
    {"Shift+;", SDLK_SEMICOLON, KMOD_LSHIFT, KeyAction::Keystroke, ':', 0x27},
    {"'", SDLK_QUOTE, KMOD_NONE, KeyAction::Keystroke, '\'', 0x28},
    {"Shift+'", SDLK_QUOTE, KMOD_LSHIFT, KeyAction::Keystroke, '"', 0x28},
    {"Shift+`", SDLK_BACKQUOTE, KMOD_LSHIFT, KeyAction::Keystroke, '~', 0x29},
    {"Shift+,", SDLK_COMMA, KMOD_LSHIFT, KeyAction::Keystroke, '<', 0x33},
    {".", SDLK_PERIOD, KMOD_NONE, KeyAction::Keystroke, '.', 0x34},
    {"Shift+/", SDLK_SLASH, KMOD_LSHIFT, KeyAction::Keystroke, '?', 0x35},
    {"Enter", SDLK_RETURN, KMOD_NONE, KeyAction::Keystroke, 13, 0x1C},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, KeyAction::Keystroke, 27, 0x01},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyAction::Keystroke, 8, 0x0E},
    {"Tab", SDLK_TAB, KMOD_NONE, KeyAction::Keystroke, 9, 0x0F},
    {"Space", SDLK_SPACE, KMOD_NONE, KeyAction::Keystroke, 32, 0x39},
    {"Shift+Space", SDLK_SPACE, KMOD_LSHIFT, KeyAction::Keystroke, 32, 0x39},
    {"Ctrl+a", SDLK_a, KMOD_LCTRL, KeyAction::Keystroke, 1, 0x1E},
    {"Ctrl+c", SDLK_c, KMOD_RCTRL, KeyAction::Interrupt, 3, 0x2E},
    {"Ctrl+Shift+C", SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, KeyAction::Interrupt, 3,
     0x2E},
    {"Ctrl+z", SDLK_z, KMOD_LCTRL, KeyAction::Suspend, 26, 0x2C},
    {"Ctrl+Alt+c", SDLK_c, KMOD_LCTRL | KMOD_LALT, KeyAction::Keystroke, 0,
     0x2E},
    {"Ctrl+x", SDLK_x, KMOD_LCTRL, KeyAction::Keystroke, 24, 0x2D},
    {"Ctrl+[", SDLK_LEFTBRACKET, KMOD_LCTRL, KeyAction::Keystroke, 27, 0x1A},
    {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, KeyAction::Keystroke, 10, 0x1C},
    {"Alt+x", SDLK_x, KMOD_LALT, KeyAction::Keystroke, 0, 0x2D},
    {"F1", SDLK_F1, KMOD_NONE, KeyAction::Keystroke, 0, 0x3B},
    {"F10", SDLK_F10, KMOD_NONE, KeyAction::Keystroke, 0, 0x44},
    {"F12", SDLK_F12, KMOD_NONE, KeyAction::Keystroke, 0, 0x58},
    {"Up", SDLK_UP, KMOD_NONE, KeyAction::Keystroke, 0, 0x48},
    {"Down", SDLK_DOWN, KMOD_NONE, KeyAction::Keystroke, 0, 0x50},
    {"Left", SDLK_LEFT, KMOD_NONE, KeyAction::Keystroke, 0, 0x4B},
    {"Right", SDLK_RIGHT, KMOD_NONE, KeyAction::Keystroke, 0, 0x4D},
    {"Home", SDLK_HOME, KMOD_NONE, KeyAction::Keystroke, 0, 0x47},
    {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, KeyAction::Keystroke, 0, 0x51},
    {"Insert", SDLK_INSERT, KMOD_NONE, KeyAction::Keystroke, 0, 0x52},
    {"Delete", SDLK_DELETE, KMOD_NONE, KeyAction::Keystroke, 0, 0x53},
    {"left Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, KeyAction::Keystroke, 0,
     0x2A},
    {"right Shift alone", SDLK_RSHIFT, KMOD_RSHIFT, KeyAction::Keystroke, 0,
     0x36},
    {"Ctrl alone", SDLK_LCTRL, KMOD_LCTRL, KeyAction::Keystroke, 0, 0x1D},
    {"Alt alone", SDLK_LALT, KMOD_LALT, KeyAction::Keystroke, 0, 0x38},
    {"Caps Lock alone", SDLK_CAPSLOCK, KMOD_NONE, KeyAction::Keystroke, 0,
     0x3A},
    {"keypad 7, Num Lock", SDLK_KP_7, KMOD_NUM, KeyAction::Keystroke, '7',
     0x47},
    {"keypad 7, no Num Lock", SDLK_KP_7, KMOD_NONE, KeyAction::Keystroke, 0,
     0x47},
    {"keypad 7, Num Lock and Shift", SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT,
     KeyAction::Keystroke, 0, 0x47},
    {"keypad point, Num Lock", SDLK_KP_PERIOD, KMOD_NUM, KeyAction::Keystroke,
     '.', 0x53},
    {"keypad +", SDLK_KP_PLUS, KMOD_NONE, KeyAction::Keystroke, '+', 0x4E},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, KeyAction::Keystroke, 13, 0x1C},
    {"a media key", SDLK_AUDIOPLAY, KMOD_NONE, KeyAction::Keystroke, 0, 0},
    {"F11", SDLK_F11, KMOD_NONE, KeyAction::ToggleFullscreen, 0, 0},
    {"Alt+Enter", SDLK_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen, 0, 0},
    {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, KeyAction::ToggleFullscreen, 0,
     0},
    {"PrintScreen", SDLK_PRINTSCREEN, KMOD_NONE, KeyAction::SaveScreenshot, 0,
     0},
    {"Ctrl+F5", SDLK_F5, KMOD_RCTRL, KeyAction::SaveScreenshot, 0, 0},
    {"F5", SDLK_F5, KMOD_NONE, KeyAction::Keystroke, 0, 0x3F},
    {"Shift+F5", SDLK_F5, KMOD_LSHIFT, KeyAction::Keystroke, 0, 0x3F},
};

// Runs each row through KeyFromSdl and compares all three fields. The checks are EXPECT, not
// ASSERT, so one wrong row doesn't hide the rows after it.
TEST(PlayerKeys, SdlKeysGiveTheBiosCodesOfAUsKeyboard) {
  for (const SdlCase& c : SdlCases) {
    const Key key = player::KeyFromSdl(c.keycode, c.mod);
    EXPECT_EQ(key.action, c.action) << c.what;
    EXPECT_EQ(key.code, c.code) << c.what;
    EXPECT_EQ(key.scan, c.scan) << c.what;
  }
}

// The browser names a key by its place (KeyboardEvent.code); each place
// must give what the desktop window gives for the same key and shift state.
TEST(PlayerKeys, PlacesGiveTheCodesOfTheSameSdlKeys) {
  // Holds no expected codes: KeyFromSdl supplies them for the same key and modifiers, so the two
  // mappings are held to each other while SdlCases pins the values themselves.
  struct PlaceCase {
    const char* position;
    int32_t keycode;
    uint16_t mod;
  };
  constexpr PlaceCase Cases[] = {
      {"KeyA", SDLK_a, KMOD_LSHIFT},
      {"KeyZ", SDLK_z, KMOD_CAPS},
      {"KeyC", SDLK_c, KMOD_LCTRL},
      {"KeyZ", SDLK_z, KMOD_RCTRL},
      {"KeyX", SDLK_x, KMOD_LALT},
      {"Digit2", SDLK_2, KMOD_LSHIFT},
      {"Backquote", SDLK_BACKQUOTE, KMOD_LSHIFT},
      {"Slash", SDLK_SLASH, KMOD_NONE},
      {"Space", SDLK_SPACE, KMOD_NONE},
      {"Enter", SDLK_RETURN, KMOD_LCTRL},
      {"Enter", SDLK_RETURN, KMOD_LALT},
      {"Backspace", SDLK_BACKSPACE, KMOD_LCTRL},
      {"Escape", SDLK_ESCAPE, KMOD_NONE},
      {"F1", SDLK_F1, KMOD_NONE},
      {"F11", SDLK_F11, KMOD_NONE},
      {"ArrowLeft", SDLK_LEFT, KMOD_NONE},
      {"Delete", SDLK_DELETE, KMOD_NONE},
      {"ShiftRight", SDLK_RSHIFT, KMOD_RSHIFT},
      {"AltLeft", SDLK_LALT, KMOD_LALT},
      {"Numpad7", SDLK_KP_7, KMOD_NUM},
      {"Numpad7", SDLK_KP_7, KMOD_NONE},
      {"NumpadDecimal", SDLK_KP_PERIOD, KMOD_NUM | KMOD_LSHIFT},
      {"NumpadEnter", SDLK_KP_ENTER, KMOD_NONE},
      {"NumpadMultiply", SDLK_KP_MULTIPLY, KMOD_NONE},
      {"PrintScreen", SDLK_PRINTSCREEN, KMOD_NONE},
      {"F5", SDLK_F5, KMOD_LCTRL},
      {"MediaPlayPause", SDLK_AUDIOPLAY, KMOD_NONE},
  };
  for (const PlaceCase& c : Cases) {
    // The five flags go in by position as shift, ctrl, alt, caps and num. All are bool, so the
    // compiler would not notice two of them swapped. KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover
    // the left and right bit, so either side sets the flag.
    const player::Modifiers mods{
        (c.mod & KMOD_SHIFT) != 0, (c.mod & KMOD_CTRL) != 0,
        (c.mod & KMOD_ALT) != 0, (c.mod & KMOD_CAPS) != 0,
        (c.mod & KMOD_NUM) != 0};
    const Key place = player::KeyFromPosition(c.position, mods);
    const Key sdl = player::KeyFromSdl(c.keycode, c.mod);
    EXPECT_EQ(place.action, sdl.action) << c.position;
    EXPECT_EQ(place.code, sdl.code) << c.position;
    EXPECT_EQ(place.scan, sdl.scan) << c.position;
  }
  // Positions have their own modifier test beside the one for SDL keycodes, since a place name
  // such as ControlRight has no keycode to look up.
  EXPECT_TRUE(player::IsModifierPosition("ControlRight"));
  EXPECT_FALSE(player::IsModifierPosition("KeyA"));
}

// Caps Lock counts as a modifier here, although it is a toggle; letters and function keys do not.
TEST(PlayerKeys, ModifiersAloneDoNotRepeat) {
  EXPECT_TRUE(player::IsModifierKey(SDLK_LSHIFT));
  EXPECT_TRUE(player::IsModifierKey(SDLK_RALT));
  EXPECT_TRUE(player::IsModifierKey(SDLK_CAPSLOCK));
  EXPECT_FALSE(player::IsModifierKey(SDLK_a));
  EXPECT_FALSE(player::IsModifierKey(SDLK_F1));
}

// A held key repeats as a PC's typematic does: first after 500 ms, then
// every 92 ms (10.9 a second), until it is let go.
TEST(PlayerKeys, AHeldKeyRepeatsAtTheTypematicPace) {
  player::TypematicRepeat typematic;
  // -1 means there is no repeat to wait for, which keeps it apart from 0, a repeat due at once.
  EXPECT_EQ(typematic.MillisToNext(0), -1);  // nothing held
  // The start lies 256 ticks before the 32-bit wrap, so pressed + 499 is really 243. Elapsed time
  // must come from unsigned subtraction; comparing the tick values directly would take the later
  // moment for the earlier one.
  const uint32_t pressed = 0xFFFFFF00u;      // the tick count wraps meanwhile
  typematic.Press(SDLK_a, pressed);
  // TakeDue returns how many repeats have come due since the last call and uses them up, so the
  // order of these calls matters: each result depends on what the earlier ones took.
  EXPECT_EQ(typematic.TakeDue(pressed + 499), 0u);
  EXPECT_EQ(typematic.MillisToNext(pressed + 499), 1);
  EXPECT_EQ(typematic.TakeDue(pressed + 500), 1u);
  // The second repeat is due at 500 + 92 = 592 ms, so one millisecond earlier there is still
  // nothing.
  EXPECT_EQ(typematic.TakeDue(pressed + 591), 0u);
  EXPECT_EQ(typematic.TakeDue(pressed + 592), 1u);
  // A second held in all: repeats at 500, 592, 684, 776, 868 and 960 ms.
  EXPECT_EQ(typematic.TakeDue(pressed + 1000), 4u);
  // Six repeats have been taken by now, so the next is due at 500 + 6 * 92 = 1052 ms, 52 ms away.
  // The schedule counts from the press and not from the late call at 1000 ms, so polling late does
  // not slow the pace.
  EXPECT_EQ(typematic.MillisToNext(pressed + 1000), 52);
  // Letting go also drops repeats that would have come due since the last call: at 5000 ms there
  // is nothing to take.
  typematic.Release();
  EXPECT_EQ(typematic.TakeDue(pressed + 5000), 0u);
  EXPECT_EQ(typematic.MillisToNext(pressed + 5000), -1);
}

// A modifier let go alone is a keystroke once the focus has stayed for the
// grace; another key, or the focus going, makes it none.
TEST(PlayerKeys, AModifierAloneIsAKeyOnlyWhenTheFocusStays) {
  // What the modifier yields if it turns out to be a keystroke of its own: no character, only the
  // scan code of Alt.
  const Key alt{KeyAction::Keystroke, 0, 0x38};
  // 64 ticks before the 32-bit wrap, so the later times here are numerically smaller than t.
  const uint32_t t = 0xFFFFFFC0u;  // the tick count wraps meanwhile
  const uint32_t grace = player::LoneModifier::GraceMs;
  // Filled in by TakeDue. It starts with scan code 0, so finding 0x38 in it later proves that the
  // call wrote it.
  Key key{KeyAction::None, 0, 0};

  player::LoneModifier lone;
  EXPECT_EQ(lone.MillisToNext(t), -1);
  // Press takes the SDL keycode, to match the release against, and the keystroke to deliver if the
  // modifier stays alone.
  lone.Press(SDLK_LALT, alt);
  EXPECT_EQ(lone.MillisToNext(t), -1);  // held: nothing to come yet
  lone.Release(SDLK_LALT, t);
  // The grace runs from the release, not from the press: 10 ms after it, grace - 10 are left.
  EXPECT_EQ(lone.MillisToNext(t + 10), static_cast<int32_t>(grace - 10));
  EXPECT_FALSE(lone.TakeDue(t + grace - 1, key));
  // Due exactly at the end of the grace, not one tick after it. Taking the key also clears it, so
  // the later call finds nothing.
  ASSERT_TRUE(lone.TakeDue(t + grace, key));
  EXPECT_EQ(key.scan, 0x38);
  EXPECT_FALSE(lone.TakeDue(t + 10 * grace, key));  // once

  // Alt+Tab: the focus goes right after the release.
  lone.Press(SDLK_LALT, alt);
  lone.Release(SDLK_LALT, t);
  // Cancels a release that is still within its grace, so no keystroke arrives however long one
  // waits, and the wait goes back to -1.
  lone.FocusLost();
  EXPECT_FALSE(lone.TakeDue(t + 10 * grace, key));
  EXPECT_EQ(lone.MillisToNext(t + 10 * grace), -1);

  // Alt+x: not alone; and a release of another key than the one held.
  Key first{KeyAction::None, 0, 0};
  lone.Press(SDLK_LALT, alt);
  // The modifier is still held when the other key comes, so it belongs to a combination: there is
  // no keystroke to send ahead, and Other says so by returning false.
  EXPECT_FALSE(lone.Other(first));
  lone.Release(SDLK_LALT, t);
  lone.Press(SDLK_LALT, alt);
  // Left Alt was pressed but right Alt is released. The keycodes differ, so this release does not
  // complete a lone press and nothing comes due.
  lone.Release(SDLK_RALT, t);
  EXPECT_FALSE(lone.TakeDue(t + 10 * grace, key));

  // A key pressed within the grace: the modifier's keystroke goes first.
  lone.Press(SDLK_LSHIFT, {KeyAction::Keystroke, 0, 0x2A});
  lone.Release(SDLK_LSHIFT, t);
  // Here the modifier had already been let go, so its keystroke is owed. Other hands it out early,
  // to be sent before the new key, and uses it up: waiting out the grace afterwards gives no
  // second one.
  ASSERT_TRUE(lone.Other(first));
  EXPECT_EQ(first.scan, 0x2A);
  EXPECT_FALSE(lone.TakeDue(t + 10 * grace, key));
}

// One chunk of terminal input and what must come of it, including how much of the chunk may be
// consumed.
struct TerminalCase {
  const char* what;
  std::string bytes;
  // True when no more bytes will follow. It settles the ambiguous cases: a lone ESC is held back
  // while false, because a sequence may follow, but becomes the Escape key when true.
  bool final;
  // Bytes consumed from the front. The rest must be offered again with later input: for "ab" and
  // ESC it is 2, which leaves the ESC waiting for what comes next.
  size_t used;
  // Expected keystrokes in order. A sequence or character that cannot be mapped still gives one
  // key, with both codes 0: the two bytes of the accented letter make a single such key, not two.
  std::vector<Key> keys;
};

// Shortens the table rows for plain keystrokes. Ctrl-C and Ctrl-Z write out their Key instead,
// because their action is another one.
Key Press(uint8_t code, uint8_t scan) {
  return {KeyAction::Keystroke, code, scan};
}

// What a terminal in raw mode sends for the same keys: characters as they
// are, DEL for Backspace, CR for Enter, escape sequences for the keys
// without a character.
const TerminalCase TerminalCases[] = {
    {"a", "a", false, 1, {Press('a', 0x1E)}},
    {"A", "A", false, 1, {Press('A', 0x1E)}},
    {"!", "!", false, 1, {Press('!', 0x02)}},
    {"?", "?", false, 1, {Press('?', 0x35)}},
    {"space", " ", false, 1, {Press(32, 0x39)}},
    {"Enter", "\r", false, 1, {Press(13, 0x1C)}},
    {"Backspace as DEL", "\x7f", false, 1, {Press(8, 0x0E)}},
    {"Backspace as BS", "\x08", false, 1, {Press(8, 0x0E)}},
    {"Tab", "\t", false, 1, {Press(9, 0x0F)}},
    {"Ctrl+A", "\x01", false, 1, {Press(1, 0x1E)}},
    {"Ctrl-C", "\x03", false, 1, {{KeyAction::Interrupt, 3, 0x2E}}},
    {"Ctrl-Z", "\x1a", false, 1, {{KeyAction::Suspend, 26, 0x2C}}},
    {"Escape, more may follow", "\x1b", false, 0, {}},
    {"Escape alone", "\x1b", true, 1, {Press(27, 0x01)}},
    {"Escape, then a",
     "\x1b\x1b"
     "a",
     false,
     3,
     {Press(27, 0x01), Press(0, 0x1E)}},
    {"Up", "\x1b[A", false, 3, {Press(0, 0x48)}},
    {"Left in application mode", "\x1bOD", false, 3, {Press(0, 0x4B)}},
    {"Ctrl+Right", "\x1b[1;5C", false, 6, {Press(0, 0x4D)}},
    {"F1", "\x1bOP", false, 3, {Press(0, 0x3B)}},
    {"F5", "\x1b[15~", false, 5, {Press(0, 0x3F)}},
    {"F12", "\x1b[24~", false, 5, {Press(0, 0x58)}},
    {"Delete", "\x1b[3~", false, 4, {Press(0, 0x53)}},
    {"Page Up", "\x1b[5~", false, 4, {Press(0, 0x49)}},
    {"a sequence cut short", "\x1b[1", false, 0, {}},
    {"a sequence cut short, for good", "\x1b[1", true, 3, {Press(0, 0)}},
    {"Alt+x", "\x1bx", false, 2, {Press(0, 0x2D)}},
    {"letters, then Escape that may go on",
     "ab\x1b",
     false,
     2,
     {Press('a', 0x1E), Press('b', 0x30)}},
    {"a character beyond ASCII",
     "\xc3\xa9"
     "b",
     false,
     3,
     {Press(0, 0), Press('b', 0x30)}},
};

// Checks the consumed length as well as the keys. A parser that swallowed an unfinished sequence
// could give the right keys here and still lose the start of the next one.
TEST(PlayerKeys, TerminalBytesGiveTheSameCodes) {
  for (const TerminalCase& c : TerminalCases) {
    std::vector<Key> keys;
    const size_t used = player::KeysFromTerminal(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
        c.final, keys);
    EXPECT_EQ(used, c.used) << c.what;
    // Must be an ASSERT: the loop below indexes both vectors by the same i and would run past the
    // shorter one.
    ASSERT_EQ(keys.size(), c.keys.size()) << c.what;
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].action, c.keys[i].action) << c.what << " #" << i;
      EXPECT_EQ(keys[i].code, c.keys[i].code) << c.what << " #" << i;
      EXPECT_EQ(keys[i].scan, c.keys[i].scan) << c.what << " #" << i;
    }
  }
}

// --------------------------------------------------------------- geometry

TEST(PlayerLayout, DefaultSizeIsTheLargestMultipleIn3QuartersOfTheDesktop) {
  // One multiplier of 320 x 240 serves both axes, the smaller of the two quotients. 1920 x 1080
  // leaves 1440 x 810, which holds 4 across but 3 down, so 3 is used and the window is 960 x 720.
  struct {
    player::Size desktop, expected;
  } cases[] = {
      {{1920, 1080}, {960, 720}},    // 1440 x 810: 4 across, 3 down
      {{1280, 1024}, {960, 720}},    // 960 x 768: 3 and 3
      {{2560, 1440}, {1280, 960}},   // 1920 x 1080: 6 and 4
      {{3840, 2160}, {1920, 1440}},  // 2880 x 1620: 9 and 6
      {{1024, 768}, {640, 480}},     // 768 x 576: 2 and 2
      {{800, 600}, {320, 240}},      // 600 x 450: 1 and 1
      {{640, 400}, {320, 240}},      // 480 x 300: 1 and 1
      {{320, 200}, {320, 240}},      // too small for one: still one
  };
  for (const auto& c : cases) {
    // The multiplier never falls below 1. A 320 x 200 desktop leaves 240 x 150, which holds no
    // whole picture, yet the result is 320 x 240 and so taller than the desktop itself.
    const player::Size size = player::DefaultWindowSize(c.desktop);
    EXPECT_EQ(size.width, c.expected.width) << c.desktop.width;
    EXPECT_EQ(size.height, c.expected.height) << c.desktop.width;
  }
}

// The limiting side is filled and the other follows from 4:3, with the rest split evenly. For 1000
// x 1000 the height is 750 and the top bar (1000 - 750) / 2 = 125. An odd remainder rounds down,
// so 1601 wide starts at x = 0 and leaves its spare column at the right.
TEST(PlayerLayout, PictureIsLetterboxedAtFourByThree) {
  struct {
    player::Size output;
    player::Rect expected;
  } cases[] = {
      {{960, 720}, {0, 0, 960, 720}},
      {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
      {{1000, 1000}, {0, 125, 1000, 750}},   // bars above and below
      {{1601, 1200}, {0, 0, 1600, 1200}},    // the odd column stays black
      {{321, 240}, {0, 0, 320, 240}},
  };
  for (const auto& c : cases) {
    const player::Rect r = player::FitFourByThree(c.output);
    EXPECT_EQ(r.x, c.expected.x) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.y, c.expected.y) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.width, c.expected.width) << c.output.width;
    EXPECT_EQ(r.height, c.expected.height) << c.output.width;
  }
}

// Each factor is the target divided by 320 or 200, rounded up, so the enlarged picture is never
// smaller than the target and filtering only shrinks it. 1440 x 1080 gives 4.5 and 5.4, hence 5
// and 6; even 319 x 199 gets a factor of 1.
TEST(PlayerLayout, PrescaleReachesTheTargetInWholeSteps) {
  struct {
    player::Size target, factors;
  } cases[] = {
      {{960, 720}, {3, 4}},    // 960 x 800, then 800 lines down to 720
      {{1600, 1200}, {5, 6}},  // exact: no filtering at all
      {{1440, 1080}, {5, 6}},  // 1600 x 1200 down to 1440 x 1080
      {{320, 240}, {1, 2}},   {{319, 199}, {1, 1}},
  };
  for (const auto& c : cases) {
    const player::Size f = player::PrescaleFactors(c.target);
    EXPECT_EQ(f.width, c.factors.width) << c.target.width;
    EXPECT_EQ(f.height, c.factors.height) << c.target.height;
  }
}

TEST(PlayerLayout, TerminalPictureFitsAtFourByThree) {
  struct {
    player::Size terminal;
    // Height of one character cell divided by its width. The columns needed for a given number of
    // rows grow with it: rows * 4 / 3 * aspect.
    double aspect;
    player::Size cells;
  } cases[] = {
      // Cells twice as tall as wide: w cells across, h rows, w = 8h / 3.
      {{80, 24}, 2.0, {64, 24}},   {{100, 30}, 2.0, {80, 30}},
      {{80, 60}, 2.0, {80, 30}},    // narrow: the width decides
      {{200, 50}, 2.5, {167, 50}},  // taller cells: more columns
      {{1, 1}, 2.0, {1, 1}},
  };
  for (const auto& c : cases) {
    // The rows decide unless the columns they need do not fit. 50 rows at 2.5 need 166.7 columns,
    // rounded to 167; 60 rows at 2.0 would need 160, so with 80 available the width decides and
    // gives 80 * 3 / 4 / 2 = 30 rows. Neither side drops below 1.
    const player::Size s = player::TerminalPictureCells(c.terminal, c.aspect);
    EXPECT_EQ(s.width, c.cells.width) << c.terminal.width;
    EXPECT_EQ(s.height, c.cells.height) << c.terminal.width;
  }
}

// ---------------------------------------------------------------- scaling

TEST(PlayerScaler, AnExactMultipleIsNearestNeighbour) {
  // The arguments are the output length, the source length and the whole-number prescale. There is
  // one tap for each output position, naming the source positions it reads.
  const auto taps = player::Scaler::Taps(1600, 320, 5);
  ASSERT_EQ(taps.size(), 1600u);
  for (int i = 0; i < 1600; ++i) {
    EXPECT_EQ(taps[i].first, i / 5) << i;
    // Weight 0 means the output is the first source position alone, with nothing blended in.
    EXPECT_EQ(taps[i].weight, 0) << i;
  }
}

TEST(PlayerScaler, FilteringBlendsAtMostOneOutputPixelPerEdge) {
  // 200 lines enlarged 4 times to 800, then filtered to 720: every source
  // line covers 3.6 output lines, and only where two lines meet is one
  // output line a blend of both.
  const auto taps = player::Scaler::Taps(720, 200, 4);
  ASSERT_EQ(taps.size(), 720u);
  // Both counters are indexed by source line. A blend is counted for the upper of its two lines,
  // so blends[y] describes the edge between y and y + 1.
  std::vector<int> pure(200, 0), blends(200, 0);
  int previous = 0;
  for (int j = 0; j < 720; ++j) {
    const auto& t = taps[j];
    // The source positions must never step backwards down the output, or lines would appear out of
    // order.
    EXPECT_GE(t.first, previous) << j;
    previous = t.first;
    if (t.weight == 0) {
      ++pure[t.first];
    } else {
      // A blend may only mix direct neighbours; anything wider would smear detail over several
      // lines.
      EXPECT_EQ(t.second, t.first + 1) << j;
      // Weights are in 256ths. A full 256 would be the second line alone, which is no blend.
      EXPECT_LT(t.weight, 256) << j;
      ++blends[t.first];
    }
  }
  for (int y = 0; y < 200; ++y) {
    EXPECT_GE(pure[y], 2) << y;  // of 3.6 lines, at least 2 are pure
    EXPECT_LE(pure[y] + blends[y], 4) << y;
    EXPECT_LE(blends[y], 1) << y;
  }
}

TEST(PlayerScaler, OnlyChangedRowsAreRedrawn) {
  player::Scaler scaler;
  // The output size has to be set before Render, which is given only a buffer and its pitch.
  scaler.Resize({960, 720});
  picture::Picture picture;
  // The palette holds three bytes for each colour, red, green and blue, in the range 0 to 63. The
  // full 63 must come out as 255, as the pixel checks below expect.
  picture.dac[3 * 1 + 0] = 63;  // colour 1: red
  picture.dac[3 * 2 + 2] = 63;  // colour 2: blue
  for (int y = 0; y < 200; ++y) {
    // Even rows are red and odd rows blue, so reading a neighbouring row by mistake shows as the
    // wrong colour.
    std::memset(picture.pixels + 320 * y, y % 2 ? 2 : 1, 320);
  }
  const int pitch = 960 * 4;
  // 0xEE marks bytes that were not written. Neither red, blue nor a blend of the two has any
  // green, so a drawn pixel cannot be mistaken for the marker.
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * 720, 0xEE);
  int first = -1, last = -1;
  // A null row list means that every row is drawn. The numbers after the pitch are the bit
  // positions of red, green and blue in a pixel; first and last receive the range of output rows
  // written, with last just past the end.
  scaler.Render(picture, nullptr, out.data(), pitch, 16, 8, 0, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 720);
  // Copies the four bytes out as one 32-bit pixel and drops the top byte, which carries no colour
  // and is not checked.
  auto pixel = [&](int x, int y) {
    uint32_t p;
    std::memcpy(&p, &out[static_cast<size_t>(y) * pitch + 4 * x], 4);
    return p & 0xFFFFFF;
  };
  // Source line 10 covers output lines 36 to 39.6: its middle is pure red.
  EXPECT_EQ(pixel(0, 37), 0xFF0000u);
  EXPECT_EQ(pixel(959, 38), 0xFF0000u);
  EXPECT_EQ(pixel(500, 41), 0x0000FFu);  // line 11

  // Wipes the full drawing, so that anything found afterwards comes from the second Render alone.
  std::fill(out.begin(), out.end(), 0xEE);
  // One flag for each of the 200 source rows, not for output rows; the scaler works out which
  // output rows depend on them.
  bool changed[200] = {};
  changed[10] = true;
  scaler.Render(picture, changed, out.data(), pitch, 16, 8, 0, first, last);
  // The output lines that sample line 10: 36 to 39, and the blends next to
  // it; nothing else is touched.
  EXPECT_GE(first, 35);
  EXPECT_LE(first, 36);
  EXPECT_GE(last, 40);
  EXPECT_LE(last, 41);
  for (int y = 0; y < 720; ++y) {
    // One column is enough to stand for the row. The reported range has to match the rows really
    // written in both directions: none missed inside it and none touched outside.
    const bool written = pixel(3, y) != 0xEEEEEEu;
    EXPECT_EQ(written, y >= first && y < last) << y;
  }
  EXPECT_EQ(pixel(0, 37), 0xFF0000u);
}

TEST(PlayerScaler, ChannelsGoWhereTheSurfaceWantsThem) {
  player::Scaler scaler;
  scaler.Resize({320, 240});
  picture::Picture picture;
  // Colour 1 starts at byte 3, after the three bytes of colour 0.
  picture.dac[3] = 63;      // colour 1: red
  picture.dac[3 + 1] = 32;  // and some green
  std::memset(picture.pixels, 1, sizeof picture.pixels);
  std::vector<uint8_t> out(320 * 4 * 240);
  int first, last;
  // A surface with blue high and red low (as ABGR8888 keeps them).
  scaler.Render(picture, nullptr, out.data(), 320 * 4, 0, 8, 16, first, last);
  uint32_t p;
  std::memcpy(&p, &out[4 * (320 * 100 + 100)], 4);
  // The shifts 0, 8 and 16 put red in the lowest byte. Green 32 widens to 32 * 255 / 63 = 129.5,
  // rounded to 130 or 0x82.
  EXPECT_EQ(p & 0xFFFFFF, 0x0082FFu);  // red 255, green 130, blue 0
}

// ------------------------------------------------------------- screenshot

TEST(PlayerScreenshot, IsA1600By1200PngOf5By6Blocks) {
  picture::Picture picture;
  for (int i = 0; i < 64000; ++i) {
    // The colour number is x + y modulo 256, so it changes by one with every step across or down,
    // and a block shifted by a single pixel gives a wrong colour.
    picture.pixels[i] = static_cast<uint8_t>(i % 320 + i / 320);
  }
  // Gives all 256 entries different colours, so a mixed-up palette index cannot go unnoticed: i /
  // 4 in blue together with i % 64 in red determines i. Every value stays within 0 to 63.
  for (int i = 0; i < 256; ++i) {
    picture.dac[3 * i] = static_cast<uint8_t>(i % 64);
    picture.dac[3 * i + 1] = static_cast<uint8_t>(63 - i % 64);
    picture.dac[3 * i + 2] = static_cast<uint8_t>(i / 4);
  }
  std::string dir = testing::TempDir() + "player-shot-XXXXXX";
  // mkdtemp replaces the X characters in place, so dir must be writable and afterwards holds the
  // real name. The directory is new and empty, which is why the first file can be expected to be
  // number 001.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::string error;
  // An empty path signals failure, with the reason left in error.
  const std::string path = player::SaveScreenshot(dir, picture, error);
  ASSERT_FALSE(path.empty()) << error;
  EXPECT_EQ(path, dir + "/intro-001.png");
  const DecodedPng png = ReadPng(path);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 1600u);
  ASSERT_EQ(png.height, 1200u);
  ASSERT_EQ(png.depth, 8);
  // The colour of image pixel (x, y), through the palette if it has one.
  const auto at = [&](int x, int y) {
    const size_t i = static_cast<size_t>(y) * 1600 + x;
    // With a palette, a pixel is one byte that indexes it; without one, it is three bytes of
    // colour. Either form passes, since only the resulting colour is compared.
    const uint8_t* p = png.palette.empty() ? &png.pixels[3 * i]
                                           : &png.palette[3 * png.pixels[i]];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  };
  auto expected = [&](int x, int y) {
    const uint8_t c = picture.pixels[320 * y + x];
    const uint8_t* d = &picture.dac[3 * c];
    // Widens 0..63 to 0..255 with rounding: 0 stays 0, 63 gives 255 and 32 gives (8160 + 31) / 63
    // = 130.
    auto widen = [](int v) {
      return static_cast<uint32_t>((v * 255 + 31) / 63);
    };
    return widen(d[0]) << 16 | widen(d[1]) << 8 | widen(d[2]);
  };
  // Samples the edges of the picture, their neighbours and some points inside, which catches
  // offsets at either end without comparing nearly two million pixels.
  for (int y : {0, 1, 99, 199}) {
    for (int x : {0, 1, 160, 319}) {
      // The whole 5 x 6 block, its corners included.
      for (int dy : {0, 5}) {
        for (int dx : {0, 4}) {
          EXPECT_EQ(at(5 * x + dx, 6 * y + dy), expected(x, y))
              << x << "," << y;
        }
      }
    }
  }
  // A second shot takes the next free name; the first stays.
  const std::string second = player::SaveScreenshot(dir, picture, error);
  // The name is chosen by looking for a free number, so an earlier screenshot is not overwritten.
  EXPECT_EQ(second, dir + "/intro-002.png");
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------ the hand-over

TEST(PlayerLink, HandsOverTheShownPictureOnly) {
  std::atomic<int> wakes{0};
  // The callback is how the link tells the display's side that there is something to look at; here
  // it only counts.
  player::Link link([&wakes] { ++wakes; });
  std::vector<uint32_t> vram(65536, 0);
  // Pixel (x, y) of the page at 0x3F00 gets colour (x + y) mod 256.
  const uint16_t start = 0x3F00;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Each video memory word holds four neighbouring pixels, one byte for each plane, so a row
      // of 320 takes 80 words. Pixel (7, 10) lies in word 0x3F00 + 800 + 1, byte 3, with the value
      // 17.
      const uint16_t offset = static_cast<uint16_t>(start + 80 * y + x / 4);
      vram[offset] |= static_cast<uint32_t>((x + y) & 0xFF) << (8 * (x % 4));
    }
  }
  uint8_t dac[768];
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
  const pc::RetraceSample sample{0, start, vram.data(), dac, 0};

  picture::Picture picture;
  // Carries from one call to the next which picture the caller has already seen, so the same one
  // is not handed out twice.
  uint64_t serial = 0;
  // Before the first retrace there is no picture at all, so the call must refuse instead of
  // handing out an empty one.
  EXPECT_FALSE(link.TakePicture(serial, picture));
  link.Retrace(sample);
  EXPECT_EQ(wakes.load(), 1);
  ASSERT_TRUE(link.TakePicture(serial, picture));
  EXPECT_EQ(picture.pixels[0], 0);
  EXPECT_EQ(picture.pixels[320 * 10 + 7], 17);
  // The last pixel of the page: 518 modulo 256 is 6. It proves that the copy starts at the page's
  // address and reaches its end.
  EXPECT_EQ(picture.pixels[320 * 199 + 319], (199 + 319) & 0xFF);
  EXPECT_EQ(std::memcmp(picture.dac, dac, 768), 0);
  EXPECT_FALSE(link.TakePicture(serial, picture));  // nothing newer

  link.WantPictures(false);  // minimised: nothing is copied
  link.Retrace(sample);
  // The retrace went by without leaving a picture, so there is still nothing newer than the one
  // already taken.
  EXPECT_FALSE(link.TakePicture(serial, picture));
}

TEST(PlayerLink, LeavingThePlanarModeWaitsForTheDisplayToClose) {
  // Atomic because the link also calls the callback on the intro's thread, while this thread waits
  // for the count to change.
  std::atomic<int> wakes{0};
  player::Link link([&wakes] { ++wakes; });
  link.PlanarMode(true);
  EXPECT_TRUE(link.PlanarWanted());
  // PlanarMode(false) has something to wait for only while the display is marked open, so this
  // comes before the thread starts.
  link.SetDisplayOpen(true);

  std::atomic<bool> returned{false};
  // Needs its own thread: PlanarMode(false) blocks until the display is closed, and this thread is
  // the one that closes it.
  std::thread intro([&] {
    link.PlanarMode(false);
    returned = true;
  });
  while (wakes.load() < 2) std::this_thread::yield();
  // The wish to leave is visible while the intro is still blocked. The display relies on that to
  // know it should close.
  EXPECT_FALSE(link.PlanarWanted());
  // Gives a call that wrongly returned at once the time to set the flag before it is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());  // the display is still open
  // Lets the intro go on. It must come before the join, which would otherwise wait forever.
  link.SetDisplayOpen(false);
  intro.join();
  EXPECT_TRUE(returned.load());
}

TEST(PlayerLink, HeldOutputIsWrittenWhenReleased) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Empties the buffered test output first, or it would end up in the pipe and be read as the
  // link's.
  std::fflush(stdout);
  // Keeps the real standard output so that it can be put back after the pipe has taken over
  // descriptor 1.
  const int saved = dup(1);
  dup2(pipeFds[1], 1);
  player::Link link([] {});
  link.HoldOutput(true);
  link.Output("closing\r\n", 9);
  // Without this the first read would block forever on the empty pipe. With it, read returns -1,
  // and not 0, because the write end is still open.
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  char buf[32];
  const ssize_t early = read(pipeFds[0], buf, sizeof buf);
  // Releasing writes the held bytes, so they come before the next output: 9 + 4 = 13 bytes in the
  // order they were given.
  link.HoldOutput(false);
  link.Output("more", 4);
  const ssize_t late = read(pipeFds[0], buf, sizeof buf);
  // Standard output is restored before any result is checked, so a failure message goes to the
  // real output and not into the pipe. That is why both reads are kept in variables.
  dup2(saved, 1);
  close(saved);
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(early, -1);  // nothing while held
  ASSERT_EQ(late, 13);
  EXPECT_EQ(std::string(buf, 13), "closing\r\nmore");
}

// ------------------------------------------------------- terminal colours

// The 256-colour palette: 16 + 36 r + 6 g + b for the cube's levels 0, 95,
// 135, 175, 215 and 255 of each channel, then 24 greys 8, 18, ..., 238.
TEST(PlayerTerminalColours, TheNearestOfThePalette) {
  // The expected indexes start at 16, so black is 16 and not 0: the first 16 colours depend on the
  // terminal's own settings and cannot be matched reliably.
  struct {
    uint32_t rgb;
    int index;
  } cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196},
      {0x00FF00, 46},  {0x0000FF, 21},  {0x5F87AF, 67},  // exactly on the cube
      {0x808080, 244},  // exactly a grey: 8 + 10 * 12
      {0x080808, 232}, {0xEEEEEE, 255}, {0x0A0A0A, 232},
      {0x2F2F2F, 236},  // 47: the grey 48, nearer than the cube's 0 or 95
      {0x641414, 52},   // (100, 20, 20): the cube's (95, 0, 0)
      {0x30FF30, 83},   // 48 is nearer to the level 95 than to 0
      {0x2FFF2F, 46},   // 47 nearer to 0
      {0x3F3F41, 238},  // nearly grey: the grey 68 beats the cube's 0 and 95
  };
  for (const auto& c : cases) {
    // Cube and greys compete by distance. For (63, 63, 65) the greys 58 and 68 are equally far in
    // red and green, and blue decides for 68: index 232 + 6 = 238.
    EXPECT_EQ(player::NearestPaletteColour(c.rgb), c.index)
        << std::hex << c.rgb;
  }
}

TEST(PlayerTerminalColours, DepthFromColortermUnlessForced) {
  using player::ColourDepth;
  struct {
    // Value of the terminal's own hint, null when unset. Only truecolor and 24bit mean full
    // colour; anything else, the empty string included, falls back to the palette.
    const char* colorterm;
    // The user's override, null when unset. A recognised value wins in either direction; an
    // unknown or empty one leaves the decision to the hint.
    const char* forced;
    ColourDepth depth;
  } cases[] = {
      {nullptr, nullptr, ColourDepth::Palette},
      {"truecolor", nullptr, ColourDepth::Full},
      {"24bit", nullptr, ColourDepth::Full},
      {"", nullptr, ColourDepth::Palette},
      {"yes", nullptr, ColourDepth::Palette},
      {"truecolor", "256", ColourDepth::Palette},
      {nullptr, "24bit", ColourDepth::Full},
      {nullptr, "truecolor", ColourDepth::Full},
      {"truecolor", "16", ColourDepth::Full},  // not a value: as if unset
      {nullptr, "", ColourDepth::Palette},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(player::ChooseColourDepth(c.colorterm, c.forced), c.depth)
        << (c.colorterm ? c.colorterm : "(unset)") << " "
        << (c.forced ? c.forced : "(unset)");
  }
}

TEST(PlayerTerminalColours, SequencesOfEitherDepth) {
  using player::ColourDepth;
  std::string out;
  const uint32_t orange = 0xFF8000;
  // False selects the foreground (38) and true the background (48). TerminalColour and
  // AppendColour must be given the same depth, because the number passed between them is an RGB
  // value in one case and a palette index in the other.
  player::AppendColour(out, false,
                       player::TerminalColour(orange, ColourDepth::Full),
                       ColourDepth::Full);
  player::AppendColour(out, true,
                       player::TerminalColour(orange, ColourDepth::Palette),
                       ColourDepth::Palette);
  // (255, 128, 0): the cube's (255, 135, 0), 16 + 180 + 12.
  EXPECT_EQ(out, "\x1b[38;2;255;128;0m\x1b[48;5;208m");
}

// ------------------------------------------------------------ command line

TEST(PlayerOptions, GiveWhatTheyName) {
  using player::Place;
  // What the options must hold after parsing. The row without arguments pins the defaults, and
  // --fullscreen leaves the place open unless another option names it.
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    Place place;
    bool fullscreen;
  } cases[] = {
      {{}, false, false, Place::Any, false},
      {{"--help"}, true, false, Place::Any, false},
      {{"-h"}, true, false, Place::Any, false},
      {{"--version"}, false, true, Place::Any, false},
      {{"--window"}, false, false, Place::Window, false},
      {{"--terminal"}, false, false, Place::Terminal, false},
      {{"--fullscreen"}, false, false, Place::Any, true},
      {{"--fullscreen", "--window"}, false, false, Place::Window, true},
      {{"--window", "--window"}, false, false, Place::Window, false},
  };
  for (const Case& c : cases) {
    // Stands for the program's name in argv[0], which the parser must skip and not treat as an
    // argument.
    std::vector<const char*> argv{"intro"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Fresh for each case, so a flag set by one command line cannot make the next one pass.
    player::PlayerOptions options;
    std::string error;
    const std::string what = ::testing::PrintToString(c.args);
    ASSERT_TRUE(player::ParseOptions(static_cast<int>(argv.size()), argv.data(),
                                     options, error))
        << what << ": " << error;
    EXPECT_EQ(options.help, c.help) << what;
    EXPECT_EQ(options.version, c.version) << what;
    EXPECT_EQ(options.place, c.place) << what;
    EXPECT_EQ(options.fullscreen, c.fullscreen) << what;
  }
}

TEST(PlayerOptions, RefuseWhatTheyDoNotTake) {
  // Command lines that must fail. Besides unknown words, these are the combinations that
  // contradict each other: a window with a terminal, and a terminal with full screen.
  struct Case {
    std::vector<const char*> args;
    const char* named;  // what the message must name
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-x"}, "-x"},
      {{"--help=yes"}, "--help=yes"},
      {{"play"}, "play"},
      {{"--window", "--terminal"}, "--window and --terminal"},
      {{"--terminal", "--fullscreen"}, "--fullscreen"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"intro"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    player::PlayerOptions options;
    std::string error;
    EXPECT_FALSE(player::ParseOptions(static_cast<int>(argv.size()),
                                      argv.data(), options, error))
        << c.named;
    // Looks for the offending argument anywhere in the message, so the wording around it can
    // change without breaking the test.
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    // The message has to stay on one line and without a trailing newline, so adding the line end
    // is left to the caller.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
