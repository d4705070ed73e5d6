/*
 * Plays a tiny web server for tests. Each connection gathers bytes until the request head is
 * complete, records path and headers, looks up the reply set for that path and either writes it at
 * once or queues it in held_ for release(). It all runs on Qt's event loop, so a test must keep
 * events running to get an answer.
 */
#include "engine/livedata/testing/DataStandIn.h"

#include <QHostAddress>
#include <QSharedPointer>
#include <QTcpSocket>

namespace pellavo::testing {

DataStandIn::DataStandIn() {
  // Port 0 lets the system pick a free port, which url() then reads back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &DataStandIn::accept);
}

QString DataStandIn::url(const QByteArray& path) const {
  return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + QString::fromLatin1(path);
}

int DataStandIn::count(const QByteArray& path) const {
  int n = 0;
  for (const auto& r : requests_)
    if (r.path == path) ++n;
  return n;
}

void DataStandIn::release() {
  const auto pending = std::move(held_);
  held_.clear();
  for (const auto& answer : pending) answer();
}

void DataStandIn::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto buffer = QSharedPointer<QByteArray>::create();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
      if (headEnd < 0) return;
      const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
      DataRequest request;
      // "GET /k HTTP/1.1" gives "/k"; a query string would stay part of the path.
      request.path = lines.value(0).trimmed().split(' ').value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
      }
      buffer->clear();
      socket->disconnect(this);
      requests_.append(request);
      // The reply is copied now, so a later reply() for the path does not change one already held.
      const DataReply reply = replies_.value(request.path, DataReply{404, {}, "text/plain"});
      auto answer = [socket, reply] {
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.type +
                      "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(reply.body);
        socket->disconnectFromHost();
      };
      if (reply.held) held_.append(answer);
      else answer();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace pellavo::testing
