#pragma once
// TCP (optionally TLS) connections on POSIX sockets. Each connection runs its
// own I/O thread with non-blocking sockets and poll(), and reports on the
// owner's serial queue. TLS verifies the peer's chain against the system's
// trust store (plus an optional extra file) and the host name or address, and
// sends SNI for names.

#include "output/rtmp/socket/Transport.h"

#include <cstdint>
#include <memory>

namespace pellavo::rtmp {

struct ConnectOptions {
  QString host;
  uint16_t port = 0;
  TlsOptions tls;
  double connectTimeout = 10.0;
};

// An outgoing connection; connects on start().
std::shared_ptr<Transport> makeTcpConnection(std::shared_ptr<SerialQueue> queue, ConnectOptions options);
// A connection accepted by a listener (the socket is already connected).
std::shared_ptr<Transport> adoptTcpConnection(std::shared_ptr<SerialQueue> queue, int fd);

}  // namespace pellavo::rtmp
