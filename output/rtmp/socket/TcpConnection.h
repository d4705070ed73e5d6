#pragma once
// TCP (optionally TLS) connections on POSIX sockets. Each connection runs its
// own I/O thread with non-blocking sockets and poll(), and reports on the
// owner's serial queue. TLS verifies the peer's chain against the system's
// trust store (plus an optional extra file) and the host name or address, and
// sends SNI for names.

#include "output/rtmp/socket/Transport.h"

#include <cstdint>
#include <functional>
#include <memory>

struct addrinfo;

namespace pellavo::rtmp {

// getaddrinfo's shape; tests put in a lookup that does not answer.
using NameLookupFunction = std::function<int(const char* host, const char* service, const addrinfo* hints, addrinfo** out)>;

struct ConnectOptions {
  QString host;
  uint16_t port = 0;
  TlsOptions tls;
  // Bounds the name lookup, the TCP connect and the TLS handshake, each.
  double connectTimeout = 10.0;
  // An open connection with bytes waiting on which nothing could be written
  // for this long fails; 0 never.
  double writeTimeout = 0;
  // Empty: getaddrinfo. The answer must be freeable with freeaddrinfo.
  NameLookupFunction lookup;
};

// An outgoing connection; connects on start().
std::shared_ptr<Transport> makeTcpConnection(std::shared_ptr<SerialQueue> queue, ConnectOptions options);
// A connection accepted by a listener (the socket is already connected).
std::shared_ptr<Transport> adoptTcpConnection(std::shared_ptr<SerialQueue> queue, int fd);

}  // namespace pellavo::rtmp
