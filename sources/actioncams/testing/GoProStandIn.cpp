/*
 * Runs a small HTTP server on a free loopback port, plain or with TLS, that answers like the
 * camera. serve() gathers a connection's bytes until the headers are complete, chooses the answer
 * by path, writes it and closes. The stream paths start and kill an ffmpeg process, which the
 * destructor also ends. Sockets, counters and the process belong to the thread whose event loop
 * runs the server; only the keep-alive failure count is atomic.
 */
#include "sources/actioncams/testing/GoProStandIn.h"

#include <QJsonDocument>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrlQuery>

#include <csignal>

#include <sys/prctl.h>

namespace pellavo::test {

GoProStandIn::GoProStandIn(std::optional<Tls> tls) : tls_(std::move(tls)) {
  if (tls_) {
    auto secure = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(tls_->certificate);
    config.setPrivateKey(tls_->key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    secure->setSslConfiguration(config);
    server_ = std::move(secure);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  server_->listen(QHostAddress::LocalHost, 0);
  // This signal comes once a socket is in the queue. Under TLS that is after the handshake, later
  // than newConnection, which could find the queue still empty.
  connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

GoProStandIn::~GoProStandIn() {
  if (ffmpeg_) {
    ffmpeg_->kill();
    ffmpeg_->waitForFinished(3000);
  }
}

void GoProStandIn::serve(QTcpSocket* socket) {
  QByteArray request = socket->property("req").toByteArray() + socket->readAll();
  // A request may arrive in several reads, so the bytes so far are kept on the socket itself and
  // go away with it.
  socket->setProperty("req", request);
  if (!request.contains("\r\n\r\n")) return;
  const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
  const QUrl url(QString::fromLatin1(words.value(1)));
  // The leading slash is dropped, so tests ask hits() for "gopro/camera/info". The count comes
  // before the authorization check and includes requests answered with 401.
  const QString path = url.path().mid(1);
  hits_[path] += 1;
  int code = 200;
  QByteArray body = "{}";
  // Header names and the scheme may come in any letter case, so both sides are compared in lower
  // case, the encoded part included.
  const QByteArray expected =
      tls_ ? "authorization: basic " + (tls_->username + QLatin1Char(':') + tls_->password).toUtf8().toBase64().toLower() : QByteArray();
  if (tls_ && !request.toLower().contains(expected)) {
    code = 401;
  } else if (path == QLatin1String("gopro/camera/info")) {
    if (!answersInfo) return;  // never answers: the prober's time-out ends it
    body = QJsonDocument(QJsonObject{{QStringLiteral("serial_number"), serial}}).toJson(QJsonDocument::Compact);
  } else if (path == QLatin1String("gopro/camera/keep_alive")) {
    // Counts down one failure per request: set to 2, the next two keep-alives get 500 and the
    // third gets 200.
    if (failKeepAlives.load() > 0) {
      failKeepAlives -= 1;
      code = 500;
    }
  } else if (path == QLatin1String("gopro/camera/state")) {
    body = QJsonDocument(QJsonObject{{QStringLiteral("status"), status}}).toJson(QJsonDocument::Compact);
  } else if (path == QLatin1String("gopro/camera/stream/stop")) {
    if (ffmpeg_) {
      ffmpeg_->kill();
      ffmpeg_->waitForFinished(3000);
      ffmpeg_.reset();
    }
  } else if (path == QLatin1String("gopro/camera/stream/start")) {
    const QString port = QUrlQuery(url).queryItemValue(QStringLiteral("port"));
    // A second start replaces a running process, since destroying a QProcess kills it.
    ffmpeg_ = std::make_unique<QProcess>();
    ffmpeg_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The picture never ends by itself: it must not outlive a test that crashed.
    ffmpeg_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // "-re" sends at the picture's own pace instead of as fast as it encodes. A key frame every 30
    // frames at 30 fps lets a late receiver start within about a second, and 1316 bytes are seven
    // transport stream packets of 188.
    ffmpeg_->start(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=640x360:rate=30"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                    QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-f"), QStringLiteral("mpegts"),
                    QStringLiteral("udp://127.0.0.1:") + port + QStringLiteral("?pkt_size=1316")});
  } else if (path != QLatin1String("gopro/camera/presets/set_group")) {
    code = 404;
  }
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(code) + (code == 200 ? " OK" : " Error") +
                     "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body;
  socket->write(reply);
  // Qt sends the bytes still waiting before it closes; the disconnected signal then deletes the
  // socket.
  socket->disconnectFromHost();
}

}  // namespace pellavo::test
