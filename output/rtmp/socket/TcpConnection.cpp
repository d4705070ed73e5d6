#include "output/rtmp/socket/TcpConnection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace pellavo::rtmp {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxRead = 1 << 20;

QString errnoText(int err) {
  char buf[256];
  // GNU strerror_r returns the text (possibly a static one).
  return QString::fromLocal8Bit(strerror_r(err, buf, sizeof buf));
}

QString tlsErrorText() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return QStringLiteral("TLS handshake failed");
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

bool isIpLiteral(const QByteArray& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.constData(), &a4) == 1 || inet_pton(AF_INET6, host.constData(), &a6) == 1;
}

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 60'000));
}

struct Outgoing {
  QByteArray data;
  size_t offset = 0;
  Transport::SendCompletion done;
};

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(std::shared_ptr<SerialQueue> queue, ConnectOptions options, int fd)
      : queue_(std::move(queue)), options_(std::move(options)), fd_(fd) {
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  }
  ~Core() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
  }

  void setStateHandler(Transport::StateHandler handler) {
    std::lock_guard guard(lock_);
    stateHandler_ = std::move(handler);
  }

  void start() {
    {
      std::lock_guard guard(lock_);
      if (started_ || cancelled_) return;
      started_ = true;
    }
    std::thread([self = shared_from_this()] { self->run(); }).detach();
  }

  void receive(size_t maximum, Transport::ReceiveHandler handler) {
    std::unique_lock guard(lock_);
    if (cancelled_) return;
    if (eof_ || error_) {
      const std::optional<QString> err = error_;
      guard.unlock();
      post([h = std::move(handler), err] { h({}, true, err); }, true);
      return;
    }
    receiveMax_ = std::max<size_t>(1, std::min(maximum, kMaxRead));
    receiveHandler_ = std::move(handler);
    guard.unlock();
    wake();
  }

  void send(QByteArray data, Transport::SendCompletion done) {
    std::unique_lock guard(lock_);
    if (cancelled_ || error_) {
      const QString err = error_ ? *error_ : QStringLiteral("cancelled");
      guard.unlock();
      if (done) post([d = std::move(done), err] { d(err); }, false);
      return;
    }
    if (data.isEmpty()) {
      guard.unlock();
      if (done) post([d = std::move(done)] { d(std::nullopt); }, false);
      return;
    }
    out_.push_back(Outgoing{std::move(data), 0, std::move(done)});
    guard.unlock();
    wake();
  }

  void cancel() {
    Transport::StateHandler handler;
    {
      std::lock_guard guard(lock_);
      if (cancelled_) return;
      cancelled_ = true;
      handler = stateHandler_;
      // Without a running thread nobody else completes what is queued.
      if (!started_) failQueuedLocked(QStringLiteral("cancelled"));
    }
    wake();
    if (handler) queue_->async([handler] { handler(TransportState::cancelled, {}); });
  }

 private:
  // Runs `work` on the owner's queue; a delivery is dropped once cancelled.
  template <class F>
  void post(F&& work, bool delivery) {
    queue_->async([self = shared_from_this(), w = std::forward<F>(work), delivery]() mutable {
      if (delivery && self->cancelled_) return;
      w();
    });
  }

  void postState(TransportState state, const QString& error) {
    Transport::StateHandler handler;
    {
      std::lock_guard guard(lock_);
      if (cancelled_) return;
      handler = stateHandler_;
    }
    if (handler) post([handler, state, error] { handler(state, error); }, true);
  }

  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }

  void drainWake() {
    uint64_t v;
    [[maybe_unused]] ssize_t n = ::read(wake_, &v, sizeof v);
  }

  bool isCancelled() {
    std::lock_guard guard(lock_);
    return cancelled_;
  }

  // Completes every queued send with `error`; called with the lock held.
  void failQueuedLocked(const QString& error) {
    for (Outgoing& o : out_)
      if (o.done) queue_->async([d = std::move(o.done), error] { d(error); });
    out_.clear();
  }

  // Waits for `events` on the socket or a wake-up; false on cancel or time-out.
  bool waitFor(short events, Clock::time_point deadline, bool& timedOut) {
    for (;;) {
      if (isCancelled()) return false;
      pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
      const int timeout = msUntil(deadline);
      if (timeout == 0) {
        timedOut = true;
        return false;
      }
      const int r = ::poll(fds, 2, timeout);
      if (r < 0 && errno != EINTR) return false;
      if (fds[1].revents) drainWake();
      if (fds[0].revents) return true;
    }
  }

  void run() {
    if (fd_ < 0 && !connectTcp()) return finish();
    if (options_.tls.enabled && !handshakeTls()) return finish();
    postState(TransportState::ready, {});
    loop();
    finish();
  }

  bool connectTcp() {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.connectTimeout));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray host = options_.host.toUtf8();
    const QByteArray port = QByteArray::number(options_.port);
    const int gai = getaddrinfo(host.constData(), port.constData(), &hints, &list);
    if (gai != 0) {
      postState(TransportState::waiting, QString::fromUtf8(gai_strerror(gai)));
      return false;
    }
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
        if (!waitFor(POLLOUT, deadline, timedOut)) {
          ::close(fd_);
          fd_ = -1;
          if (!timedOut) {  // cancelled
            freeaddrinfo(list);
            return false;
          }
          lastError = ETIMEDOUT;
          break;
        }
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
      postState(lastError == ETIMEDOUT ? TransportState::failed : TransportState::waiting, errnoText(lastError));
      return false;
    }
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
  }

  bool handshakeTls() {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.connectTimeout));
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) {
      postState(TransportState::failed, tlsErrorText());
      return false;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_default_verify_paths(ctx_);
    if (!options_.tls.caFile.isEmpty() &&
        SSL_CTX_load_verify_locations(ctx_, options_.tls.caFile.toLocal8Bit().constData(), nullptr) != 1) {
      postState(TransportState::failed, tlsErrorText());
      return false;
    }
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    const QByteArray host = options_.host.toUtf8();
    if (isIpLiteral(host)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.constData());
    } else {
      SSL_set1_host(ssl_, host.constData());
      SSL_set_tlsext_host_name(ssl_, host.constData());
    }
    for (;;) {
      const int r = SSL_connect(ssl_);
      if (r == 1) return true;
      const int err = SSL_get_error(ssl_, r);
      bool timedOut = false;
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        if (waitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, timedOut)) continue;
        if (timedOut) postState(TransportState::failed, errnoText(ETIMEDOUT));
        return false;
      }
      const long verify = SSL_get_verify_result(ssl_);
      if (verify != X509_V_OK)
        postState(TransportState::failed, QString::fromUtf8(X509_verify_cert_error_string(verify)));
      else if (err == SSL_ERROR_SYSCALL && errno != 0)
        postState(TransportState::failed, errnoText(errno));
      else
        postState(TransportState::failed, tlsErrorText());
      return false;
    }
  }

  // Reads once; false when the connection is over.
  bool doRead(size_t maximum) {
    QByteArray buffer(static_cast<qsizetype>(maximum), Qt::Uninitialized);
    ssize_t n;
    if (ssl_) {
      ERR_clear_error();
      const int r = SSL_read(ssl_, buffer.data(), static_cast<int>(maximum));
      if (r > 0) {
        n = r;
      } else {
        const int err = SSL_get_error(ssl_, r);
        if (err == SSL_ERROR_WANT_READ) return true;
        if (err == SSL_ERROR_WANT_WRITE) {
          readWantsWrite_ = true;
          return true;
        }
        if (err == SSL_ERROR_ZERO_RETURN) n = 0;
        else return fail(err == SSL_ERROR_SYSCALL && errno != 0 ? errnoText(errno) : tlsErrorText());
      }
    } else {
      n = ::recv(fd_, buffer.data(), maximum, 0);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
        return fail(errnoText(errno));
      }
    }
    readWantsWrite_ = false;
    Transport::ReceiveHandler handler;
    {
      std::lock_guard guard(lock_);
      handler = std::move(receiveHandler_);
      receiveHandler_ = nullptr;
      if (n == 0) eof_ = true;
    }
    buffer.resize(n);
    if (handler) post([h = std::move(handler), b = std::move(buffer), eof = n == 0] { h(b, eof, std::nullopt); }, true);
    return true;
  }

  // Writes what the socket takes; false when the connection is over.
  bool doWrite() {
    for (;;) {
      QByteArray data;
      size_t offset;
      {
        std::lock_guard guard(lock_);
        if (out_.empty()) return true;
        data = out_.front().data;
        offset = out_.front().offset;
      }
      const size_t left = static_cast<size_t>(data.size()) - offset;
      ssize_t n;
      if (ssl_) {
        ERR_clear_error();
        const int r = SSL_write(ssl_, data.constData() + offset, static_cast<int>(std::min<size_t>(left, 1 << 30)));
        if (r > 0) {
          n = r;
          writeWantsRead_ = false;
        } else {
          const int err = SSL_get_error(ssl_, r);
          if (err == SSL_ERROR_WANT_WRITE) return true;
          if (err == SSL_ERROR_WANT_READ) {
            writeWantsRead_ = true;
            return true;
          }
          return fail(err == SSL_ERROR_SYSCALL && errno != 0 ? errnoText(errno) : tlsErrorText());
        }
      } else {
        n = ::send(fd_, data.constData() + offset, left, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
          if (errno == EINTR) continue;
          return fail(errnoText(errno));
        }
      }
      Transport::SendCompletion done;
      {
        std::lock_guard guard(lock_);
        Outgoing& front = out_.front();
        front.offset += static_cast<size_t>(n);
        if (front.offset < static_cast<size_t>(front.data.size())) continue;
        done = std::move(front.done);
        out_.pop_front();
      }
      if (done) post([d = std::move(done)] { d(std::nullopt); }, false);
    }
  }

  bool fail(const QString& error) {
    Transport::ReceiveHandler handler;
    {
      std::lock_guard guard(lock_);
      error_ = error;
      handler = std::move(receiveHandler_);
      receiveHandler_ = nullptr;
      failQueuedLocked(error);
    }
    if (handler) post([h = std::move(handler), error] { h({}, true, error); }, true);
    postState(TransportState::failed, error);
    return false;
  }

  // A cancelled connection still sends what was handed to it before (a
  // refusal, the last commands), for a moment, then closes.
  void flushAfterCancel() {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    for (;;) {
      {
        std::lock_guard guard(lock_);
        if (out_.empty() || error_) return;
      }
      if (!doWrite()) return;
      {
        std::lock_guard guard(lock_);
        if (out_.empty()) return;
      }
      const int timeout = msUntil(deadline);
      if (timeout == 0) return;
      const short events = writeWantsRead_ ? POLLIN : POLLOUT;
      pollfd fd{fd_, events, 0};
      if (::poll(&fd, 1, timeout) < 0 && errno != EINTR) return;
    }
  }

  void loop() {
    for (;;) {
      bool wantRead, wantWrite;
      size_t readMax;
      {
        std::lock_guard guard(lock_);
        if (cancelled_) break;
        wantRead = receiveHandler_ && !eof_;
        readMax = receiveMax_;
        wantWrite = !out_.empty();
      }
      // TLS may hold decrypted bytes that poll() cannot see.
      if (wantRead && ssl_ && SSL_pending(ssl_) > 0) {
        if (!doRead(readMax)) return;
        continue;
      }
      short events = 0;
      if ((wantRead && !readWantsWrite_) || (wantWrite && writeWantsRead_)) events |= POLLIN;
      if ((wantWrite && !writeWantsRead_) || (wantRead && readWantsWrite_)) events |= POLLOUT;
      // An idle socket is left out: a closed peer would wake poll() for nothing.
      pollfd fds[2] = {{events ? fd_ : -1, events, 0}, {wake_, POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        fail(errnoText(errno));
        return;
      }
      if (fds[1].revents) drainWake();
      const short got = fds[0].revents;
      if (got & POLLNVAL) return;
      if (wantWrite && (got & (POLLOUT | POLLERR | POLLHUP | POLLIN))) {
        if (!doWrite()) return;
      }
      if (wantRead && (got & (POLLIN | POLLERR | POLLHUP | POLLOUT))) {
        if (!doRead(readMax)) return;
      } else if (!wantRead && (got & POLLERR)) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        fail(errnoText(err ? err : ECONNRESET));
        return;
      }
    }
    flushAfterCancel();
  }

  void finish() {
    {
      std::lock_guard guard(lock_);
      failQueuedLocked(error_ ? *error_ : QStringLiteral("cancelled"));
    }
    if (ssl_ && !error_) SSL_shutdown(ssl_);
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  const std::shared_ptr<SerialQueue> queue_;
  const ConnectOptions options_;
  int fd_ = -1;
  int wake_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool readWantsWrite_ = false;
  bool writeWantsRead_ = false;

  std::mutex lock_;
  Transport::StateHandler stateHandler_;
  Transport::ReceiveHandler receiveHandler_;
  size_t receiveMax_ = 0;
  std::deque<Outgoing> out_;
  bool started_ = false;
  std::atomic<bool> cancelled_{false};
  bool eof_ = false;
  std::optional<QString> error_;
};

class TcpConnection final : public Transport {
 public:
  explicit TcpConnection(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  // Nobody can use a connection any more once its owner lets go of it.
  ~TcpConnection() override { core_->cancel(); }

  void setStateHandler(StateHandler handler) override { core_->setStateHandler(std::move(handler)); }
  void start() override { core_->start(); }
  void receive(size_t maximum, ReceiveHandler handler) override { core_->receive(maximum, std::move(handler)); }
  void send(QByteArray data, SendCompletion done) override { core_->send(std::move(data), std::move(done)); }
  void cancel() override { core_->cancel(); }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace

std::shared_ptr<Transport> makeTcpConnection(std::shared_ptr<SerialQueue> queue, ConnectOptions options) {
  return std::make_shared<TcpConnection>(std::make_shared<Core>(std::move(queue), std::move(options), -1));
}

std::shared_ptr<Transport> adoptTcpConnection(std::shared_ptr<SerialQueue> queue, int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_shared<TcpConnection>(std::make_shared<Core>(std::move(queue), ConnectOptions{}, fd));
}

}  // namespace pellavo::rtmp
