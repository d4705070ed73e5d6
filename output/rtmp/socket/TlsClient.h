#pragma once
// The client side of TLS on a connected non-blocking socket: the context with
// the system's trust store plus the destination's own CA file, the host check
// and SNI, and the handshake one step at a time.

#include "output/rtmp/socket/Transport.h"

#include <QString>

#include <optional>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace pellavo::rtmp {

class TlsClient {
 public:
  TlsClient() = default;
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // The reason when the context cannot be made (for example an unreadable CA file).
  std::optional<QString> prepare(int fd, const QString& host, const TlsOptions& options);

  enum class Step { done, wantRead, wantWrite, failed };
  Step handshake();
  // After a failed step: why, and whether the peer's certificate was refused
  // (a retry cannot change that).
  QString failure() const { return failure_; }
  bool certificateRefused() const { return certificateRefused_; }

  SSL* ssl() const { return ssl_; }

 private:
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  QString failure_;
  bool certificateRefused_ = false;
};

// The text of OpenSSL's oldest queued error (the queue is cleared).
QString tlsErrorText();

}  // namespace pellavo::rtmp
