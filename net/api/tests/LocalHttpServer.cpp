/*
 * Plays a tiny web server inside the test's own event loop: accept collects a connection's bytes
 * until one request is complete, records it, then answers from the routes and closes. It answers
 * only while the thread that made it runs its event loop.
 */
#include "net/api/tests/LocalHttpServer.h"

#include <QTcpSocket>

namespace pellavo::testing {

QByteArray RecordedRequest::header(const QByteArray& name) const {
  for (const QByteArray& line : headLines) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

LocalHttpServer::LocalHttpServer() {
  // Port 0 lets the system pick a free one, which origin() reads back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
}

QUrl LocalHttpServer::url(const QString& path) const { return QUrl(QString::fromLatin1(origin()) + path); }

QByteArray LocalHttpServer::origin() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }

void LocalHttpServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Shared with the lambda so that the bytes outlive this call; freed when the socket and its
    // connection go.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
      if (headEnd < 0) return;
      RecordedRequest request;
      QList<QByteArray> lines = buffer->left(headEnd).split('\n');
      for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
      const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
      request.method = requestLine.value(0);
      request.path = requestLine.value(1);
      request.headLines = lines;
      // Without the header this is 0, so the request is complete once its head is.
      const qsizetype length = request.header("Content-Length").toLongLong();
      if (buffer->size() < headEnd + 4 + length) return;
      request.body = buffer->mid(headEnd + 4, length);
      buffer->clear();
      // Recorded before the reply is written, so a caller holding the reply finds its request
      // here.
      requests_.append(request);

      const CannedReply reply = routes_.value(request.path, CannedReply{404, {}, {}, true});
      QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\nConnection: close\r\n";
      if (reply.sendLength) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
      for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
      out += "\r\n";
      socket->write(out);
      socket->write(reply.body);
      // Closes only after the pending writes have gone out.
      socket->disconnectFromHost();
    });
  }
}

}  // namespace pellavo::testing
