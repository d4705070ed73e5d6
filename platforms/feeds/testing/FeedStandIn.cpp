/*
 * Serves one HTTP request per connection on a loopback port. accept() gathers the bytes of a
 * socket until head and body are complete, and serve() then records the request and answers it
 * through the handler stored under its method and path. A plain reply closes the connection, while
 * a streaming one puts the socket in streams_, where write() and endStream() reach it. The event
 * loop must run for requests to be read and answered.
 */
#include "platforms/feeds/testing/FeedStandIn.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>

namespace pellavo::testing {

QByteArray FeedRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QJsonObject FeedRequest::json() const { return QJsonDocument::fromJson(body).object(); }

FeedStandIn::FeedStandIn() {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &FeedStandIn::accept);
}

QUrl FeedStandIn::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

QUrl FeedStandIn::url(const QString& path) const {
  QUrl u = base();
  u.setPath(path);
  return u;
}

int FeedStandIn::count(const QByteArray& methodAndPath) const {
  int n = 0;
  for (const auto& r : requests_)
    if (r.method + ' ' + r.path == methodAndPath) ++n;
  return n;
}

int FeedStandIn::openStreams() const {
  int n = 0;
  for (const auto& s : streams_)
    if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

void FeedStandIn::write(QByteArray bytes) {
  for (const auto& s : streams_)
    if (s && s->state() == QAbstractSocket::ConnectedState)
      s->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
}

void FeedStandIn::endStream() {
  for (const auto& s : streams_)
    if (s) {
      // The chunk of size 0 tells the client that the stream is complete, and disconnectFromHost()
      // closes only after it is written.
      s->write("0\r\n\r\n");
      s->disconnectFromHost();
    }
  streams_.clear();
}

void FeedStandIn::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto buffer = QSharedPointer<QByteArray>::create();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
      if (headEnd < 0) return;
      const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
      FeedRequest request;
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      const QUrl target(QString::fromLatin1(first.value(1)));
      request.path = target.path(QUrl::FullyEncoded).toLatin1();
      request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
      qsizetype length = 0;
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
          length = line.mid(colon + 1).trimmed().toLongLong();
      }
      // A request can arrive in pieces, so the kept buffer is parsed again each time. With the
      // blank line at 40 and Content-Length 5 it waits for 40 + 4 + 5 = 49 bytes.
      if (buffer->size() < headEnd + 4 + length) return;
      request.body = buffer->mid(headEnd + 4, length);
      buffer->clear();
      // Drops the readyRead connection so that serve() runs once per socket. The deleteLater
      // connection has the socket itself as receiver and stays.
      socket->disconnect(this);
      serve(socket, request);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void FeedStandIn::serve(QTcpSocket* socket, const FeedRequest& request) {
  // Recorded before the handler runs, so a handler that asks count() finds the current request
  // included.
  requests_.append(request);
  const QByteArray key = request.method + ' ' + request.path;
  FeedReply reply{404, R"({"message":"not found"})"};
  if (auto it = handlers_.find(key); it != handlers_.end()) reply = (*it)(request);
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: application/json\r\n";
  if (reply.stream) {
    socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
    streams_.append(socket);
    // An empty body must not be written, since a chunk of size 0 would end the stream at once.
    if (!reply.body.isEmpty())
      socket->write(QByteArray::number(reply.body.size(), 16) + "\r\n" + reply.body + "\r\n");
    return;
  }
  socket->write(head + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                reply.body);
  socket->disconnectFromHost();
}

}  // namespace pellavo::testing
