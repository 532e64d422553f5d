// What the tests of `intro` as a person meets it share: the closing text it
// must write, the palette's colours as a window shows them, the command
// that starts it, its window found and typed into under the test's X
// server, whether it is stopped, and the sanitizer's settings for a run
// that starts SDL.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/support/displays/x_server.h"
#include "tests/support/processes/capture_child.h"
#include "tests/support/processes/eventually.h"
#include "tests/support/processes/files.h"
#include "vga/palette.h"

// The closing text as the intro writes it after a normal run: the standard
// output of morv-intro-capture with a key at the first retrace.
inline std::string ClosingText() {
  const child::Ended done = Capture({"--key-at", "0"});
  EXPECT_EQ(done.exitCode, 0);
  return done.out;
}

// Built-in palette entry `index` as a window shows it, 0xRRGGBB.
inline uint32_t PaletteColour(int index) {
  uint32_t colours[picture::DacEntries];
  picture::MakeColours(BuiltInPalette, picture::ColourOrder::Argb, colours);
  return colours[index] & 0xFFFFFF;
}

// The fields of /proc/<pid>/stat from the state on: the state, the parent,
// the process group, the session and so on; none when there is no such
// process.
inline std::vector<std::string> ProcessStat(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  std::vector<std::string> fields;
  if (end == std::string::npos) return fields;
  std::istringstream in(stat.substr(end + 1));
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// The command that runs the built intro with `args` in a session of its
// own, so without a terminal: on X display `display`, or with none at all
// when it is empty; never on Wayland or a video driver the environment
// names for SDL.
inline child::Command IntroCommand(const std::string& display,
                                   const std::vector<std::string>& args = {}) {
  child::Command command;
  command.argv = {INTRO_PATH};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.environment = {
      {"DISPLAY",
       display.empty() ? std::nullopt : std::optional<std::string>(display)},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"SDL_VIDEODRIVER", std::nullopt}};
  command.newSession = true;
  return command;
}

// Whether process `pid` is stopped, as /proc says.
inline bool Stopped(pid_t pid) {
  const std::vector<std::string> stat = ProcessStat(pid);
  return !stat.empty() && stat[0] == "T";
}

// In a sanitizer build: OpenGL and D-Bus, which SDL starts, keep memory
// to the end that the leak check, run after they are unloaded, cannot tell
// from a leak. The front end's own parts are leak-checked in this process.
inline std::string NoLeakCheck() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string(given ? given : "") + ":detect_leaks=0";
}

// The X window of `intro`, found by its title once it is shown; empty until
// then.
inline std::string FindWindow(const std::string& display) {
  return XdotoolLine(display, {"search", "--onlyvisible", "--name", "MORV"});
}

// The same, waited for (at most 10 s).
inline std::string AwaitWindow(const std::string& display) {
  std::string id;
  Eventually(
      [&] {
        id = FindWindow(display);
        return !id.empty();
      },
      std::chrono::seconds(10));
  return id;
}

// Types `keys` (xdotool's names, "ctrl+c") into window `id` of `display`,
// or wherever the focus is when `id` is empty; whether xdotool managed.
inline bool PressKeys(const std::string& display, const std::string& id,
                      const std::string& keys) {
  std::vector<std::string> args{"key"};
  if (!id.empty()) args.insert(args.end(), {"--window", id});
  args.push_back(keys);
  return Xdotool(display, args).Succeeded();
}
