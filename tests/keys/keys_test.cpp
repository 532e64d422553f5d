// The player's keys as a PC with a US keyboard gives them to the BIOS: from
// SDL's key events, from the places browsers name, and from the bytes a
// terminal sends; the keyboard every front end drives: the typematic repeat
// of a held key, and a modifier pressed alone.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontends/terminal/terminal_keys.h"
#include "frontends/window/sdl_keys.h"
#include "keys/keyboard.h"
#include "keys/keymap.h"

namespace {

using keys::Key;
using keys::KeyAction;
using keys::Press;

// An SDL key press as the window takes it: `keycode` an SDL_Keycode, `mod`
// its SDL_Keymod bits.
Key KeyFromSdl(int32_t keycode, uint16_t mod) {
  return keys::KeyFromPosition(frontends::window::SdlPlace(keycode),
                               frontends::window::SdlModifiers(mod));
}

// Whether the window's keyboard takes the key an SDL_Keycode names for one
// that only modifies others.
bool IsModifierKey(int32_t keycode) {
  return keys::IsModifierPosition(frontends::window::SdlPlace(keycode));
}

struct SdlCase {
  const char* what;
  int32_t keycode;
  uint16_t mod;
  KeyAction action;
  uint8_t code;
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
    {"Pause", SDLK_PAUSE, KMOD_NONE, KeyAction::Pause, 0, 0},
    {"Shift+Pause", SDLK_PAUSE, KMOD_LSHIFT, KeyAction::Pause, 0, 0},
    {"Ctrl+Pause: Break", SDLK_PAUSE, KMOD_LCTRL, KeyAction::Keystroke, 0, 0},
};

TEST(PlayerKeys, SdlKeysGiveTheBiosCodesOfAUsKeyboard) {
  for (const SdlCase& c : SdlCases) {
    const Key key = KeyFromSdl(c.keycode, c.mod);
    EXPECT_EQ(key.action, c.action) << c.what;
    EXPECT_EQ(key.code, c.code) << c.what;
    EXPECT_EQ(key.scan, c.scan) << c.what;
  }
}

// The browser names a key by its place (KeyboardEvent.code); each place
// must give what the desktop window gives for the same key and shift state.
TEST(PlayerKeys, PlacesGiveTheCodesOfTheSameSdlKeys) {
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
    const keys::Modifiers mods{
        (c.mod & KMOD_SHIFT) != 0, (c.mod & KMOD_CTRL) != 0,
        (c.mod & KMOD_ALT) != 0, (c.mod & KMOD_CAPS) != 0,
        (c.mod & KMOD_NUM) != 0};
    const Key place = keys::KeyFromPosition(c.position, mods);
    const Key sdl = KeyFromSdl(c.keycode, c.mod);
    EXPECT_EQ(place.action, sdl.action) << c.position;
    EXPECT_EQ(place.code, sdl.code) << c.position;
    EXPECT_EQ(place.scan, sdl.scan) << c.position;
  }
  EXPECT_TRUE(keys::IsModifierPosition("ControlRight"));
  EXPECT_FALSE(keys::IsModifierPosition("KeyA"));
}

TEST(PlayerKeys, ModifiersAloneDoNotRepeat) {
  EXPECT_TRUE(IsModifierKey(SDLK_LSHIFT));
  EXPECT_TRUE(IsModifierKey(SDLK_RALT));
  EXPECT_TRUE(IsModifierKey(SDLK_CAPSLOCK));
  EXPECT_FALSE(IsModifierKey(SDLK_a));
  EXPECT_FALSE(IsModifierKey(SDLK_F1));
}

// The keyboard of a front end, with what it posts kept as keys.
struct Posting {
  std::vector<Key> posted;
  keys::Keyboard keyboard{[this](uint8_t code, uint8_t scan) {
                            posted.push_back(Press(code, scan));
                          },
                          {}};
  // The keys posted since the last call.
  std::vector<Key> Take() { return std::exchange(posted, {}); }
};

constexpr keys::Modifiers NoMods{};
constexpr keys::Modifiers ShiftMods{true};
constexpr keys::Modifiers AltMods{false, false, true};

// The scan codes of `keys`, in order.
std::vector<uint8_t> Scans(const std::vector<Key>& keys) {
  std::vector<uint8_t> scans;
  for (const Key& key : keys) scans.push_back(key.scan);
  return scans;
}

// A held key repeats as a PC's typematic does: first after 500 ms, then
// every 92 ms (10.9 a second), until it is let go; a repeat has the shift
// state of its moment.
TEST(PlayerKeys, AHeldKeyRepeatsAtTheTypematicPace) {
  Posting posting;
  keys::Keyboard& keyboard = posting.keyboard;
  EXPECT_EQ(keyboard.MillisToNext(0), -1);  // nothing held
  const uint32_t pressed = 0xFFFFFF00u;     // the tick count wraps meanwhile
  EXPECT_EQ(keyboard.Press("KeyA", NoMods, pressed), KeyAction::Keystroke);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x1E}));
  keyboard.PostDue(pressed + 499);
  EXPECT_TRUE(posting.Take().empty());
  EXPECT_EQ(keyboard.MillisToNext(pressed + 499), 1);
  keyboard.PostDue(pressed + 500);
  EXPECT_EQ(posting.Take().size(), 1u);
  keyboard.PostDue(pressed + 591);
  EXPECT_TRUE(posting.Take().empty());
  keyboard.PostDue(pressed + 592);
  EXPECT_EQ(posting.Take().size(), 1u);
  // Shift goes down: the repeats are capitals, and Shift is not alone.
  keyboard.Press("ShiftLeft", ShiftMods, pressed + 600);
  // A second held in all: repeats at 500, 592, 684, 776, 868 and 960 ms.
  keyboard.PostDue(pressed + 1000);
  const std::vector<Key> repeats = posting.Take();
  ASSERT_EQ(repeats.size(), 4u);
  EXPECT_EQ(repeats[3].code, 'A');
  EXPECT_EQ(keyboard.MillisToNext(pressed + 1000), 52);
  keyboard.Release("KeyA", ShiftMods, pressed + 1001);
  keyboard.PostDue(pressed + 5000);
  EXPECT_TRUE(posting.Take().empty());
  EXPECT_EQ(keyboard.MillisToNext(pressed + 5000), -1);  // Shift is held
  keyboard.FocusLost();

  // Letting go of another key leaves the repeat; the focus going ends it.
  keyboard.Press("KeyB", NoMods, 0);
  keyboard.Release("KeyA", NoMods, 10);
  keyboard.PostDue(500);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x30, 0x30}));
  keyboard.FocusLost();
  keyboard.PostDue(5000);
  EXPECT_TRUE(posting.Take().empty());
}

// Pause posts nothing (the front end holds the machine) and does not
// repeat; as the key pressed last it ends the repeat of the key held, and
// a modifier let go alone before it still counts.
TEST(PlayerKeys, PauseEndsTheRepeatAndPostsNothing) {
  Posting posting;
  keys::Keyboard& keyboard = posting.keyboard;
  keyboard.Press("KeyA", NoMods, 0);
  keyboard.PostDue(600);  // the press, and repeats at 500 and 592 ms
  EXPECT_EQ(posting.Take().size(), 3u);
  EXPECT_EQ(keyboard.Press("Pause", NoMods, 650), KeyAction::Pause);
  EXPECT_TRUE(posting.Take().empty());
  keyboard.PostDue(5000);
  EXPECT_TRUE(posting.Take().empty());
  EXPECT_EQ(keyboard.MillisToNext(5000), -1);
  keyboard.Release("KeyA", NoMods, 5001);
  keyboard.Press("ShiftLeft", ShiftMods, 6000);
  keyboard.Release("ShiftLeft", NoMods, 6010);
  EXPECT_EQ(keyboard.Press("Pause", NoMods, 6020), KeyAction::Pause);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x2A}));
}

// A modifier let go alone is a keystroke once the focus has stayed for the
// grace; another key, or the focus going, makes it none.
TEST(PlayerKeys, AModifierAloneIsAKeyOnlyWhenTheFocusStays) {
  const uint32_t t = 0xFFFFFFC0u;  // the tick count wraps meanwhile
  const uint32_t grace = keys::LoneModifier::GraceMs;
  Posting posting;
  keys::Keyboard& keyboard = posting.keyboard;

  EXPECT_EQ(keyboard.Press("AltLeft", AltMods, t), KeyAction::Keystroke);
  EXPECT_EQ(keyboard.MillisToNext(t), -1);  // held: nothing to come yet
  keyboard.Release("AltLeft", NoMods, t);
  EXPECT_EQ(keyboard.MillisToNext(t + 10), static_cast<int32_t>(grace - 10));
  keyboard.PostDue(t + grace - 1);
  EXPECT_TRUE(posting.Take().empty());
  keyboard.PostDue(t + grace);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x38}));
  keyboard.PostDue(t + 10 * grace);
  EXPECT_TRUE(posting.Take().empty());  // once

  // Alt+Tab: the focus goes right after the release.
  keyboard.Press("AltLeft", AltMods, t);
  keyboard.Release("AltLeft", NoMods, t);
  keyboard.FocusLost();
  keyboard.PostDue(t + 10 * grace);
  EXPECT_TRUE(posting.Take().empty());
  EXPECT_EQ(keyboard.MillisToNext(t + 10 * grace), -1);

  // Alt+x: not alone; and a release of another key than the one held.
  keyboard.Press("AltLeft", AltMods, t);
  keyboard.Press("KeyX", AltMods, t);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x2D}));
  keyboard.Release("KeyX", AltMods, t);
  keyboard.Release("AltLeft", NoMods, t);
  keyboard.Press("AltLeft", AltMods, t);
  keyboard.Release("AltRight", AltMods, t);
  keyboard.PostDue(t + 10 * grace);
  EXPECT_TRUE(posting.Take().empty());
  keyboard.FocusLost();

  // Alt of Alt+Enter is none: the Enter is the front end's.
  keyboard.Press("AltLeft", AltMods, t);
  EXPECT_EQ(keyboard.Press("Enter", AltMods, t), KeyAction::ToggleFullscreen);
  keyboard.Release("Enter", AltMods, t);
  keyboard.Release("AltLeft", NoMods, t);
  keyboard.PostDue(t + 10 * grace);
  EXPECT_TRUE(posting.Take().empty());

  // A key pressed within the grace: the modifier's keystroke goes first,
  // and a tap (the page's click) counts as a key too.
  keyboard.Press("ShiftLeft", ShiftMods, t);
  keyboard.Release("ShiftLeft", NoMods, t);
  keyboard.Press("KeyQ", NoMods, t + 1);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x2A, 0x10}));
  keyboard.Release("KeyQ", NoMods, t + 2);
  keyboard.Press("ControlLeft", {false, true}, t + 3);
  keyboard.Release("ControlLeft", NoMods, t + 4);
  EXPECT_EQ(keyboard.Tap("Space", NoMods), KeyAction::Keystroke);
  EXPECT_EQ(Scans(posting.Take()), (std::vector<uint8_t>{0x1D, 0x39}));
  keyboard.PostDue(t + 10 * grace);
  EXPECT_TRUE(posting.Take().empty());
}

struct TerminalCase {
  const char* what;
  std::string bytes;
  bool final;
  size_t used;
  std::vector<Key> keys;
};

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
    {"F11: the terminal has no fullscreen of the intro's",
     "\x1b[23~",
     false,
     5,
     {Press(0, 0x57)}},
    {"NUL, as Ctrl+2 types it",
     std::string(1, '\0'),
     false,
     1,
     {Press(0, 0x03)}},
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
    // More sequences: SS3's F-keys, CSI's with modifiers and with a number
    // of two digits.
    {"Down", "\x1b[B", false, 3, {Press(0, 0x50)}},
    {"F4", "\x1bOS", false, 3, {Press(0, 0x3E)}},
    {"Shift+F1", "\x1b[1;2P", false, 6, {Press(0, 0x3B)}},
    {"Ctrl+F10", "\x1b[21;5~", false, 7, {Press(0, 0x44)}},
    {"End in application mode", "\x1bOF", false, 3, {Press(0, 0x4F)}},
    {"Up, then Left",
     "\x1b[A\x1bOD",
     false,
     6,
     {Press(0, 0x48), Press(0, 0x4B)}},
    // Only 0x40 to 0x7E end a sequence. A control byte within one breaks
    // it off, gives no key for it and acts as itself: Ctrl+C breaks the
    // run off as a lone one does, Escape begins a sequence anew.
    {"Ctrl+C after ESC [",
     "\x1b[\x03",
     false,
     3,
     {{KeyAction::Interrupt, 3, 0x2E}}},
    {"Ctrl+C after ESC O",
     "\x1bO\x03",
     false,
     3,
     {{KeyAction::Interrupt, 3, 0x2E}}},
    {"Ctrl+C after ESC [ 1 ;",
     "\x1b[1;\x03",
     false,
     5,
     {{KeyAction::Interrupt, 3, 0x2E}}},
    {"Ctrl+Z within a sequence",
     "\x1b[2\x1a",
     false,
     4,
     {{KeyAction::Suspend, 26, 0x2C}}},
    {"Enter within a sequence", "\x1b[\r", false, 3, {Press(13, 0x1C)}},
    {"DEL within a sequence", "\x1b[5\x7f", false, 4, {Press(8, 0x0E)}},
    {"a sequence begun anew", "\x1b[1;5\x1b[A", false, 8, {Press(0, 0x48)}},
    {"a sequence begun anew, more may follow", "\x1b[1\x1b[", false, 3, {}},
    {"Ctrl+C, a sequence, Ctrl+C",
     "\x03\x1b[1\x03",
     false,
     5,
     {{KeyAction::Interrupt, 3, 0x2E}, {KeyAction::Interrupt, 3, 0x2E}}},
    {"a character beyond ASCII within a sequence",
     "\x1b[\xc3\xa9",
     false,
     4,
     {Press(0, 0)}},
};

TEST(PlayerKeys, TerminalBytesGiveTheSameCodes) {
  for (const TerminalCase& c : TerminalCases) {
    std::vector<keys::PlacedKey> placed;
    const size_t used = frontends::terminal::KeysFromTerminal(
        reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
        c.final, placed);
    std::vector<Key> got;
    for (const keys::PlacedKey& key : placed) {
      got.push_back(keys::KeyFromPosition(key.place, key.mods,
                                          frontends::terminal::TerminalKeys));
    }
    EXPECT_EQ(used, c.used) << c.what;
    ASSERT_EQ(got.size(), c.keys.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].action, c.keys[i].action) << c.what << " #" << i;
      EXPECT_EQ(got[i].code, c.keys[i].code) << c.what << " #" << i;
      EXPECT_EQ(got[i].scan, c.keys[i].scan) << c.what << " #" << i;
    }
  }
}

}  // namespace
