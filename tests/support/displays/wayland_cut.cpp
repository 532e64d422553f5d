#include "tests/support/displays/wayland_cut.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A connection to `path`, or -1.
int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd >= 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

// One client's connection and the one it was given to the compositor; the
// place in the client's stream of requests (each an 8-byte header whose
// second word holds the request's size in its upper half).
struct Carried {
  int client;
  int upstream;
  uint8_t header[8];
  size_t headerBytes = 0;
  size_t rest = 0;  // bytes of the current request after its header
};

// Reads what `from` has (bytes and descriptors); -1 at its end or an error,
// else the bytes read into `bytes` and the descriptors into `fds`.
ssize_t Receive(int from, uint8_t* bytes, size_t size, std::vector<int>& fds) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
  iovec io{bytes, size};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
  if (got <= 0) return -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    const int* given = reinterpret_cast<const int*>(CMSG_DATA(c));
    fds.insert(fds.end(), given, given + count);
  }
  return got;
}

// Sends `size` bytes and `fds` (with the first part) to `to`, and closes
// this process's copies of the descriptors.
void Send(int to, const uint8_t* bytes, size_t size, std::vector<int>& fds) {
  size_t sent = 0;
  while (sent < size || !fds.empty()) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
    iovec io{const_cast<uint8_t*>(bytes + sent), size - sent};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    if (!fds.empty()) {
      message.msg_control = control;
      message.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&message);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    const ssize_t n = sendmsg(to, &message, MSG_NOSIGNAL);
    for (int fd : fds) close(fd);
    fds.clear();
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

WaylandCut::WaylandCut(const std::string& runtimeDir, const std::string& socket,
                       const std::string& upstream, long requests)
    : path_(runtimeDir + "/" + socket),
      upstream_(runtimeDir + "/" + upstream),
      limit_(requests) {
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  unlink(path_.c_str());
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
          0 ||
      listen(listener_, 16) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

WaylandCut::~WaylandCut() {
  if (thread_.joinable()) {
    const char byte = 1;
    if (write(stop_[1], &byte, 1) != 1) std::abort();
    thread_.join();
  }
  for (int fd : stop_) {
    if (fd >= 0) close(fd);
  }
  if (listener_ >= 0) close(listener_);
  unlink(path_.c_str());
}

void WaylandCut::Run() {
  std::vector<Carried> carried;
  bool listening = true;
  const auto cutAll = [&] {
    for (const Carried& c : carried) {
      close(c.client);
      close(c.upstream);
    }
    carried.clear();
    unlink(path_.c_str());
    listening = false;
    cut_.store(true);
  };
  uint8_t buffer[4096];
  for (;;) {
    std::vector<pollfd> fds{{stop_[0], POLLIN, 0},
                            {listening ? listener_ : -1, POLLIN, 0}};
    for (const Carried& c : carried) {
      fds.push_back({c.client, POLLIN, 0});
      fds.push_back({c.upstream, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      for (const Carried& c : carried) {
        close(c.client);
        close(c.upstream);
      }
      return;
    }
    // A connection accepted now waits for the next poll.
    const size_t polled = carried.size();
    if (listening && (fds[1].revents & POLLIN)) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int upstream = ConnectTo(upstream_);
        if (upstream < 0 || limit_ == 0) {
          close(client);
          if (upstream >= 0) close(upstream);
          if (limit_ == 0) cutAll();
        } else {
          carried.push_back({client, upstream, {}});
        }
      }
    }
    for (size_t i = 0; i < polled && !cut_.load(); ++i) {
      Carried& c = carried[i];
      const short fromClient = fds[2 + 2 * i].revents;
      const short fromUpstream = fds[3 + 2 * i].revents;
      std::vector<int> passing;
      if (fromUpstream) {
        const ssize_t got = Receive(c.upstream, buffer, sizeof buffer, passing);
        if (got < 0) {
          cutAll();  // the compositor itself went: every client with it
          break;
        }
        Send(c.client, buffer, static_cast<size_t>(got), passing);
      }
      if (fromClient) {
        const ssize_t got = Receive(c.client, buffer, sizeof buffer, passing);
        if (got < 0) {
          // This client has gone; the others stay.
          for (int fd : passing) close(fd);
          close(c.client);
          close(c.upstream);
          carried.erase(carried.begin() + static_cast<long>(i));
          break;
        }
        // Up to the end of the request that reaches the limit, if one does.
        size_t pass = static_cast<size_t>(got);
        bool reached = false;
        for (size_t at = 0; at < static_cast<size_t>(got) && !reached;) {
          if (c.rest > 0) {
            const size_t n = std::min(c.rest, static_cast<size_t>(got) - at);
            c.rest -= n;
            at += n;
          } else {
            c.header[c.headerBytes++] = buffer[at++];
            if (c.headerBytes == 8) {
              uint32_t word;
              std::memcpy(&word, c.header + 4, 4);
              const size_t size = word >> 16;
              c.headerBytes = 0;
              c.rest = size > 8 ? size - 8 : 0;
            }
          }
          if (c.rest == 0 && c.headerBytes == 0 &&
              passed_.fetch_add(1) + 1 == limit_) {
            reached = true;
            pass = at;
          }
        }
        Send(c.upstream, buffer, pass, passing);
        if (reached) cutAll();
      }
    }
  }
}
