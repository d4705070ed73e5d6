#pragma once
// A TCP proxy on 127.0.0.1 that carries the client's bytes to a server at a
// fixed rate and the server's bytes back without a limit: a link whose upload
// is capped, with small socket buffers and a normal segment size, so the
// sender meets the cap within a fraction of a second as it would on a real
// network rather than after megabytes of loopback buffering.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace pellavo::bench {

class ThrottleProxy {
 public:
  ThrottleProxy(uint16_t serverPort, int capKbps);
  ~ThrottleProxy();
  ThrottleProxy(const ThrottleProxy&) = delete;
  ThrottleProxy& operator=(const ThrottleProxy&) = delete;

  // 0 when the proxy could not listen.
  uint16_t port() const { return port_; }
  // Client bytes delivered to the server so far.
  int64_t forwarded() const { return forwarded_.load(); }

 private:
  void acceptLoop();
  void carry(int from, int to, bool capped);

  const uint16_t serverPort_;
  const int capKbps_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int64_t> forwarded_{0};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
  std::vector<int> sockets_;
};

}  // namespace pellavo::bench
