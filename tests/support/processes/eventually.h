// Waiting for something that another process brings about: asked again
// and again until it holds, for a test that cannot be told when it does.
#pragma once

#include <chrono>
#include <thread>

// Calls `done` until it returns true or `limit` has passed, sleeping `every`
// between calls; whether it returned true. It is called at least once, and
// once more after the limit, so a wait that overslept still sees the end.
template <typename Done>
bool Eventually(
    Done done, std::chrono::milliseconds limit,
    std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (done()) return true;
    if (late) return false;
    std::this_thread::sleep_for(every);
  }
}
