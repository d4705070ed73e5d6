/*
 * Runs the owner's side of a TCP connection and the thread that carries its I/O. Calls store
 * handlers and outgoing data under one lock, then signal an eventfd so that a thread blocked in
 * poll() looks at them; results travel back over the owner's serial queue. The thread connects if
 * it has no socket yet, does the TLS handshake if asked to, reports ready, loops, and cleans up.
 * Because the thread keeps the core alive, users hold a thin wrapper whose destruction cancels the
 * core.
 */
#include "output/rtmp/socket/TcpConnectionCore.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace pellavo::rtmp {

// Rounds down, so with 0.9 ms left the deadline already counts as passed. The cap means a deadline
// 90 s away yields 60000, and callers must loop and ask again rather than take poll()'s return for
// the time-out.
int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 60'000));
}

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// With -1 for `fd`, run() connects first; a real descriptor skips that step and belongs to the
// core from here on.
ConnectionCore::ConnectionCore(std::shared_ptr<SerialQueue> queue, ConnectOptions options, int fd)
    : queue_(std::move(queue)), options_(std::move(options)), fd_(fd) {
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// The TLS session refers to the descriptor, so it goes first. After finish() `fd_` is -1 and is
// not closed a second time.
ConnectionCore::~ConnectionCore() {
  tls_.reset();
  if (fd_ >= 0) ::close(fd_);
  if (wake_ >= 0) ::close(wake_);
}

void ConnectionCore::setStateHandler(Transport::StateHandler handler) {
  std::lock_guard guard(lock_);
  stateHandler_ = std::move(handler);
}

// A second start, or one after cancel(), does nothing. The thread's own reference keeps the core
// alive until run() returns, so the core must be owned by a shared_ptr.
void ConnectionCore::start() {
  {
    std::lock_guard guard(lock_);
    if (started_ || cancelled_) return;
    started_ = true;
  }
  std::thread([self = shared_from_this()] { self->run(); }).detach();
}

void ConnectionCore::receive(size_t maximum, Transport::ReceiveHandler handler) {
  constexpr size_t kMaxRead = 1 << 20;
  std::unique_lock guard(lock_);
  if (cancelled_) return;
  // No thread may be left to answer after the end or an error, so the reply is queued right here:
  // no data, `complete` true, and the error if there was one.
  if (eof_ || error_) {
    const std::optional<QString> err = error_;
    guard.unlock();
    post([h = std::move(handler), err] { h({}, true, err); }, true);
    return;
  }
  // Clamped to 1 byte up to 1 MiB: 0 becomes 1, and 5,000,000 becomes 1,048,576. A handler still
  // waiting is replaced and never called.
  receiveMax_ = std::max<size_t>(1, std::min(maximum, kMaxRead));
  receiveHandler_ = std::move(handler);
  guard.unlock();
  wake();
}

void ConnectionCore::send(QByteArray data, Transport::SendCompletion done) {
  std::unique_lock guard(lock_);
  // Unlike a receive, a refused send still gets its completion, even after cancel(); hence
  // `delivery` is false.
  if (cancelled_ || error_) {
    const QString err = error_ ? *error_ : QStringLiteral("cancelled");
    guard.unlock();
    if (done) post([d = std::move(done), err] { d(err); }, false);
    return;
  }
  // Empty data never enters the queue, so its completion can run before those of earlier sends
  // still waiting.
  if (data.isEmpty()) {
    guard.unlock();
    if (done) post([d = std::move(done)] { d(std::nullopt); }, false);
    return;
  }
  // Only the first waiting send starts the stall clock. Restarting it on each call would let a
  // busy sender postpone the write time-out for ever while nothing leaves.
  if (out_.empty()) writeProgress_ = Clock::now();
  out_.push_back(Outgoing{std::move(data), 0, std::move(done)});
  guard.unlock();
  wake();
}

void ConnectionCore::cancel() {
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
  // Goes straight to the queue, because post() with `delivery` set would drop it now that
  // `cancelled_` is true.
  if (handler) queue_->async([handler] { handler(TransportState::cancelled, {}); });
}

void ConnectionCore::postState(TransportState state, const QString& error) {
  Transport::StateHandler handler;
  {
    std::lock_guard guard(lock_);
    if (cancelled_) return;
    handler = stateHandler_;
  }
  if (handler) post([handler, state, error] { handler(state, error); }, true);
}

// Wake-ups add up in the eventfd's counter and one read clears them all, so three calls before the
// thread looks cost a single pass.
void ConnectionCore::wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

void ConnectionCore::drainWake() {
  uint64_t v;
  [[maybe_unused]] ssize_t n = ::read(wake_, &v, sizeof v);
}

bool ConnectionCore::isCancelled() {
  std::lock_guard guard(lock_);
  return cancelled_;
}

// The caller holds `lock_`. Completions are queued instead of called, since one that calls send()
// would need the same lock.
void ConnectionCore::failQueuedLocked(const QString& error) {
  for (Outgoing& o : out_)
    if (o.done) queue_->async([d = std::move(o.done), error] { d(error); });
  out_.clear();
}

// True means poll() flagged something on `fd`, possibly an error, so the caller still has to check
// the outcome. `timedOut` is only ever set to true here; the caller initialises it. A plain
// wake-up just repeats the cancel check.
bool ConnectionCore::waitFor(int fd, short events, Clock::time_point deadline, bool& timedOut) {
  for (;;) {
    if (isCancelled()) return false;
    pollfd fds[2] = {{fd, events, 0}, {wake_, POLLIN, 0}};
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

void ConnectionCore::run() {
  if (fd_ < 0 && !connectTcp()) return finish();
  if (options_.tls.enabled && !handshakeTls()) return finish();
  // Queued before loop() reads anything, so the owner hears of ready ahead of the first data.
  postState(TransportState::ready, {});
  loop();
  finish();
}

namespace {

class TcpConnection final : public Transport {
 public:
  explicit TcpConnection(std::shared_ptr<ConnectionCore> core) : core_(std::move(core)) {}
  // Nobody can use a connection any more once its owner lets go of it.
  ~TcpConnection() override { core_->cancel(); }

  void setStateHandler(StateHandler handler) override { core_->setStateHandler(std::move(handler)); }
  void start() override { core_->start(); }
  void receive(size_t maximum, ReceiveHandler handler) override { core_->receive(maximum, std::move(handler)); }
  void send(QByteArray data, SendCompletion done) override { core_->send(std::move(data), std::move(done)); }
  void cancel() override { core_->cancel(); }

 private:
  std::shared_ptr<ConnectionCore> core_;
};

}  // namespace

std::shared_ptr<Transport> makeTcpConnection(std::shared_ptr<SerialQueue> queue, ConnectOptions options) {
  return std::make_shared<TcpConnection>(std::make_shared<ConnectionCore>(std::move(queue), std::move(options), -1));
}

// Takes over `fd`. Without O_NONBLOCK a read or write could hold the thread where a wake-up cannot
// reach it. The caller still has to call start() to get the ready state and any I/O.
std::shared_ptr<Transport> adoptTcpConnection(std::shared_ptr<SerialQueue> queue, int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_shared<TcpConnection>(std::make_shared<ConnectionCore>(std::move(queue), ConnectOptions{}, fd));
}

}  // namespace pellavo::rtmp
