#pragma once
// A TCP listener on its own thread; accepted connections are handed to the
// owner's serial queue together with the peer's address.

#include "output/rtmp/socket/Transport.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace pellavo::rtmp {

class TcpListener {
 public:
  enum class State { ready, failed };
  using AcceptHandler = std::function<void(std::shared_ptr<Transport> connection, QString peerAddress)>;
  using StateHandler = std::function<void(State, const QString& error)>;

  // Makes the socket; none (with the reason in `error`) when the system
  // refuses one. `bindAddress` empty listens on every address, IPv6 included.
  static std::shared_ptr<TcpListener> create(std::shared_ptr<SerialQueue> queue, uint16_t port,
                                             QString bindAddress, QString* error);
  ~TcpListener();

  // Binds and listens on its thread; `onState` reports ready or failed (for
  // example a port in use). Connections go to `onAccept`, on the queue.
  void start(AcceptHandler onAccept, StateHandler onState);
  void cancel();
  // The bound port (useful with port 0); 0 before ready.
  uint16_t port() const;

 private:
  struct Core;
  explicit TcpListener(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  std::shared_ptr<Core> core_;
};

}  // namespace pellavo::rtmp
