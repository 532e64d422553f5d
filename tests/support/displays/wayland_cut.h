// A Wayland compositor that goes away at a chosen moment, the same moment
// every run: a proxy on a socket of its own in front of a real compositor's
// socket, passing every byte and file descriptor both ways, that ends every
// connection it carries (and stops listening) once its clients have sent a
// given number of requests in all. To a client it is a compositor killed
// exactly then.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class WaylandCut {
 public:
  // Listens at `runtimeDir`/`socket` and passes each connection on to
  // `runtimeDir`/`upstream`; ends them all once `requests` requests have
  // passed (0: each connection is accepted and closed at once). Runs on a
  // thread of its own until destroyed.
  WaylandCut(const std::string& runtimeDir, const std::string& socket,
             const std::string& upstream, long requests);
  ~WaylandCut();
  WaylandCut(const WaylandCut&) = delete;
  WaylandCut& operator=(const WaylandCut&) = delete;

  bool listening() const { return listener_ >= 0; }
  // Whether the cut has come; and how many requests passed in all (the
  // cut's own number once it has come).
  bool cut() const { return cut_.load(); }
  long passed() const { return passed_.load(); }

 private:
  void Run();

  std::string path_;
  std::string upstream_;
  long limit_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};  // a pipe: a byte ends the thread
  std::atomic<bool> cut_{false};
  std::atomic<long> passed_{0};
  std::thread thread_;
};
