/*
 * Relays loopback TCP connections, pacing only the bytes that travel towards the server. The
 * constructor binds a listener and starts one accept thread, which pairs each client with a new
 * connection to the server and gives the pair two pump threads, one for each direction. The
 * threads share a stop flag that they look at again at least every 100 ms while idle. Teardown has
 * to go in order: wake the sockets, join the threads, then close the descriptors.
 */
#include "ThrottleProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace pellavo::bench {

namespace {

constexpr int kSocketBuffer = 128 * 1024;
constexpr int kSegment = 1448;  // what an Ethernet path carries, not loopback's 64 KB

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

void limitSocket(int fd) {
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &kSegment, sizeof kSegment);
}

// send may take only part of the data, so the loop moves on by what was taken: with 1448 bytes
// asked and 1000 accepted, 448 remain. MSG_NOSIGNAL turns a closed peer into a false result
// instead of a SIGPIPE that would end the process.
bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

ThrottleProxy::ThrottleProxy(uint16_t serverPort, int capKbps) : serverPort_(serverPort), capKbps_(capKbps) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return;
  const int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  limitSocket(listener_);  // accepted sockets inherit the buffers and the segment size
  // Port 0 lets the kernel pick a free port, and getsockname below reads back which one. If a step
  // fails, port_ stays 0 and no thread starts, which the destructor allows for.
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ThrottleProxy::~ThrottleProxy() {
  stopping_ = true;
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : pumps_) t.join();
  // Closing waits until the pumps are joined, since a closed descriptor number could be reused
  // while a pump still reads or writes it.
  for (int fd : sockets_) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

void ThrottleProxy::acceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(serverPort_);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    limitSocket(server);
    // Only this thread touches the lists; the destructor joins it first.
    sockets_.push_back(client);
    sockets_.push_back(server);
    pumps_.emplace_back([this, client, server] { carry(client, server, true); });
    pumps_.emplace_back([this, client, server] { carry(server, client, false); });
  }
}

void ThrottleProxy::carry(int from, int to, bool capped) {
  // A token bucket of a few milliseconds: the rate holds over any short span.
  const double bytesPerSecond = capKbps_ * 1000.0 / 8.0;
  // At 4000 kbps the rate is 500,000 bytes a second and the burst 2500 bytes. At 1000 kbps five
  // milliseconds give only 625, so the floor of one segment applies; a smaller burst could never
  // reach the threshold below.
  const size_t burst = std::max<size_t>(kSegment, static_cast<size_t>(bytesPerSecond * 0.005));
  std::vector<char> buffer(64 * 1024);
  double allowance = 0;
  double last = now();
  while (!stopping_) {
    size_t want = buffer.size();
    if (capped) {
      const double t = now();
      allowance = std::min<double>(allowance + (t - last) * bytesPerSecond, static_cast<double>(burst));
      last = t;
      // Waits for a whole segment's worth of allowance. With 448 bytes saved at 500,000 bytes a
      // second it sleeps 2 ms, then reads the clock again because a sleep may overrun.
      if (allowance < kSegment) {
        std::this_thread::sleep_for(std::chrono::duration<double>((kSegment - allowance) / bytesPerSecond));
        continue;
      }
      // Reading no more than the allowance keeps it from going negative when n is subtracted.
      want = std::min(want, static_cast<size_t>(allowance));
    }
    pollfd p{from, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(from, buffer.data(), want, 0);
    // A recv of 0 means the sender has finished. The shutdown after the loop passes that end on
    // for this direction only, so the opposite pump can still deliver its bytes.
    if (n <= 0 || !writeAll(to, buffer.data(), static_cast<size_t>(n))) break;
    if (capped) {
      allowance -= static_cast<double>(n);
      forwarded_ += n;
    }
  }
  ::shutdown(to, SHUT_WR);
}

}  // namespace pellavo::bench
