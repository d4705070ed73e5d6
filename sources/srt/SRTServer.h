#pragma once
// Receives one live transport stream pushed by an SRT caller over UDP and
// hands the payload of each data packet to its owner. Only the listener side
// a pushing camera needs: the induction and conclusion handshake with a SYN
// cookie, the latency exchange, full ACKs every 10 ms, liveness, shutdown in
// both directions. No loss reports, no retransmission requests, no reordering,
// no encryption, one publisher at a time. Everything after start() runs on
// the "srt" thread.

#include "support/Result.h"

#include <QByteArray>

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

namespace pellavo {

class SRTServer {
 public:
  explicit SRTServer(uint16_t port);
  // Stops when still running.
  ~SRTServer();
  SRTServer(const SRTServer&) = delete;
  SRTServer& operator=(const SRTServer&) = delete;

  // Set before start(); both run on the "srt" thread and must return quickly.
  std::function<void(const QByteArray&)> onData;
  std::function<void(bool)> onState;

  // Binds 0.0.0.0:port (0 takes a free one) and starts the thread. The
  // failure's status is EIO when no socket could be made, EADDRINUSE when it
  // could not be bound (the socket is then closed).
  Result<void> start();
  // Ends the receive thread, then closes the socket, so no receive runs on a
  // closed or reused descriptor.
  void stop();

  uint16_t boundPort() const { return boundPort_.load(); }
  int fd() const { return fd_; }
  uint32_t socketID() const { return mySocket_; }

  // One datagram from `from`, handled at media-clock time `now`. The receive
  // loop calls it; it is public so the packet logic can be driven directly.
  void handlePacket(const uint8_t* bytes, size_t size, const sockaddr_in& from, double now);
  // The loop's timekeeping after each receive: ACKs and the two time-outs.
  void tick(double now);
  // The SYN cookie this listener gives a source.
  uint32_t cookie(const sockaddr_in& from) const;

 private:
  void receiveLoop();
  void handleHandshake(const uint8_t* bytes, size_t size, const sockaddr_in& from, double now);
  void endSession(const char* reason);
  void sendAck();
  QByteArray controlPacket(uint16_t type, uint32_t typeInfo, uint32_t destination, const QByteArray& body) const;
  void sendTo(const QByteArray& packet, const sockaddr_in& to);
  bool fromPeer(const sockaddr_in& from) const;

  const uint16_t port_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<uint16_t> boundPort_{0};
  double t0_;
  sockaddr_in peer_{};
  uint32_t peerSocket_ = 0;
  uint32_t mySocket_;
  uint64_t cookieSecret_;
  bool connected_ = false;
  std::optional<uint32_t> nextSeq_;
  uint32_t ackNo_ = 1;
  double lastAck_ = 0;
  double lastRecv_ = 0;
  int64_t packets_ = 0;
  double lastData_ = 0;
  double connectedAt_ = 0;
  bool fastTimeout_ = false;
  bool refusedLogged_ = false;
};

}  // namespace pellavo
