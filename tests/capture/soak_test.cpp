// A randomized soak of morv-intro-capture: hundreds of runs with random
// type-ahead, key times and codes, processor classes, displays and heap sizes,
// each bounded by --max-retraces, run in parallel as child processes. Every run
// must end, with the exit code and the exact standard output that the
// intro's start-up rules and the virtual clock's timing predict for its
// options, with exactly the keystrokes left unread that they predict (as
// --report-keys tells; the key that ended the scroller among them), and with
// nothing on standard error but the tool's own lines (so no sanitizer report
// either). The seed is fixed and printed; SOAK_SEED and
// SOAK_RUNS change it and the number of runs. A failing run prints the
// command line that reproduces it.
//
// The prediction, from the intro's rules and the virtual clock:
//   - no colour VGA: "ERROR:Color VGA ???", the closing text, exit 1;
//   - below an 80386: the question, then the first Y, y, N or n among the
//     type-ahead keys the BIOS buffer kept (its first 15) decides: N or n
//     gives the closing text and exit 2, none at all stops the run at once
//     (exit 3, every kept key read);
//   - a heap below 7,040 bytes: "Out of memory...", exit 2; below 12,160
//     (both work buffers): "Out of memory...", exit 1;
//   - otherwise the planar mode. Retrace r starts at 357,600 + 359,200 r dot
//     clocks from the mode set. The zoom's 151 flips end at the start of
//     retrace 151; scroller frame j starts at T151 + 654,550 j (26,000 us
//     rounds to exactly 654,550 dot clocks and is longer than a retrace
//     period, so the frame timer, not the flip, sets the pace) and the
//     scroller looks for a key at its end. The first frame whose end finds
//     a key waiting (type-ahead left by the question, or a --key-at whose
//     retrace start has passed) is the last. The fade then makes 48 passes
//     (the built-in palette's largest component is 47), one at each
//     retrace start from the first after the scroller's end, and the
//     planar mode ends within the 48th retrace, after its sample. So a run
//     whose scroller ends after frame F has m + 48 samples, m = 152 +
//     floor(654,550 F / 359,200); it ends with exit 0 and the closing text
//     when --max-retraces exceeds m + 48, and otherwise stops with exit 3
//     after --max-retraces samples. The scroller's end never falls on a
//     retrace start, nor a key's arrival on a frame's end, for F below
//     7,184 (654,550 F = 359,200 k has no smaller solution), far beyond the
//     runs here, so no case sits on an edge of the model.
//   - keystrokes waiting at the end: nothing reads the keyboard after the
//     question, so it is the kept type-ahead left over plus every --key-at
//     that arrived before the run ended, at most 15.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/processes/capture_child.h"

namespace {

constexpr uint32_t DefaultHeap = 196608;
constexpr size_t KeyboardBuffer = 15;

// ------------------------------------------------------------- a case

using Display = pc::Display;
using Key = pc::ScheduledKey;  // a --key-at: retrace and character code

// The options of one run.
struct Case {
  Display display = Display::Color;
  int cpu = 386;  // 8086, 286 or 386
  std::optional<uint32_t> heap;
  std::vector<uint8_t> typeAhead;
  std::vector<Key> keys;
  uint64_t maxRetraces = 1;

  std::vector<std::string> Args() const {
    std::vector<std::string> args;
    if (display != Display::Color)
      args.insert(args.end(),
                  {"--display", display == Display::Mono ? "mono" : "none"});
    if (cpu != 386) args.insert(args.end(), {"--cpu", std::to_string(cpu)});
    if (heap) args.insert(args.end(), {"--heap", std::to_string(*heap)});
    for (uint8_t code : typeAhead)
      args.insert(args.end(), {"--type-ahead", std::to_string(code)});
    for (const Key& key : keys)
      args.insert(args.end(), {"--key-at", std::to_string(key.retrace) + ":" +
                                               std::to_string(key.code)});
    args.insert(args.end(), {"--max-retraces", std::to_string(maxRetraces)});
    args.push_back("--report-keys");
    return args;
  }

  std::string CommandLine() const {
    std::string line = "morv-intro-capture";
    for (const std::string& arg : Args()) line += " " + arg;
    return line;
  }
};

// What a run must produce.
struct Prediction {
  int exitCode = 0;
  std::string before;        // standard output before any closing text
  bool closingText = false;  // the closing text follows
  size_t keysWaiting = 0;
  uint64_t samples = 0;  // retraces sampled in the planar mode
};

// The samples of a whole run whose scroller ends after `frames` frames.
uint64_t SamplesOfWholeRun(uint64_t frames) {
  return 152 + frames * 654550 / 359200 + 48;
}

// The scroller frames until the first key: its frame's end, T151 + 654,550
// F, must lie after the key's arrival at the start of its retrace.
uint64_t FramesUntilKey(uint64_t retrace) {
  if (retrace <= 151) return 1;
  const uint64_t wait = (retrace - 151) * 359200;
  return (wait + 654550 - 1) / 654550;
}

Prediction Predict(const Case& c) {
  Prediction p;
  const size_t kept = std::min(c.typeAhead.size(), KeyboardBuffer);
  if (c.display != Display::Color) {
    p.exitCode = 1;
    p.before = ColorFail;
    p.closingText = true;
    p.keysWaiting = kept;
    return p;
  }
  size_t left = kept;
  if (c.cpu != 386) {
    p.before = Question;
    size_t k = 0;
    while (k < kept && c.typeAhead[k] != 'Y' && c.typeAhead[k] != 'y' &&
           c.typeAhead[k] != 'N' && c.typeAhead[k] != 'n')
      ++k;
    if (k == kept) {
      p.exitCode = 3;
      return p;
    }
    left = kept - (k + 1);
    if (c.typeAhead[k] == 'N' || c.typeAhead[k] == 'n') {
      p.exitCode = 2;
      p.closingText = true;
      p.keysWaiting = left;
      return p;
    }
  }
  const uint32_t heap = c.heap.value_or(DefaultHeap);
  if (heap < 12160) {
    p.exitCode = heap < 7040 ? 2 : 1;
    p.before += NoMemory;
    p.keysWaiting = left;
    return p;
  }
  // The planar mode.
  std::optional<uint64_t> frames;
  if (left > 0) {
    frames = 1;
  } else if (!c.keys.empty()) {
    uint64_t first = c.keys[0].retrace;
    for (const Key& key : c.keys) first = std::min(first, key.retrace);
    frames = FramesUntilKey(first);
  }
  uint64_t lastStarted;  // the last retrace whose start the run reached
  if (frames && c.maxRetraces > SamplesOfWholeRun(*frames)) {
    p.exitCode = 0;
    p.closingText = true;
    p.samples = SamplesOfWholeRun(*frames);
  } else {
    p.exitCode = 3;
    p.samples = c.maxRetraces;
  }
  lastStarted = p.samples - 1;
  size_t arrived = 0;
  for (const Key& key : c.keys) arrived += key.retrace <= lastStarted;
  p.keysWaiting = std::min(KeyboardBuffer, left + arrived);
  return p;
}

// ---------------------------------------------------- random cases

// A code from the whole range, with 0, 255 and the four answers often.
uint8_t RandomCode(std::mt19937_64& rng) {
  static const uint8_t Often[] = {0, 255, 'Y', 'y', 'N', 'n', 13, 27};
  std::uniform_int_distribution<int> pick(0, 99);
  const int roll = pick(rng);
  if (roll < 30) return Often[roll % 8];
  return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
}

Case RandomCase(std::mt19937_64& rng) {
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  auto uniform = [&](uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(rng);
  };
  Case c;
  if (chance(12)) c.display = chance(50) ? Display::Mono : Display::None;
  if (chance(45)) c.cpu = chance(50) ? 286 : 8086;

  static const uint32_t Edges[] = {0,     1,     7039,  7040,  7041,  12159,
                                   12160, 12161, 21448, 21449, 200000};
  if (chance(20)) {
    c.heap = Edges[uniform(0, std::size(Edges) - 1)];
  } else if (chance(10)) {
    c.heap = static_cast<uint32_t>(uniform(0, 12159));
  } else if (chance(85)) {
    c.heap = static_cast<uint32_t>(uniform(12160, 200000));
  }

  // Type-ahead: none, a few, or a burst beyond the buffer's 15.
  size_t typed = 0;
  if (chance(55)) typed = uniform(1, 5);
  if (chance(15)) typed = uniform(12, 25);
  for (size_t k = 0; k < typed; ++k) c.typeAhead.push_back(RandomCode(rng));

  // Scheduled keys: a few anywhere, some about the scroller's start, and
  // bursts at one retrace that overflow the buffer.
  if (chance(85)) {
    const size_t count = uniform(1, 4);
    for (size_t k = 0; k < count; ++k) {
      const uint64_t at = chance(25) ? uniform(140, 165) : uniform(0, 2200);
      c.keys.push_back({at, RandomCode(rng)});
    }
  }
  if (chance(15)) {
    const uint64_t at = uniform(0, 1500);
    const size_t count = uniform(16, 30);
    for (size_t k = 0; k < count; ++k) c.keys.push_back({at, RandomCode(rng)});
  }

  // The limit: often right at the edge of the whole run, where one retrace
  // more or less decides between exit 0 and a stop during the fade.
  Case probe = c;
  probe.maxRetraces = UINT64_MAX;
  const Prediction whole = Predict(probe);
  if (whole.exitCode == 0) {
    const uint64_t samples = whole.samples;
    const int roll = static_cast<int>(uniform(0, 99));
    if (roll < 25) {
      c.maxRetraces = samples + 1;
    } else if (roll < 45) {
      c.maxRetraces = samples;
    } else if (roll < 55) {
      c.maxRetraces = samples - uniform(1, 48);
    } else if (roll < 75) {
      c.maxRetraces = uniform(1, samples);
    } else {
      c.maxRetraces = samples + uniform(2, 400);
    }
  } else {
    c.maxRetraces = uniform(1, 2500);
  }
  return c;
}

// The cases that always run first: every exit path once, a whole run to the
// end, and the buffer's limit at the question.
std::vector<Case> FixedCases() {
  std::vector<Case> cases;
  Case whole;
  whole.keys = {{3000, 32}};
  whole.maxRetraces = 4000;
  cases.push_back(whole);
  Case mono;
  mono.display = Display::Mono;
  cases.push_back(mono);
  Case none;
  none.display = Display::None;
  none.cpu = 8086;
  cases.push_back(none);
  Case refused;
  refused.cpu = 286;
  refused.typeAhead = {13, 'n', 'Y'};
  cases.push_back(refused);
  Case accepted;
  accepted.cpu = 8086;
  accepted.typeAhead = {0, 255, 'y'};
  accepted.keys = {{400, 0}};
  accepted.maxRetraces = 1000;
  cases.push_back(accepted);
  Case unanswered;
  unanswered.cpu = 286;
  unanswered.keys = {{0, 'Y'}};
  unanswered.maxRetraces = 10;
  cases.push_back(unanswered);
  // The Y is the 16th key: the buffer never held it.
  Case lostAnswer;
  lostAnswer.cpu = 286;
  lostAnswer.typeAhead = std::vector<uint8_t>(15, 'x');
  lostAnswer.typeAhead.push_back('Y');
  lostAnswer.maxRetraces = 10;
  cases.push_back(lostAnswer);
  Case noLogo;
  noLogo.heap = 7039;
  cases.push_back(noLogo);
  Case noStrip;
  noStrip.cpu = 286;
  noStrip.typeAhead = {'Y', 'q'};
  noStrip.heap = 12159;
  cases.push_back(noStrip);
  // Both buffers fit, no font does; a burst fills the buffer at once.
  Case noFonts;
  noFonts.heap = 12160;
  for (int k = 0; k < 20; ++k)
    noFonts.keys.push_back({10, static_cast<uint8_t>(k)});
  noFonts.maxRetraces = 300;
  cases.push_back(noFonts);
  // Keys at the last retrace a run starts, and one after it: stopped by
  // the limit in the zoom, and at the end of the fade (a key at 300 ends
  // the scroller after frame 82; the fade covers retraces 301 to 348).
  Case stoppedEdge;
  stoppedEdge.keys = {{99, 'a'}, {100, 'b'}};
  stoppedEdge.maxRetraces = 100;
  cases.push_back(stoppedEdge);
  Case fadeEdge;
  fadeEdge.keys = {{300, 'a'}, {348, 'b'}, {349, 'c'}};
  fadeEdge.maxRetraces = 500;
  cases.push_back(fadeEdge);
  return cases;
}

// ------------------------------------------------------- running one

// The changes to the environment for the children: the sanitizers told to
// give their reports exit codes of their own, after any options of the
// parent's.
child::Environment SanitizerEnvironment() {
  const auto options = [](const char* name, const std::string& own) {
    const char* given = std::getenv(name);
    return given ? std::string(given) + ":" + own : own;
  };
  return {
      {"ASAN_OPTIONS", options("ASAN_OPTIONS", "detect_leaks=1:exitcode=86")},
      {"UBSAN_OPTIONS",
       options("UBSAN_OPTIONS",
               "halt_on_error=1:print_stacktrace=1:exitcode=87")}};
}

// Runs morv-intro-capture with `args`; kills it after `limit`.
child::Ended Spawn(const std::vector<std::string>& args,
                   const child::Environment& env, std::chrono::seconds limit) {
  child::Command command = CaptureCommand(args);
  command.environment = env;
  command.limit = limit;
  return child::Run(command);
}

// The lines of standard error.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// Checks one run against its prediction; returns what is wrong, or "".
std::string Check(const Case& c, const child::Ended& done,
                  const std::string& closingText) {
  const Prediction p = Predict(c);
  std::ostringstream wrong;
  if (done.timedOut) wrong << "did not end; ";
  if (done.exitCode != p.exitCode)
    wrong << "exit code " << done.exitCode << ", expected " << p.exitCode
          << "; ";
  const std::string expected = p.before + (p.closingText ? closingText : "");
  if (done.out != expected)
    wrong << "standard output differs (" << done.out.size() << " bytes, "
          << expected.size() << " expected); ";
  // Standard error: the tool's own lines only, one when it stopped the run
  // and the one --report-keys asks for.
  size_t toolLines = 0;
  std::optional<size_t> keys;
  for (const std::string& line : Lines(done.err)) {
    if (!line.starts_with("morv-intro-capture: ")) {
      wrong << "standard error: \"" << line << "\"; ";
      continue;
    }
    ++toolLines;
    unsigned long count = 0;
    if (std::sscanf(line.c_str(), "morv-intro-capture: keystrokes waiting: %lu",
                    &count) == 1)
      keys = count;
  }
  const size_t expectedLines = p.exitCode == 3 ? 2 : 1;
  if (toolLines != expectedLines)
    wrong << toolLines << " lines on standard error, expected " << expectedLines
          << "; ";
  if (keys != p.keysWaiting)
    wrong << "keystrokes waiting " << (keys ? std::to_string(*keys) : "none")
          << ", expected " << p.keysWaiting << "; ";
  if (p.exitCode == 0 && p.keysWaiting == 0)
    wrong << "the model lost the key that ended the scroller; ";
  std::string text = wrong.str();
  if (!text.empty()) text = "  " + c.CommandLine() + "\n    " + text;
  return text;
}

// The closing text as the intro's layout rules describe it: nine CR LF
// lines, the art's two lines, the contact heading.
bool LooksLikeClosingText(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines.size() == 9 && lines[0].size() == 4 && lines[1].size() == 35 &&
         lines[1].ends_with(" '94, please contact me:") && lines[2].empty() &&
         lines[3] == " Write to:                   Call:" && lines[8].empty();
}

uint64_t SeedFromEnvironment() {
  const char* text = std::getenv("SOAK_SEED");
  return text ? std::strtoull(text, nullptr, 10) : 19940815;
}

size_t RunsFromEnvironment() {
  const char* text = std::getenv("SOAK_RUNS");
  return text ? std::strtoul(text, nullptr, 10) : 320;
}

TEST(Soak, EveryRunEndsAsPredicted) {
  const uint64_t seed = SeedFromEnvironment();
  const size_t runs = RunsFromEnvironment();
  std::printf("soak: seed %llu, %zu runs (SOAK_SEED, SOAK_RUNS)\n",
              static_cast<unsigned long long>(seed), runs);
  std::fflush(stdout);

  std::vector<Case> cases = FixedCases();
  std::mt19937_64 rng(seed);
  while (cases.size() < runs) cases.push_back(RandomCase(rng));

  const child::Environment env = SanitizerEnvironment();

  // The first case is a whole run ending with the closing text; its bytes,
  // once they pass the layout rules, are what every other run must print.
  std::vector<std::string> results(cases.size());
  std::vector<child::Ended> finished(cases.size());
  std::vector<char> started(cases.size(), 0);
  std::string closingText;
  {
    finished[0] = Spawn(cases[0].Args(), env, std::chrono::seconds(120));
    ASSERT_TRUE(LooksLikeClosingText(finished[0].out))
        << cases[0].CommandLine() << "\n"
        << finished[0].out << finished[0].err;
    closingText = finished[0].out;
  }

  // However slow the build, the soak ends: runs not started within the
  // budget count as failures.
  const auto budget =
      std::chrono::steady_clock::now() + std::chrono::seconds(240);
  std::atomic<size_t> next{1};
  const unsigned workers =
      std::max(2u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (size_t k = next++; k < cases.size(); k = next++) {
        if (std::chrono::steady_clock::now() > budget) break;
        finished[k] = Spawn(cases[k].Args(), env, std::chrono::seconds(60));
        started[k] = true;
      }
    });
  }
  for (std::thread& t : pool) t.join();

  size_t failures = 0;
  std::string report;
  int outcomes[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string wrong =
        k == 0 || started[k]
            ? Check(cases[k], finished[k], closingText)
            : "  " + cases[k].CommandLine() + "\n    not run: out of time\n";
    const int code = Predict(cases[k]).exitCode;
    if (code >= 0 && code <= 3) ++outcomes[code];
    if (wrong.empty()) continue;
    if (++failures <= 20) report += wrong + "\n";
  }
  std::printf("soak: expected exit codes 0: %d, 1: %d, 2: %d, 3: %d\n",
              outcomes[0], outcomes[1], outcomes[2], outcomes[3]);
  EXPECT_EQ(failures, 0u) << failures << " of " << cases.size()
                          << " runs went wrong (seed " << seed
                          << "); the first of them:\n"
                          << report;
  // Every outcome came up, so that the soak tests all of them.
  for (int code = 0; code <= 3; ++code) EXPECT_GT(outcomes[code], 0) << code;
}

}  // namespace
