/*
 * Binds a datagram socket and reads it on a separate thread, which passes on only what comes from
 * the one allowed sender. The owner and that thread share a State object through a shared_ptr:
 * flags and counters are atomics, the allowed address has its own mutex, and once receiving has
 * begun the thread itself closes the descriptor. Stopping only clears a flag and wakes the reader;
 * the destructor then joins it.
 */
#include "sources/feeds/UDPReceiver.h"

#include "support/Localized.h"
#include "support/LogLine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace pellavo {

struct UDPReceiver::State {
  uint16_t port = 0;
  // Minus one means no open socket. start() sets it before the thread exists, and the thread puts
  // minus one back under fdLock.
  std::atomic<int> fd{-1};
  std::atomic<bool> running{false};
  std::atomic<uint16_t> boundPort{0};
  std::atomic<int64_t> refused{0};
  std::function<void(const QByteArray&)> onData;
  std::mutex fdLock;  // closing fd against waking its reader
  std::thread thread;
  std::mutex lock;  // allowed, refusedLogged
  // In network byte order, as inet_pton writes it; while empty, every sender is refused.
  std::optional<uint32_t> allowed;
  bool refusedLogged = false;
};

UDPReceiver::UDPReceiver(uint16_t port) : port_(port), state_(std::make_shared<State>()) { state_->port = port; }

UDPReceiver::~UDPReceiver() {
  // Joined, so that onData never runs after its owner is gone.
  stop();
  if (state_->thread.joinable()) state_->thread.join();
}

void UDPReceiver::stop() {
  // Cleared before the shutdown, so that the woken loop finds false and leaves instead of
  // receiving again.
  state_->running = false;
  // Wakes a waiting receive at once instead of after its time-out.
  std::lock_guard guard(state_->fdLock);
  // Under fdLock the descriptor cannot be closed, and its number reused by another socket, between
  // the test and the call.
  if (state_->fd >= 0) ::shutdown(state_->fd, SHUT_RDWR);
}

uint16_t UDPReceiver::boundPort() const { return state_->boundPort; }

bool UDPReceiver::isClosed() const { return state_->fd == -1; }

int64_t UDPReceiver::refused() const { return state_->refused; }

Result<void> UDPReceiver::start() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return makeFailure(localized("UDP soketi açılamadı."), QStringLiteral("udp"), {}, EIO);

  // No SO_REUSEADDR: on Linux it would let a second receiver bind the same
  // port and split the datagrams between the two.
  int wanted = kReceiveBuffer;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  // One second, so that the loop looks at running again even on a silent port.
  timeval timeout{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port_);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    // Saved first, since close() may overwrite errno before the message is built.
    const int cause = errno;
    ::close(fd);
    return makeFailure(localized("UDP bağlantı noktası kullanımda: %1").arg(port_), QStringLiteral("udp"),
                       QString::fromLocal8Bit(strerror(cause)), EADDRINUSE);
  }
  sockaddr_in bound{};
  socklen_t boundLength = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0) state_->boundPort = ntohs(bound.sin_port);

  // The kernel caps the buffer at net.core.rmem_max and reports twice what it grants.
  int granted = 0;
  socklen_t grantedLength = sizeof granted;
  // With a cap of 212992 bytes the kernel reports 425984; half of that is below the 4194304
  // wanted, so the shortfall is logged.
  if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &grantedLength) == 0 && granted / 2 < kReceiveBuffer)
    logLine(QStringLiteral("[udp] %1: alım tamponu %2 bayt (istenen %3)").arg(state_->boundPort.load()).arg(granted / 2).arg(kReceiveBuffer));

  // These are set before the thread starts: the loop reads fd once and would leave at once if
  // running were still false. The callback is copied here, so assigning onData later has no effect
  // on this thread.
  state_->fd = fd;
  state_->onData = onData;
  state_->running = true;
  state_->thread = std::thread(receiveLoop, state_);
  return success();
}

void UDPReceiver::address(const std::optional<QString>& host) {
  std::optional<uint32_t> parsed;
  if (host) {
    in_addr a{};
    if (::inet_pton(AF_INET, host->toUtf8().constData(), &a) == 1) parsed = a.s_addr;
  }
  std::lock_guard guard(state_->lock);
  state_->allowed = parsed;
  state_->refusedLogged = false;
}

void UDPReceiver::receiveLoop(std::shared_ptr<State> state) {
  const std::string name = "udp." + std::to_string(state->port);
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  // An IPv4 UDP payload is at most 65507 bytes, so no datagram is cut short.
  std::vector<char> buffer(kDatagramBuffer);
  const int fd = state->fd;
  while (state->running) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A time-out, the wake-up from stop() and an empty datagram all end here and go back to the
    // test of running.
    if (n <= 0 || fromLength < sizeof from || from.sin_family != AF_INET) continue;
    bool accepted = false;
    {
      std::lock_guard guard(state->lock);
      if (state->allowed && *state->allowed == from.sin_addr.s_addr) {
        accepted = true;
      } else {
        ++state->refused;
      }
      if (!accepted && !state->refusedLogged) {
        state->refusedLogged = true;
        logLine(QStringLiteral("[udp] %1: kameradan olmayan veri yok sayıldı").arg(state->boundPort.load()));
      }
    }
    // Called with the lock released, so the callback may itself call address(). The QByteArray
    // copies the bytes, because the next receive overwrites the buffer.
    if (accepted && state->onData) state->onData(QByteArray(buffer.data(), static_cast<qsizetype>(n)));
  }
  std::lock_guard guard(state->fdLock);
  ::close(fd);
  state->fd = -1;
}

}  // namespace pellavo
