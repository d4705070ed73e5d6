/*
 * Opens a TLS connection to a port on this machine with a key derived from the pairing code, and
 * turns the bytes that come back into messages. Socket signals fill received, failed and alert;
 * the waiting methods just poll that state through waitUntil. A `from` index is a position in
 * received, so take received.size() before sending and pass it on to skip older messages.
 */
#include "control/remote/tests/PhoneClient.h"

#include "test/support/WaitUntil.h"

#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>

#include <algorithm>

namespace pellavo::test {

QByteArray PhoneClient::keyFor(const QString& normalizedCode) {
  // The message comes first and the key second, so the code is the HMAC key; swapped, the result
  // differs and the handshake fails.
  return QMessageAuthenticationCode::hash("pellavo-kumanda-psk", normalizedCode.toUtf8(), QCryptographicHash::Sha256);
}

PhoneClient::PhoneClient(uint16_t port, const QString& normalizedCode, const QByteArray& identity,
                         QSsl::SslProtocol protocol) {
  QSslConfiguration config;
  config.setProtocol(protocol);
  config.setCiphers({QSslCipher(QStringLiteral("PSK-AES128-GCM-SHA256"))});
  // A pre-shared key suite presents no certificate to verify.
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  socket.setSslConfiguration(config);
  const QByteArray key = keyFor(normalizedCode);
  // key and identity are captured by value, because the handshake asks for them after the
  // constructor has returned.
  connect(&socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
          [key, identity](QSslPreSharedKeyAuthenticator* auth) {
            auth->setIdentity(identity);
            auth->setPreSharedKey(key);
          });
  connect(&socket, &QSslSocket::readyRead, this, [this] {
    for (RemoteMessage& m : lines_.append(socket.readAll())) received.push_back(std::move(m));
  });
  connect(&socket, &QSslSocket::errorOccurred, this, [this] { failed = true; });
  connect(&socket, &QSslSocket::alertReceived, this, [this](QSsl::AlertLevel level, QSsl::AlertType type, const QString&) {
    // The close notice is a warning-level alert and must not replace the reason for a refusal.
    if (level == QSsl::AlertLevel::Fatal) alert = type;
  });
  socket.connectToHostEncrypted(QHostAddress(QHostAddress::LocalHost).toString(), port);
}

bool PhoneClient::waitEncrypted() {
  return waitUntil([this] { return socket.isEncrypted() || failed; }) && socket.isEncrypted();
}

bool PhoneClient::waitClosed() {
  return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

bool PhoneClient::waitFor(const QString& type, size_t from) {
  return waitUntil([&] {
    for (size_t i = from; i < received.size(); ++i)
      if (received[i].t == type) return true;
    return false;
  });
}

std::vector<RemoteMessage> PhoneClient::sync() {
  const size_t from = received.size();
  sendLine(R"({"t":"thumbs","ids":["program"]})");
  const auto isMark = [](const RemoteMessage& m) { return m.t == QLatin1String("thumb") && m.id == QLatin1String("program"); };
  // A timeout also returns an empty list.
  if (!waitUntil([&] { return std::any_of(received.begin() + std::ptrdiff_t(from), received.end(), isMark); })) return {};
  std::vector<RemoteMessage> between;
  for (size_t i = from; i < received.size() && !isMark(received[i]); ++i) between.push_back(received[i]);
  return between;
}

QStringList PhoneClient::types(size_t from) const {
  QStringList out;
  for (size_t i = from; i < received.size(); ++i) out << received[i].t;
  return out;
}

}  // namespace pellavo::test
