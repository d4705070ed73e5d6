/*
 * Runs a loopback WebSocket server that gives each accepted connection an index in arrival order
 * and logs its text frames, origin, user agent and close state under it. Tests poll that log while
 * the event loop runs, and use the same index to send frames or close the line. An index out of
 * range reads as a default record and sends nothing.
 */
#include "chat/hub/tests/KickSocketStandIn.h"

#include <QHostAddress>

namespace pellavo::chattest {

KickSocketStandIn::KickSocketStandIn() : server_(QStringLiteral("kick-stand-in"), QWebSocketServer::NonSecureMode) {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QWebSocketServer::newConnection, this, [this] {
    while (QWebSocket* socket = server_.nextPendingConnection()) {
      // The lambdas keep the index, not a reference, because a later append may reallocate the
      // list. Records are never removed, so the index stays valid.
      const int index = static_cast<int>(connections_.size());
      connections_.append(Connection{socket, {}, socket->origin(), socket->request().rawHeader("User-Agent"), 0, false});
      connect(socket, &QWebSocket::textMessageReceived, this,
              [this, index](const QString& text) { connections_[index].frames << text; });
      connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
        connections_[index].closed = true;
        if (connections_[index].closeCode == 0) connections_[index].closeCode = static_cast<int>(socket->closeCode());
      });
    }
  });
}

KickSocketStandIn::~KickSocketStandIn() {
  for (auto& c : connections_) {
    if (!c.socket) continue;
    // Disconnecting first keeps abort() from running the disconnected lambda on a record during
    // teardown.
    c.socket->disconnect(this);
    c.socket->abort();
    delete c.socket.data();
  }
  server_.close();
}

QUrl KickSocketStandIn::url() const {
  return QUrl(QStringLiteral("ws://127.0.0.1:%1/connection/websocket").arg(server_.serverPort()));
}

void KickSocketStandIn::send(int index, const QString& text) {
  if (auto socket = connections_.value(index).socket) socket->sendTextMessage(text);
}

void KickSocketStandIn::sendBinary(int index) {
  if (auto socket = connections_.value(index).socket) socket->sendBinaryMessage(QByteArray("\x01\x02", 2));
}

void KickSocketStandIn::close(int index) {
  if (auto socket = connections_.value(index).socket) socket->close();
}

}  // namespace pellavo::chattest
