/*
 * Sets up an OpenSSL client session on a connected socket and drives its handshake. Preparation
 * must succeed before the first handshake step; the caller then repeats that step, waiting for the
 * socket in the direction it names, until it is done or has failed. The object owns both the
 * context and the session.
 */
#include "output/rtmp/socket/TlsClient.h"

#include "output/rtmp/socket/SocketText.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>

namespace pellavo::rtmp {
namespace {

// Decides how the peer is checked: addresses and names are matched against different entries of a
// certificate.
bool isIpLiteral(const QByteArray& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.constData(), &a4) == 1 || inet_pton(AF_INET6, host.constData(), &a6) == 1;
}

}  // namespace

// Also used for read and write errors, so the fallback text can appear after the handshake too.
QString tlsErrorText() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return QStringLiteral("TLS handshake failed");
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

TlsClient::~TlsClient() {
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
}

std::optional<QString> TlsClient::prepare(int fd, const QString& host, const TlsOptions& options) {
  ERR_clear_error();
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) return tlsErrorText();
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  // A peer that closes without a TLS closing alert then counts as an ordinary end of stream, not
  // as an error.
  SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // The destination's CA file is trusted beside the system's store, never instead of it.
  SSL_CTX_set_default_verify_paths(ctx_);
  if (!options.caFile.isEmpty() &&
      SSL_CTX_load_verify_locations(ctx_, options.caFile.toLocal8Bit().constData(), nullptr) != 1)
    return options.caFile + QStringLiteral(": ") + tlsErrorText();
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, fd);
  // Writes may return after part of the data, and a retry may pass another buffer address;
  // doWrite() relies on the partial counts to advance its offset.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  const QByteArray name = host.toUtf8();
  if (isIpLiteral(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), name.constData());
  } else {
    SSL_set1_host(ssl_, name.constData());
    // SNI carries host names only, so address literals skip it.
    SSL_set_tlsext_host_name(ssl_, name.constData());
  }
  return std::nullopt;
}

TlsClient::Step TlsClient::handshake() {
  ERR_clear_error();
  const int r = SSL_connect(ssl_);
  if (r == 1) return Step::done;
  const int err = SSL_get_error(ssl_, r);
  if (err == SSL_ERROR_WANT_READ) return Step::wantRead;
  if (err == SSL_ERROR_WANT_WRITE) return Step::wantWrite;
  // Checked first, because a refused certificate otherwise shows up only as a general handshake
  // error.
  const long verify = SSL_get_verify_result(ssl_);
  if (verify != X509_V_OK) {
    certificateRefused_ = true;
    failure_ = QString::fromUtf8(X509_verify_cert_error_string(verify));
  } else if (err == SSL_ERROR_SYSCALL && errno != 0) {
    failure_ = errnoText(errno);
  } else {
    failure_ = tlsErrorText();
  }
  return Step::failed;
}

}  // namespace pellavo::rtmp
