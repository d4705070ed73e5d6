#pragma once
// The inside of a TCP connection, shared by its files by job: the owner's side
// and the thread's start (TcpConnection.cpp), name lookup, connect and TLS
// (TcpConnect.cpp) and the I/O loop (TcpConnectionIO.cpp).

#include "output/rtmp/socket/TcpConnection.h"
#include "output/rtmp/socket/TlsClient.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

namespace pellavo::rtmp {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(), 0 when it has passed.
int msUntil(Clock::time_point deadline);
Clock::time_point deadlineAfter(double seconds);

class ConnectionCore : public std::enable_shared_from_this<ConnectionCore> {
 public:
  ConnectionCore(std::shared_ptr<SerialQueue> queue, ConnectOptions options, int fd);
  ~ConnectionCore();

  // The owner's side, from any thread.
  void setStateHandler(Transport::StateHandler handler);
  void start();
  void receive(size_t maximum, Transport::ReceiveHandler handler);
  void send(QByteArray data, Transport::SendCompletion done);
  void cancel();

 private:
  struct Outgoing {
    QByteArray data;
    size_t offset = 0;
    Transport::SendCompletion done;
  };

  // Runs `work` on the owner's queue; a delivery is dropped once cancelled.
  template <class F>
  void post(F&& work, bool delivery) {
    queue_->async([self = shared_from_this(), w = std::forward<F>(work), delivery]() mutable {
      if (delivery && self->cancelled_) return;
      w();
    });
  }
  void postState(TransportState state, const QString& error);
  void wake();
  void drainWake();
  bool isCancelled();
  void failQueuedLocked(const QString& error);
  // Waits for `events` on `fd` or a wake-up; false on cancel or time-out.
  bool waitFor(int fd, short events, Clock::time_point deadline, bool& timedOut);

  // The thread.
  void run();
  bool connectTcp();
  bool lookUp(struct addrinfo*& list);
  bool handshakeTls();
  void loop();
  bool doRead(size_t maximum);
  bool doWrite();
  bool fail(const QString& error);
  void flushAfterCancel();
  void finish();

  const std::shared_ptr<SerialQueue> queue_;
  const ConnectOptions options_;
  int fd_ = -1;
  int wake_ = -1;
  std::optional<TlsClient> tls_;
  SSL* ssl_ = nullptr;  // tls_'s session once the handshake is done
  bool readWantsWrite_ = false;
  bool writeWantsRead_ = false;

  std::mutex lock_;
  Transport::StateHandler stateHandler_;
  Transport::ReceiveHandler receiveHandler_;
  size_t receiveMax_ = 0;
  std::deque<Outgoing> out_;
  // When the bytes now waiting last moved (or started waiting).
  Clock::time_point writeProgress_;
  bool started_ = false;
  std::atomic<bool> cancelled_{false};
  bool eof_ = false;
  std::optional<QString> error_;
};

}  // namespace pellavo::rtmp
