// The pairing code and the secure channel derived from it. The code never
// travels: both ends turn it into the TLS pre-shared key, so a phone with
// another code fails the handshake before any message.

#include "control/remote/RemoteServer.h"

#include <QMessageAuthenticationCode>
#include <QSslCipher>
#include <QSslSocket>
#include <QUrl>

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace pellavo {

namespace {

constexpr int kCodeLength = 10;

uint64_t secureRandom64() {
  uint64_t r = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  size_t got = 0;
  while (got < sizeof r) {
    const ssize_t n = getrandom(bytes + got, sizeof r - got, 0);
    if (n > 0) got += size_t(n);
    else if (n < 0 && errno != EINTR) std::abort();  // no secure random source: never fall back to a weak one
  }
  return r;
}

}  // namespace

const QString RemoteServer::pairingAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

QString RemoteServer::makeCode() {
  QString code;
  code.reserve(kCodeLength);
  // 32 letters: the top five bits of a 64-bit draw pick one without bias.
  for (int i = 0; i < kCodeLength; ++i) code.append(pairingAlphabet.at(int(secureRandom64() >> 59)));
  return code;
}

QString RemoteServer::normalizeCode(const QString& text) {
  const QString upper = text.toUpper();
  QString out;
  for (const QChar c : upper) {
    if (!pairingAlphabet.contains(c)) continue;
    out.append(c);
    if (out.size() == kCodeLength) break;
  }
  return out;
}

QString RemoteServer::displayCode(const QString& code) {
  if (code.size() != kCodeLength) return code;
  return code.left(5) + QLatin1Char('-') + code.mid(5);
}

RemoteServer::TlsParameters RemoteServer::tlsParameters(const QString& code) {
  TlsParameters p;
  p.identity = QByteArray(kIdentity);
  p.key = QMessageAuthenticationCode::hash(QByteArray(kProtocolLabel), normalizeCode(code).toUtf8(),
                                           QCryptographicHash::Sha256);
  p.ssl = QSslConfiguration();
  // The one suite is a TLS 1.2 suite: a pre-shared key and no certificates.
  p.ssl.setProtocol(QSsl::TlsV1_2);
  p.ssl.setCiphers({QSslCipher(QStringLiteral("PSK-AES128-GCM-SHA256"))});
  p.ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
  return p;
}

QString RemoteServer::pairingURL(const QString& code, const QString& name) {
  // Everything but the unreserved characters is escaped, so a name holding
  // "&" or "=" cannot add a query item of its own.
  return QStringLiteral("pellavo-kumanda://pair?c=") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
         QStringLiteral("&n=") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString RemoteServer::pairingURL() const { return pairingURL(code(), hostName()); }

}  // namespace pellavo
