/*
 * Answers HTTP requests on the loopback address with replies set per path. Each connection gathers
 * its request head, counts the path and gets one answer, written at once or in parts from a timer.
 * It all runs on the Qt event loop, so a test has to keep that loop turning while it waits.
 */
#include "app/updater/tests/ReleaseServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace pellavo::updater::test {

ReleaseServer::ReleaseServer() {
  // Port 0 lets the system pick a free one; url() reads it back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &ReleaseServer::accept);
}

QUrl ReleaseServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void ReleaseServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // A head can arrive in several pieces, so each connection keeps its own buffer.
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
      if (head->contains("\r\n\r\n")) return;
      head->append(socket->readAll());
      if (!head->contains("\r\n\r\n")) return;
      // "GET /r/P.tar.gz HTTP/1.1" gives "/r/P.tar.gz", the key for both the count and the route.
      const QByteArray path = head->left(head->indexOf("\r\n")).split(' ').value(1);
      ++counts_[path];
      answer(socket, path);
    });
  }
}

void ReleaseServer::answer(QTcpSocket* socket, const QByteArray& path) {
  const Answer a = routes_.value(path, Answer{404, "not here", Answer::Way::whole});
  // The request is already counted and the socket stays open without a byte sent.
  if (a.way == Answer::Way::hang) return;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " Answer\r\nConnection: close\r\n";
  if (a.way == Answer::Way::whole || a.way == Answer::Way::chunks)
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
  out += "\r\n";
  socket->write(out);
  if (a.way == Answer::Way::whole || a.way == Answer::Way::noLength) {
    socket->write(a.body);
    socket->disconnectFromHost();
    return;
  }
  // Later parts go out on a timer, as a slow or endless server sends them.
  QPointer<QTcpSocket> guard(socket);
  auto* timer = new QTimer(socket);
  timer->setInterval(5);
  auto offset = std::make_shared<qsizetype>(0);
  const QByteArray filler(16 * 1024, 'x');
  connect(timer, &QTimer::timeout, socket, [guard, timer, offset, a, filler] {
    if (!guard || guard->state() != QAbstractSocket::ConnectedState) return timer->stop();
    if (a.way == Answer::Way::endless) {
      // The cap keeps a slow reader from making the send buffer grow without end.
      if (guard->bytesToWrite() < 256 * 1024) guard->write(filler);
      return;
    }
    // A body of 4100 bytes goes out as eight parts of 512 and a last one of 4. The minimum of 1
    // keeps bodies under 8 bytes moving.
    const qsizetype step = std::max<qsizetype>(1, a.body.size() / 8);
    guard->write(a.body.mid(*offset, step));
    *offset += step;
    if (*offset >= a.body.size()) {
      timer->stop();
      guard->disconnectFromHost();
    }
  });
  timer->start();
}

}  // namespace pellavo::updater::test
