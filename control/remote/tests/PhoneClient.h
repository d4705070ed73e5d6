#pragma once
// The phone's end for the tests: a real TLS client on loopback with the
// pre-shared key of a pairing code (derived here, not by the server's code),
// sending lines and collecting the messages it receives.

#include "control/remote/RemoteMessage.h"

#include <QObject>
#include <QSslSocket>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo::test {

class PhoneClient : public QObject {
  Q_OBJECT

 public:
  // The key HMAC-SHA256(code, "pellavo-kumanda-psk"), as the phone app makes it.
  static QByteArray keyFor(const QString& normalizedCode);

  PhoneClient(uint16_t port, const QString& normalizedCode, const QByteArray& identity = "pellavo",
              QSsl::SslProtocol protocol = QSsl::TlsV1_2);

  // Waits (bounded) until the channel is encrypted; false when it failed.
  bool waitEncrypted();
  bool waitClosed();
  void sendLine(const QByteArray& json) { socket.write(json + '\n'); }
  // Waits until a message of this type arrives after the first `from` ones.
  bool waitFor(const QString& type, size_t from = 0);
  // Asks for the program picture and waits for it: every message the studio
  // sent this phone before has arrived then. The messages in between (other
  // thumbnails included) are returned.
  std::vector<RemoteMessage> sync();
  QStringList types(size_t from = 0) const;

  QSslSocket socket;
  std::vector<RemoteMessage> received;
  bool failed = false;
  // The fatal alert the studio sent, if one came.
  std::optional<QSsl::AlertType> alert;

 private:
  RemoteLines lines_;
};

}  // namespace pellavo::test
