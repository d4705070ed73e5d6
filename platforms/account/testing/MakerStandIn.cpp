/*
 * A scripted HTTP server on the loopback address that plays the maker's service and a platform's
 * authorization page for tests. accept() gathers each connection's bytes until a whole request is
 * there, records it, offers it to the optional handle hook and otherwise passes it to serve().
 * Release requests and release replies may come in either order, with the earlier one waiting for
 * the other. The sign-in steps share the latest challenge and request id, so start has to come
 * before token.
 */
#include "platforms/account/testing/MakerStandIn.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace pellavo::testing {

namespace {

// The texts are pasted in without JSON escaping, so they must not contain quotes or backslashes.
QByteArray failureBody(const char* code, const char* message) {
  return QByteArray(R"({"error":{"code":")") + code + R"(","message":")" + message + R"("}})";
}

}  // namespace

// Returns the first match, or empty bytes when the header is missing; take() relies on that to
// read an absent Content-Length as 0.
QByteArray StandInRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

MakerStandIn::MakerStandIn() {
  // Port 0 lets the system pick a free port, which base() then reads back, so tests can run side
  // by side.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &MakerStandIn::accept);
}

QUrl MakerStandIn::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }
QUrl MakerStandIn::url(const QString& path) const { return QUrl(base().toString() + path); }

void MakerStandIn::setHello(QList<StandInReply> replies) {
  hello_ = std::move(replies);
  // Starts the count again, so the next hello request gets the first reply of the new list.
  helloServed_ = 0;
}

// One reply answers one request. Held sockets are tried oldest first, and those that have closed
// meanwhile are dropped; if none is still connected, the reply is kept for the next release
// request.
void MakerStandIn::queueRelease(StandInReply reply) {
  while (!held_.isEmpty()) {
    QPointer<QTcpSocket> socket = held_.takeFirst();
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
      write(socket, reply);
      return;
    }
  }
  releases_.append(std::move(reply));
}

int MakerStandIn::heldReleaseRequests() const {
  int n = 0;
  for (const auto& s : held_)
    if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

int MakerStandIn::count(const QByteArray& path) const {
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.path == path; }));
}

// Leaves the buffer untouched and returns none until the head and the full body have arrived, so
// it can be called after every read. On success it clears the whole buffer, which fits one request
// per connection.
std::optional<StandInRequest> StandInRequest::take(QByteArray& buffer) {
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return std::nullopt;
  QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  StandInRequest request;
  // value() gives empty bytes for a missing word, so a malformed request line yields an empty
  // method or path instead of an out of range access.
  const QList<QByteArray> first = lines.takeFirst().split(' ');
  request.method = first.value(0);
  const QByteArray target = first.value(1);
  // "/authorize?state=a" becomes the path "/authorize" and the query "state=a"; routing and
  // count() compare the path alone.
  const qsizetype q = target.indexOf('?');
  request.path = q < 0 ? target : target.left(q);
  request.query = q < 0 ? QByteArray() : target.mid(q + 1);
  for (const QByteArray& line : lines) {
    // Only the first colon separates name and value, so a Host value keeps its port. A line
    // without a colon, or starting with one, is skipped.
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  const qsizetype length = request.header("Content-Length").toLongLong();
  // The 4 is the blank line's own bytes: with the head ending at 50 and a length of 10, the
  // request is complete at 64 bytes.
  if (buffer.size() < headEnd + 4 + length) return std::nullopt;
  request.body = buffer.mid(headEnd + 4, length);
  buffer.clear();
  return request;
}

void MakerStandIn::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    // The handler needs its own connection in order to disconnect itself, but that exists only
    // after connect() returns, hence the shared holder filled in afterwards.
    auto reading = std::make_shared<QMetaObject::Connection>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    *reading = connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, reading] {
      if (upgrades && buffer->isEmpty()) {
        // Peeking leaves the bytes in the socket, so upgrade() finds the request unread. Until the
        // first line is complete, nothing is consumed and the next readyRead looks again.
        const QByteArray head = socket->peek(4096);
        const qsizetype end = head.indexOf("\r\n");
        if (end < 0) return;
        if (upgrades(head.left(end))) {
          // Without this, later bytes on the upgraded connection would be read here as a plain
          // request.
          disconnect(*reading);
          upgrade(socket);
          return;
        }
      }
      buffer->append(socket->readAll());
      auto request = StandInRequest::take(*buffer);
      if (!request) return;
      requests_.append(*request);
      // The request is recorded first, so count() includes those the hook answers. A true result
      // means the hook has taken over the socket, and nothing more is written here.
      if (handle && handle(socket, *request)) return;
      serve(socket, *request);
    });
  }
}

void MakerStandIn::write(QTcpSocket* socket, const StandInReply& reply) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " StandIn\r\nConnection: close\r\n";
  if (!reply.location.isEmpty()) out += "Location: " + reply.location + "\r\n";
  out += "Content-Type: " + reply.contentType + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
  socket->write(out + reply.body);
  // Closes only once the pending bytes have been written, in line with the Connection: close
  // header.
  socket->disconnectFromHost();
}

// The fixed paths are tested first, so an entry in routes_ for one of them has no effect. Any
// other path without an entry gets a 404.
void MakerStandIn::serve(QTcpSocket* socket, const StandInRequest& request) {
  if (request.path == "/v1/app/hello") {
    // The last reply repeats: with three replies, four requests get numbers 0, 1, 2 and 2. An
    // empty list gives index -1, for which value() returns a default reply.
    const StandInReply reply = hello_.value(std::min<int>(helloServed_, hello_.size() - 1));
    ++helloServed_;
    return write(socket, reply);
  }
  if (request.path == "/v1/app/release-wait") {
    if (!releases_.isEmpty()) return write(socket, releases_.takeFirst());
    // Left open and unanswered until queueRelease() has a reply for it.
    held_.append(socket);
    return;
  }
  if (request.path.startsWith("/v1/app/signin/")) return write(socket, signIn(request));
  // Acts as a user who decides at once: redirects to the given redirect_uri with the code, or with
  // the error if one is set. The state is echoed either way so the caller can match the answer to
  // its request.
  if (request.path == "/authorize") {
    const QUrlQuery asked(QString::fromUtf8(request.query));
    QUrl back(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery answer;
    if (authorizationError.isEmpty()) answer.addQueryItem(QStringLiteral("code"), authorizationCode);
    else answer.addQueryItem(QStringLiteral("error"), authorizationError);
    answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    back.setQuery(answer);
    return write(socket, {302, {}, back.toEncoded()});
  }
  if (request.path == "/v1/device/signout") return write(socket, {200, "{}"});
  if (request.path == "/v1/oauth/google/token" || request.path == "/v1/oauth/kick/token")
    return write(socket, {200, R"({"access_token":"relay-access","refresh_token":"relay-refresh","expires_in":3600})"});
  write(socket, routes_.value(request.path, StandInReply{404, failureBody("not_found", "Yok")}));
}

StandInReply MakerStandIn::signIn(const StandInRequest& request) {
  const QJsonObject body = QJsonDocument::fromJson(request.body).object();
  if (request.path == "/v1/app/signin/start") {
    // An S256 challenge is a 32 byte hash in unpadded base64url, which is always 43 characters. A
    // body that is not a JSON object reads as empty and is refused here too.
    if (body.value(QLatin1String("method")).toString() != QLatin1String("S256") ||
        body.value(QLatin1String("challenge")).toString().size() != 43)
      return {400, failureBody("bad_challenge", "PKCE eksik")};
    // Only the newest sign-in is remembered; a further start makes the token step of the one
    // before it fail.
    challenge_ = body.value(QLatin1String("challenge")).toString();
    lastRequest_ = QStringLiteral("istek-%1").arg(++requestNumber_);
    QJsonObject reply{{QStringLiteral("request"), lastRequest_},
                      {QStringLiteral("url"), signInPage},
                      {QStringLiteral("expiresIn"), expiresIn}};
    if (interval) reply.insert(QStringLiteral("interval"), *interval);
    return {200, QJsonDocument(reply).toJson(QJsonDocument::Compact)};
  }
  if (request.path == "/v1/app/signin/status")
    return {200, QJsonDocument(QJsonObject{{QStringLiteral("status"), pollStatus}}).toJson(QJsonDocument::Compact)};
  if (request.path == "/v1/app/signin/token") {
    const QByteArray verifier = body.value(QLatin1String("verifier")).toString().toUtf8();
    // Repeats the client's PKCE step: the hash of the verifier must equal the challenge given at
    // the start. The request id and the issued code have to match as well.
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (body.value(QLatin1String("request")).toString() != lastRequest_ ||
        body.value(QLatin1String("code")).toString() != issuedCode || expected != challenge_)
      return {400, failureBody("invalid_code", "Kod geçersiz")};
    // userJson goes in as raw JSON and must be valid by itself; the token is not escaped.
    return {200, "{\"token\":\"" + sessionToken.toUtf8() + "\",\"user\":" + userJson + "}"};
  }
  return {404, failureBody("not_found", "Yok")};
}

}  // namespace pellavo::testing
