// The I/O loop of an open connection: one receive at a time, queued sends in
// order, the end of the stream and errors, and the short flush after cancel.

#include "output/rtmp/socket/SocketText.h"
#include "output/rtmp/socket/TcpConnectionCore.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo::rtmp {

// Serves one receive with at most one successful read. True means carry on, even if nothing was
// readable, in which case the handler stays registered for the next pass; false means fail() has
// already reported the error.
bool ConnectionCore::doRead(size_t maximum) {
  QByteArray buffer(static_cast<qsizetype>(maximum), Qt::Uninitialized);
  ssize_t n;
  if (ssl_) {
    // SSL_get_error() also looks at the thread's error queue, so an old entry left there could
    // make a harmless would-block look like a failure.
    ERR_clear_error();
    const int r = SSL_read(ssl_, buffer.data(), static_cast<int>(maximum));
    if (r > 0) {
      n = r;
    } else {
      const int err = SSL_get_error(ssl_, r);
      if (err == SSL_ERROR_WANT_READ) return true;
      if (err == SSL_ERROR_WANT_WRITE) {
        // TLS may have to write before it can read on; the flag makes loop() wait for POLLOUT on
        // behalf of this read.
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
    // Taken out under the lock so it runs once, and the slot is free for the receive() that the
    // handler itself may issue.
    handler = std::move(receiveHandler_);
    receiveHandler_ = nullptr;
    if (n == 0) eof_ = true;
  }
  buffer.resize(n);
  if (handler) post([h = std::move(handler), b = std::move(buffer), eof = n == 0] { h(b, eof, std::nullopt); }, true);
  return true;
}

// Writes until the queue is empty or the socket takes no more. Each attempt works on a shared copy
// of the front entry, so the lock is not held during the system call. Only this thread removes
// entries while it runs, and send() appends at the back, so the front is still the same entry
// afterwards.
bool ConnectionCore::doWrite() {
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
      // The cap keeps the length within int; whatever is left over goes out on a later round
      // through `offset`.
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
      // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
      // would end the process.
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
      // Any accepted byte restarts the stall clock. If 200,000 of 3,000,000 bytes were taken,
      // `offset` becomes 200,000 and the next round offers the other 2,800,000; the completion
      // waits for the last one.
      writeProgress_ = Clock::now();
      Outgoing& front = out_.front();
      front.offset += static_cast<size_t>(n);
      if (front.offset < static_cast<size_t>(front.data.size())) continue;
      done = std::move(front.done);
      out_.pop_front();
    }
    if (done) post([d = std::move(done)] { d(std::nullopt); }, false);
  }
}

// Setting `error_` and emptying the queues under one lock leaves no gap: a send or receive
// arriving later sees the error and is answered at once. Always returns false, so callers can
// return its result directly.
bool ConnectionCore::fail(const QString& error) {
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
void ConnectionCore::flushAfterCancel() {
  // One second for the whole flush, not for each send. `wake_` is not polled, as cancel() has
  // already happened and send() refuses new data.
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

// Takes a snapshot of what is wanted under the lock, then polls without it; a change made
// meanwhile arrives as a wake-up and starts a new pass. Only cancellation leaves through `break`
// and so gets the flush.
void ConnectionCore::loop() {
  for (;;) {
    bool wantRead, wantWrite;
    size_t readMax;
    Clock::time_point progress;
    {
      std::lock_guard guard(lock_);
      if (cancelled_) break;
      wantRead = receiveHandler_ && !eof_;
      readMax = receiveMax_;
      wantWrite = !out_.empty();
      progress = writeProgress_;
    }
    // TLS may hold decrypted bytes that poll() cannot see.
    if (wantRead && ssl_ && SSL_pending(ssl_) > 0) {
      if (!doRead(readMax)) return;
      continue;
    }
    // Without waiting bytes or a limit, poll() waits indefinitely. With a limit of 0.3 s and the
    // last progress 0.1 s ago, about 200 ms remain.
    int timeout = -1;
    if (wantWrite && options_.writeTimeout > 0) {
      timeout = msUntil(progress + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(options_.writeTimeout)));
      if (timeout == 0) {
        fail(QStringLiteral("nothing could be sent for %1 s").arg(options_.writeTimeout));
        return;
      }
    }
    short events = 0;
    // Under TLS the directions can cross: a read may wait for POLLOUT and a write for POLLIN.
    if ((wantRead && !readWantsWrite_) || (wantWrite && writeWantsRead_)) events |= POLLIN;
    if ((wantWrite && !writeWantsRead_) || (wantRead && readWantsWrite_)) events |= POLLOUT;
    // An idle socket is left out: a closed peer would wake poll() for nothing.
    pollfd fds[2] = {{events ? fd_ : -1, events, 0}, {wake_, POLLIN, 0}};
    const int r = ::poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(errnoText(errno));
      return;
    }
    if (fds[1].revents) drainWake();
    const short got = fds[0].revents;
    if (got & POLLNVAL) return;
    // The mask is wide because of those crossed directions, and because the call itself turns an
    // error or hang-up into an errno. An attempt that cannot proceed simply returns true.
    if (wantWrite && (got & (POLLOUT | POLLERR | POLLHUP | POLLIN))) {
      if (!doWrite()) return;
    }
    if (wantRead && (got & (POLLIN | POLLERR | POLLHUP | POLLOUT))) {
      if (!doRead(readMax)) return;
    } else if (!wantRead && (got & POLLERR)) {
      // No read is due to surface the error, so it is fetched from the socket; if none is recorded
      // there, a reset is reported.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
      fail(errnoText(err ? err : ECONNRESET));
      return;
    }
  }
  flushAfterCancel();
}

void ConnectionCore::finish() {
  {
    std::lock_guard guard(lock_);
    // Sends left over after a failed connect, a time-out or an unfinished flush get their
    // completion here.
    failQueuedLocked(error_ ? *error_ : QStringLiteral("cancelled"));
  }
  // Tells the peer that the stream ends on purpose, so it has to come before close(). OpenSSL does
  // not allow it after a fatal error on the session.
  if (ssl_ && !error_) SSL_shutdown(ssl_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace pellavo::rtmp
