/*
 * Accepts TCP connections on a detached thread and passes each one, with the peer's address, to
 * the owner's queue. Creating the listener makes the socket and picks the address family; starting
 * it binds, listens and enters the accept loop. Cancelling sets an atomic flag and then writes to
 * an eventfd, which ends the wait in poll(). The thread and the queued work share ownership of the
 * core, so the listener object may go first, and the descriptors close with the last reference.
 */
#include "output/rtmp/socket/TcpListener.h"

#include "output/rtmp/socket/SocketText.h"
#include "output/rtmp/socket/TcpConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace pellavo::rtmp {
namespace {

QString addressText(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
  } else if (addr.ss_family == AF_INET6) {
    // A mapped address keeps its v4 part in the last 4 of its 16 bytes, hence the offset 12.
    // Families other than these two give an empty text.
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr;
    // A v4 peer on a dual-stack socket is named by its v4 address.
    if (IN6_IS_ADDR_V4MAPPED(&a6)) inet_ntop(AF_INET, &a6.s6_addr[12], text, sizeof text);
    else inet_ntop(AF_INET6, &a6, text, sizeof text);
  }
  return QString::fromLatin1(text);
}

}  // namespace

struct TcpListener::Core : std::enable_shared_from_this<TcpListener::Core> {
  std::shared_ptr<SerialQueue> queue;
  int fd = -1;
  int wake = -1;
  int family = AF_INET6;
  QString bindAddress;
  uint16_t requestedPort = 0;
  // Atomic because the listener's thread stores it while port() may read it from another one.
  std::atomic<uint16_t> boundPort{0};
  std::atomic<bool> cancelled{false};
  // A plain bool, so calls to start() must not overlap.
  bool started = false;

  ~Core() {
    if (fd >= 0) ::close(fd);
    if (wake >= 0) ::close(wake);
  }

  // The flag is tested when the work runs, not when it is queued. A connection accepted just
  // before cancel() is therefore never announced, and releasing its last reference closes it.
  void post(std::function<void()> work) {
    queue->async([self = shared_from_this(), w = std::move(work)] {
      if (!self->cancelled) w();
    });
  }

  void run(AcceptHandler onAccept, StateHandler onState) {
    sockaddr_storage addr{};
    socklen_t len;
    if (family == AF_INET) {
      auto& a4 = reinterpret_cast<sockaddr_in&>(addr);
      a4.sin_family = AF_INET;
      a4.sin_port = htons(requestedPort);
      // Cannot fail: create() chose AF_INET only after parsing this same text, or put in the
      // wildcard address itself.
      inet_pton(AF_INET, bindAddress.toLatin1().constData(), &a4.sin_addr);
      len = sizeof a4;
    } else {
      auto& a6 = reinterpret_cast<sockaddr_in6&>(addr);
      a6.sin6_family = AF_INET6;
      a6.sin6_port = htons(requestedPort);
      if (bindAddress.isEmpty()) a6.sin6_addr = in6addr_any;
      else inet_pton(AF_INET6, bindAddress.toLatin1().constData(), &a6.sin6_addr);
      len = sizeof a6;
    }
    // Both failures end the thread after one report; the accept loop is never entered.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) < 0 || ::listen(fd, 64) < 0) {
      const QString error = errnoText(errno);
      post([onState, error] { onState(State::failed, error); });
      return;
    }
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    // Asks for the real port, as the system picks one when 0 was requested. It is stored before
    // ready is queued, so the ready handler can already call port().
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    boundPort = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                                 : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
    post([onState] { onState(State::ready, {}); });
    while (!cancelled) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      // An interrupted poll() leaves both `revents` at 0, and the pass ends at the `continue`
      // below.
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      if (fds[1].revents) {
        uint64_t v;
        [[maybe_unused]] ssize_t n = ::read(wake, &v, sizeof v);
      }
      // Looked at again after the wake-up, because cancel() sets the flag before it writes.
      if (cancelled) break;
      if (!(fds[0].revents & POLLIN)) continue;
      sockaddr_storage peer{};
      socklen_t peerLen = sizeof peer;
      const int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC);
      if (client < 0) {
        // Out of descriptors: wait a moment instead of spinning on the backlog.
        if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A failed accept costs only that one attempt; the listener goes on.
        continue;
      }
      const QString peerText = addressText(peer);
      // The connection owns `client` from here, but is not started; that is up to `onAccept`.
      auto connection = adoptTcpConnection(queue, client);
      post([onAccept, connection, peerText] { onAccept(connection, peerText); });
    }
  }
};

std::shared_ptr<TcpListener> TcpListener::create(std::shared_ptr<SerialQueue> queue, uint16_t port,
                                                 QString bindAddress, QString* error) {
  auto core = std::make_shared<Core>();
  core->queue = std::move(queue);
  core->requestedPort = port;
  core->bindAddress = bindAddress;
  in_addr a4;
  // Only text that parses as IPv4 selects AF_INET; an empty address goes to IPv6.
  core->family = !bindAddress.isEmpty() && inet_pton(AF_INET, bindAddress.toLatin1().constData(), &a4) == 1
                     ? AF_INET
                     : AF_INET6;
  core->fd = ::socket(core->family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (core->fd < 0 && core->family == AF_INET6 && bindAddress.isEmpty()) {
    // No IPv6 on this machine: every IPv4 address instead.
    core->family = AF_INET;
    core->bindAddress = QStringLiteral("0.0.0.0");
    core->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  if (core->fd < 0) {
    if (error) *error = errnoText(errno);
    return nullptr;
  }
  const int one = 1, zero = 0;
  // Lets the port be bound again while old connections on it linger in TIME_WAIT.
  setsockopt(core->fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Turned off so that the IPv6 wildcard takes IPv4 peers too, whatever the system's default is.
  if (core->family == AF_INET6) setsockopt(core->fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  core->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<TcpListener>(new TcpListener(std::move(core)));
}

TcpListener::~TcpListener() { cancel(); }

void TcpListener::start(AcceptHandler onAccept, StateHandler onState) {
  if (core_->started) return;
  core_->started = true;
  // Captures the core and not `this`, since the thread may outlive the listener object.
  std::thread([core = core_, onAccept = std::move(onAccept), onState = std::move(onState)] {
    core->run(onAccept, onState);
  }).detach();
}

void TcpListener::cancel() {
  // Only the first call writes, so the destructor can cancel again without effect.
  if (core_->cancelled.exchange(true)) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(core_->wake, &one, sizeof one);
}

uint16_t TcpListener::port() const { return core_->boundPort; }

}  // namespace pellavo::rtmp
