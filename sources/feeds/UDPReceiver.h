#pragma once
// Owns one UDP port on which a camera pushes its feed, receives datagrams on a
// thread of its own ("udp." + port) and hands those that come from the
// camera's address to `onData`. Until the camera's address is known every
// datagram is dropped: anyone on the network could otherwise put pictures
// into a camera source.

#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class UDPReceiver {
 public:
  static constexpr int kReceiveBuffer = 4 * 1024 * 1024;
  static constexpr int kDatagramBuffer = 65536;

  // Port 0 takes any free port (boundPort() tells which).
  explicit UDPReceiver(uint16_t port);
  // Stops the thread and waits for it.
  ~UDPReceiver();
  UDPReceiver(const UDPReceiver&) = delete;
  UDPReceiver& operator=(const UDPReceiver&) = delete;

  // Set before start(); runs on the receiving thread with each accepted datagram.
  std::function<void(const QByteArray&)> onData;

  // Binds 0.0.0.0:port and starts receiving. The failure's status is the
  // POSIX error: EADDRINUSE when the port cannot be bound (whatever the
  // cause), EIO when no socket could be made.
  Result<void> start();
  // Accepts datagrams from this dotted IPv4 address only; none, or a text
  // that is not one, accepts nobody. Re-arms the refused-sender log line.
  void address(const std::optional<QString>& host);
  // Asks the thread to end; it closes the socket at once, or at the latest
  // after one receive time-out.
  void stop();

  uint16_t port() const { return port_; }
  // The port actually bound (useful with port 0); 0 before start().
  uint16_t boundPort() const;
  bool isClosed() const;
  // Datagrams dropped because they did not come from the camera's address.
  int64_t refused() const;

 private:
  struct State;
  static void receiveLoop(std::shared_ptr<State> state);

  uint16_t port_;
  std::shared_ptr<State> state_;
};

}  // namespace pellavo
