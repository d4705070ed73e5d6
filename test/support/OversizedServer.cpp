/*
 * Collects each connection's bytes until the blank line that ends the request headers, then counts
 * the request and sends response headers only. The caller's thread needs a running event loop for
 * this.
 */
#include "test/support/OversizedServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace pellavo::test {

OversizedServer::OversizedServer(qint64 length) : length_(length) {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      auto request = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        // Later bytes on an answered connection are ignored, so it counts once.
        if (request->contains("\r\n\r\n")) return;
        *request += socket->readAll();
        // Headers may arrive in several pieces; the buffer keeps them between signals.
        if (!request->contains("\r\n\r\n")) return;
        ++requests_;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(length_) + "\r\n\r\n");
      });
    }
  });
}

QString OversizedServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

}  // namespace pellavo::test
