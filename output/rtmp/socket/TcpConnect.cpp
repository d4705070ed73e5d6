// Reaching the peer: the bounded name lookup, the TCP connect over each
// address in turn, and the TLS handshake.

#include "output/rtmp/socket/NameLookup.h"
#include "output/rtmp/socket/SocketText.h"
#include "output/rtmp/socket/TcpConnectionCore.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo::rtmp {

// Waits for the lookup for at most connectTimeout. A timeout and a failed lookup both post
// waiting; false with no state posted means the wait was cancelled.
bool ConnectionCore::lookUp(addrinfo*& list) {
  auto lookup = PendingLookup::start(options_);
  bool timedOut = false;
  if (!waitFor(lookup->fd(), POLLIN, deadlineAfter(options_.connectTimeout), timedOut)) {
    // The lookup thread frees its answer whenever it comes.
    if (timedOut) postState(TransportState::waiting, QStringLiteral("name lookup timed out"));
    return false;
  }
  int error = 0;
  list = lookup->take(error);
  if (!list) {
    // No list but also no error would read as success in the message, so EAI_FAIL stands in.
    postState(TransportState::waiting, QString::fromUtf8(gai_strerror(error ? error : EAI_FAIL)));
    return false;
  }
  return true;
}

// Tries the addresses in the order of the list and leaves the first connected socket in fd_. All
// share one deadline: with 10 s allowed and 4 s spent on the first, the second has 6 s left. If
// none connects, the last error alone picks the state, so a refusal followed by an unreachable
// network posts waiting.
bool ConnectionCore::connectTcp() {
  addrinfo* list = nullptr;
  if (!lookUp(list)) return false;
  const auto deadline = deadlineAfter(options_.connectTimeout);
  int lastError = ECONNREFUSED;
  bool timedOut = false;
  for (addrinfo* a = list; a && !timedOut; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    fd_ = fd;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r < 0 && errno == EINPROGRESS) {
      if (!waitFor(fd_, POLLOUT, deadline, timedOut)) {
        ::close(fd_);
        fd_ = -1;
        if (!timedOut) {  // cancelled
          freeaddrinfo(list);
          return false;
        }
        lastError = ETIMEDOUT;
        break;
      }
      // POLLOUT also comes when a connect has failed; SO_ERROR tells which it was. The result goes
      // into errno because lastError is read from there below.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      r = err == 0 ? 0 : -1;
      errno = err;
    }
    if (r == 0) break;
    lastError = errno;
    ::close(fd_);
    fd_ = -1;
  }
  freeaddrinfo(list);
  if (fd_ < 0) {
    const TransportState state = lastError == ETIMEDOUT      ? TransportState::failed
                                 : lastError == ECONNREFUSED ? TransportState::refused
                                                             : TransportState::waiting;
    postState(state, errnoText(lastError));
    return false;
  }
  const int one = 1;
  // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

// Repeats the handshake step on the non-blocking socket, waiting in between for the direction TLS
// asks for. One deadline covers all rounds, and ssl_ is set only after success. A cancelled wait
// returns false without posting a state.
bool ConnectionCore::handshakeTls() {
  const auto deadline = deadlineAfter(options_.connectTimeout);
  tls_.emplace();
  if (auto problem = tls_->prepare(fd_, options_.host, options_.tls)) {
    // A CA file that cannot be read is a setting to mend, like a refused certificate.
    postState(TransportState::untrusted, *problem);
    return false;
  }
  for (;;) {
    const TlsClient::Step step = tls_->handshake();
    if (step == TlsClient::Step::done) {
      ssl_ = tls_->ssl();
      return true;
    }
    if (step == TlsClient::Step::failed) {
      postState(tls_->certificateRefused() ? TransportState::untrusted : TransportState::failed, tls_->failure());
      return false;
    }
    bool timedOut = false;
    if (waitFor(fd_, step == TlsClient::Step::wantRead ? POLLIN : POLLOUT, deadline, timedOut)) continue;
    if (timedOut) postState(TransportState::failed, errnoText(ETIMEDOUT));
    return false;
  }
}

}  // namespace pellavo::rtmp
