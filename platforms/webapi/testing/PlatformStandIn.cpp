#include "platforms/webapi/testing/PlatformStandIn.h"

#include <QJsonDocument>

namespace pellavo::testing {

namespace {

QByteArray routeKey(const QByteArray& method, const QByteArray& path) { return method + ' ' + path; }

void write(QTcpSocket* socket, const StandInReply& reply) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " StandIn\r\nConnection: close\r\n";
  if (!reply.location.isEmpty()) out += "Location: " + reply.location + "\r\n";
  out += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
         "\r\n\r\n";
  // disconnectFromHost() waits until pending bytes are written, so the body is not cut off.
  socket->write(out + reply.body);
  socket->disconnectFromHost();
}

}  // namespace

QByteArray jsonBody(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

PlatformStandIn::PlatformStandIn() {
  // Port 0 lets the system pick a free port, which base() reads back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &PlatformStandIn::accept);
}

PlatformStandIn::~PlatformStandIn() {
  if (stream_) stream_->abort();
}

QUrl PlatformStandIn::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

void PlatformStandIn::queue(const QByteArray& method, const QByteArray& path, StandInReply reply) {
  queued_[routeKey(method, path)].append(std::move(reply));
}

QList<StandInRequest> PlatformStandIn::requestsTo(const QByteArray& method, const QByteArray& path) const {
  QList<StandInRequest> out;
  for (const StandInRequest& r : requests_)
    if (r.method == method && r.path == path) out.append(r);
  return out;
}

QUrlQuery PlatformStandIn::query(const StandInRequest& request) {
  // Form decoding would read "+" as a space; the platforms read it so too,
  // which is why a "+" has to travel as "%2B".
  QByteArray text = request.query;
  // Done before parsing, as QUrlQuery keeps a bare plus: "a+b" reads as "a b", "a%2Bb" as "a+b".
  text.replace('+', "%20");
  return QUrlQuery(QString::fromUtf8(text));
}

QJsonObject PlatformStandIn::json(const StandInRequest& request) {
  // A body that is not a JSON object gives an empty object, so its fields simply look missing.
  return QJsonDocument::fromJson(request.body).object();
}

void PlatformStandIn::streamWrite(const QByteArray& bytes) {
  if (stream_) stream_->write(bytes);
}

void PlatformStandIn::streamEnd() {
  if (stream_) stream_->disconnectFromHost();
  // Cleared by hand so that streaming() turns false at once, not when the socket is deleted.
  stream_ = nullptr;
}

// Only sets flags; it has to be called inside answer(), because serve() resets holdStream_ before
// and reads it after.
void PlatformStandIn::startStream(int status) {
  holdStream_ = true;
  streamStatus_ = status;
}

StandInReply PlatformStandIn::notFound(const StandInRequest&) const {
  return {404, R"({"error":{"code":404,"message":"Not Found"}})", {}};
}

StandInReply PlatformStandIn::unauthorized() const {
  return {401, R"({"error":{"code":401,"message":"Unauthorized"}})", {}};
}

bool PlatformStandIn::needsToken(const StandInRequest&) const { return true; }

void PlatformStandIn::accept() {
  // One signal can stand for several waiting connections, hence the loop.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Shared with the lambda below, so it lives as long as the connection to the socket.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      auto request = StandInRequest::take(*buffer);
      if (!request) return;
      requests_.append(*request);
      serve(socket, *request);
    });
  }
}

void PlatformStandIn::serve(QTcpSocket* socket, const StandInRequest& request) {
  auto queued = queued_.find(routeKey(request.method, request.path));
  // Queued replies come before the bearer check, so a test can script any answer whatever token is
  // sent. A used-up list stays in the hash, hence isEmpty().
  if (queued != queued_.end() && !queued->isEmpty()) return write(socket, queued->takeFirst());
  if (needsToken(request) && request.header("Authorization") != "Bearer " + validToken.toUtf8())
    return write(socket, unauthorized());
  holdStream_ = false;
  std::optional<StandInReply> reply = answer(request);
  // When the reply is held, what answer() returned is ignored.
  if (holdStream_) {
    // No length: the body runs until the connection closes.
    socket->write("HTTP/1.1 " + QByteArray::number(streamStatus_) +
                  " StandIn\r\nConnection: close\r\nContent-Type: application/json\r\n\r\n");
    stream_ = socket;
    return;
  }
  write(socket, reply ? *reply : notFound(request));
}

}  // namespace pellavo::testing
