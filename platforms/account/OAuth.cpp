/*
 * Runs an OAuth authorization-code sign-in with PKCE, from the browser redirect to the token.
 * authorize() makes the verifier and state, waitForCode() starts a loopback listener and then the
 * browser, and RedirectListener puts the code or a failure into a shared CodeBox. Redirect,
 * timeout and cancellation race for that box, and the first one decides. The code then goes
 * through tokenRequest(), which refresh() uses too, while an OAuthReply keeps the browser's page
 * unanswered until the exchange has ended.
 */
#include "platforms/account/OAuth.h"

#include "platforms/account/BrowserOpener.h"
#include "net/api/Api.h"
#include "net/api/WebHelpers.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <coroutine>
#include <fcntl.h>
#include <unistd.h>
#include <cmath>

namespace pellavo {

namespace {

// Zero point of the stored expiry: toJson writes seconds from here and fromJson adds them back.
// Moving it would shift the expiry of tokens already saved.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// These codes carry the kind through a plain Failure: toFailure() writes them and
// OAuthError::from() compares against them, so they must stay distinct. A new kind needs an entry
// here and in the list in from().
const char* kindCode(OAuthError::Kind kind) {
  switch (kind) {
    case OAuthError::Kind::denied: return "oauth.denied";
    case OAuthError::Kind::badResponse: return "oauth.badResponse";
    case OAuthError::Kind::rejected: return "oauth.rejected";
    case OAuthError::Kind::cancelled: return "oauth.cancelled";
    case OAuthError::Kind::timeout: return "oauth.timeout";
    case OAuthError::Kind::noListener: return "oauth.noListener";
  }
  return "oauth";
}

// One wait for the redirect: whoever finishes first wins, the rest find it done.
struct CodeBox {
  std::optional<Result<OAuth::CodeAndReply>> result;
  std::coroutine_handle<> waiter;

  // The waiter is resumed through the event loop, not directly. The caller may be the listener's
  // own handler, which calls close() right after this; a direct resume would let waitForCode
  // destroy the listener underneath it. With no waiter yet, await_ready finds the stored result.
  void finish(Result<OAuth::CodeAndReply> r) {
    if (result) return;
    result.emplace(std::move(r));
    if (auto h = std::exchange(waiter, nullptr)) QMetaObject::invokeMethod(qApp, [h] { h.resume(); }, Qt::QueuedConnection);
  }
};

// The result is moved out, so a box can be awaited once. The optional stays engaged after the
// move, so a late finish() still sees that the wait is done.
struct BoxAwait {
  std::shared_ptr<CodeBox> box;
  bool await_ready() const { return box->result.has_value(); }
  void await_suspend(std::coroutine_handle<> h) { box->waiter = h; }
  Result<OAuth::CodeAndReply> await_resume() { return std::move(*box->result); }
};

// disconnectFromHost() sends the bytes still waiting before it closes, which abort() would throw
// away.
void answer(QTcpSocket* socket, const QByteArray& status) {
  socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  socket->disconnectFromHost();
}

// An empty value counts as missing, so "code=" is treated like no code. Of repeated names only the
// first is looked at.
std::optional<QString> queryValue(const QUrlQuery& query, const QString& name) {
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    if (key == name) return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  return std::nullopt;
}

// The listener of one wait; it lives on the main thread's event loop.
class RedirectListener : public QObject {
 public:
  RedirectListener(std::shared_ptr<CodeBox> box, QString state, Platform platform, OAuthListenerSettings settings)
      : box_(std::move(box)), state_(std::move(state)), platform_(platform), settings_(settings) {
    connect(&server_, &QTcpServer::newConnection, this, &RedirectListener::accept);
  }
  // Without a held socket, the port is bound on the loopback address only. A held socket stays
  // with its owner: the server gets a duplicate, so closing the server leaves the original open.
  // The duplicate is closed here only if the server did not take it.
  bool listen() {
    if (settings_.heldSocket < 0) return server_.listen(QHostAddress::LocalHost, settings_.port);
    const int copy = ::fcntl(settings_.heldSocket, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0 && server_.setSocketDescriptor(copy)) return true;
    if (copy >= 0) ::close(copy);
    return false;
  }
  // Drops a connection whose head is still being read. One that is being answered is not hit,
  // because reading_ is cleared before handle() runs.
  void close() {
    server_.close();
    if (reading_) reading_->abort();
  }

 private:
  // Collects the head of one connection in a buffer until its blank line arrives. Connections that
  // come in meanwhile, or after a result is in the box, are aborted.
  void accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      // The browser's connection outlives the listener until its page has gone.
      socket->setParent(nullptr);
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      if (reading_ || box_->result) {  // one browser request at a time
        socket->abort();
        continue;
      }
      reading_ = socket;
      auto buffer = std::make_shared<QByteArray>();
      // Since one connection is read at a time, a silent one would block the redirect; the timer
      // drops it after connectionLimitSeconds. As a child of the socket, the timer is deleted with
      // it.
      auto* limit = new QTimer(socket);
      limit->setSingleShot(true);
      connect(limit, &QTimer::timeout, socket, [this, socket] {
        if (reading_ == socket) reading_ = nullptr;
        socket->abort();
      });
      limit->start(static_cast<int>(settings_.connectionLimitSeconds * 1000));
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, limit] {
        if (reading_ != socket) return;
        // Reads at most one byte past kLoopbackHeadLimit. That extra byte is enough to tell a head
        // that is too long from one that is still arriving.
        buffer->append(socket->read(kLoopbackHeadLimit + 1 - buffer->size()));
        auto head = parseLoopbackHead(*buffer);
        if (!head && buffer->size() <= kLoopbackHeadLimit) return;
        limit->stop();
        // Cleared before the answer, so that close() does not abort this connection and the next
        // one can be read.
        reading_ = nullptr;
        if (!head) return answer(socket, "431 Request Header Fields Too Large");
        handle(socket, *head);
      });
    }
  }

  // Only a request with the right state ends the wait. A wrong host, path or state gets an answer
  // but leaves the box open, so a stray request does not cost the user the sign-in.
  void handle(QTcpSocket* socket, const LoopbackRequest& request) {
    const QString port = QString::number(server_.serverPort());
    const QString host = request.host.toLower();
    // A page on another site can aim the browser here; only our own address is served.
    if (host != QStringLiteral("127.0.0.1:") + port && host != QStringLiteral("localhost:") + port)
      return answer(socket, "400 Bad Request");
    // The target holds just path and query, so it is put behind a fixed host for parsing. Strict
    // mode makes a malformed target invalid, which gives the 404.
    const QUrl url(QStringLiteral("http://127.0.0.1") + request.target, QUrl::StrictMode);
    if (!url.isValid() || request.target.isEmpty() || url.path() != QLatin1String("/callback"))
      return answer(socket, "404 Not Found");
    auto reply = std::make_shared<OAuthReply>(socket, platform_);
    const QUrlQuery query(url);
    const auto state = queryValue(query, QStringLiteral("state"));
    if (!state || *state != state_) {
      reply->send(OAuthPage::Failed{OAuthError{OAuthError::Kind::badResponse, localized("durum (state) eşleşmedi")}.description()});
      return;
    }
    std::optional<OAuthError> error;
    // An error is looked for before a code. The description is preferred as payload and the error
    // code is the fallback: "error=access_denied" alone gives "access_denied".
    if (auto e = queryValue(query, QStringLiteral("error"))) {
      error = OAuthError{OAuthError::Kind::denied, queryValue(query, QStringLiteral("error_description")).value_or(*e)};
      reply->send(OAuthPage::Declined{});
    } else if (auto code = queryValue(query, QStringLiteral("code"))) {
      // The page is not answered yet. Its reply travels with the code, so the browser can show how
      // the token exchange went.
      box_->finish(OAuth::CodeAndReply{*code, reply});
      close();
      return;
    } else {
      error = OAuthError{OAuthError::Kind::badResponse, localized("kod yok")};
      reply->send(OAuthPage::Failed{error->description()});
    }
    box_->finish(error->toFailure());
    close();
  }

  std::shared_ptr<CodeBox> box_;
  QString state_;
  Platform platform_;
  OAuthListenerSettings settings_;
  QTcpServer server_;
  // Becomes null by itself when the socket is deleted, so a browser that hangs up halfway makes
  // room for the next connection.
  QPointer<QTcpSocket> reading_;
};

}  // namespace

QJsonObject OAuthToken::toJson() const {
  QJsonObject o{{QStringLiteral("access"), access},
                {QStringLiteral("expires"), static_cast<double>(kReferenceDate.msecsTo(expires)) / 1000.0}};
  // A missing refresh token is left out, and fromJson reads the gap back as none.
  if (refresh) o.insert(QStringLiteral("refresh"), *refresh);
  return o;
}

std::optional<OAuthToken> OAuthToken::fromJson(const QJsonValue& value) {
  const QJsonObject o = value.toObject();
  if (!o.value(QLatin1String("access")).isString() || !o.value(QLatin1String("expires")).isDouble()) return std::nullopt;
  OAuthToken t;
  t.access = o.value(QLatin1String("access")).toString();
  if (o.value(QLatin1String("refresh")).isString()) t.refresh = o.value(QLatin1String("refresh")).toString();
  // Seconds from the reference date; a stored value past any real date is a damaged token, not an overflow.
  const double seconds = o.value(QLatin1String("expires")).toDouble();
  // 1e11 seconds are about 3,170 years, and as milliseconds (1e14) they still fit a qint64. The
  // negated comparison also turns away NaN.
  if (!(std::abs(seconds) <= 1e11)) return std::nullopt;
  t.expires = kReferenceDate.addMSecs(static_cast<qint64>(seconds * 1000));
  return t;
}

QString OAuthError::description() const {
  switch (kind) {
    case Kind::denied: return localized("İzin verilmedi: %@", payload);
    case Kind::badResponse: return localized("Beklenmeyen yanıt: %@", payload);
    // The payload is already the service's own message here, so it is shown without a frame around
    // it.
    case Kind::rejected: return payload;
    case Kind::cancelled: return localized("Bağlantı iptal edildi");
    case Kind::timeout: return localized("Tarayıcıda onay 5 dakika içinde verilmedi");
    case Kind::noListener:
      return localized("Yerel dönüş adresi açılamadı (port %lld kullanımda olabilir)", static_cast<int64_t>(47210));
  }
  return payload;
}

Failure OAuthError::toFailure() const {
  Failure f = makeFailure(description(), QLatin1String(kindCode(kind)), payload);
  return f;
}

// The inverse of toFailure(): the code gives the kind and the detail gives the payload. A failure
// with a code not listed here gives none.
std::optional<OAuthError> OAuthError::from(const Failure& failure) {
  for (Kind k : {Kind::denied, Kind::badResponse, Kind::rejected, Kind::cancelled, Kind::timeout, Kind::noListener})
    if (failure.code == QLatin1String(kindCode(k))) return OAuthError{k, failure.detail};
  return std::nullopt;
}

// None means that the blank line has not arrived and more bytes are needed. A complete head
// without usable lines gives empty fields, and handle() answers an empty host with 400. From "GET
// /callback?code=a HTTP/1.1" the target is "/callback?code=a".
std::optional<LoopbackRequest> parseLoopbackHead(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf("\r\n\r\n");
  if (end < 0) return std::nullopt;
  const QString head = utf8String(bytes.left(end));
  const QStringList lines = head.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  LoopbackRequest request;
  if (lines.isEmpty()) return request;
  const QStringList words = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.size() >= 2) request.target = words.at(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines.at(i).indexOf(QLatin1Char(':'));
    if (colon <= 0 || lines.at(i).left(colon).trimmed().compare(QLatin1String("host"), Qt::CaseInsensitive) != 0) continue;
    request.host = lines.at(i).mid(colon + 1).trimmed();
    break;
  }
  return request;
}

namespace OAuth {

// Goes into both the authorization address and the token form; OAuth requires the two to be
// identical.
QString redirectURI(quint16 port) { return QStringLiteral("http://127.0.0.1:%1/callback").arg(port); }

// The S256 form of PKCE. authorizationURL names that method to the service, so hash and name have
// to change together.
QString challengeFor(const QString& verifier) {
  return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The query built here replaces one that config.authorize already has, so further fixed parameters
// belong in config.extra.
QUrl authorizationURL(const OAuthConfig& config, const QString& state, const QString& challenge, quint16 port) {
  QUrl url = config.authorize;
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("client_id"), config.clientID);
  q.addQueryItem(QStringLiteral("redirect_uri"), redirectURI(port));
  q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
  q.addQueryItem(QStringLiteral("scope"), config.scopes.join(QLatin1Char(' ')));
  q.addQueryItem(QStringLiteral("state"), state);
  q.addQueryItem(QStringLiteral("code_challenge"), challenge);
  q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
  for (const auto& [name, value] : config.extra) q.addQueryItem(name, value);
  // Each value encoded on its own: "&", "=", "+" and "#" inside a value must not split it.
  QString text;
  for (const auto& [name, value] : q.queryItems(QUrl::FullyDecoded)) {
    if (!text.isEmpty()) text += QLatin1Char('&');
    // A space becomes "%20", so the scopes "a b" travel as "a%20b"; ":" and "/" may stand in a
    // query and stay readable.
    text += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
            QString::fromLatin1(QUrl::toPercentEncoding(value, ":/"));
  }
  url.setQuery(text, QUrl::StrictMode);
  return url;
}

// Ends with whichever comes first: redirect, time limit or cancellation. The callbacks share
// ownership of the box, so one that fires late still finds it there and already finished.
QCoro::Task<Result<CodeAndReply>> waitForCode(QUrl authorizeURL, QString state, Platform platform, Cancel cancel,
                                              OAuthListenerSettings settings) {
  auto box = std::make_shared<CodeBox>();
  auto listener = std::make_unique<RedirectListener>(box, state, platform, settings);
  if (!listener->listen()) co_return OAuthError{OAuthError::Kind::noListener, {}}.toFailure();
  if (cancel) {
    // A token cancelled earlier ends the wait before the browser opens.
    if (cancel->cancelled()) co_return OAuthError{OAuthError::Kind::cancelled, {}}.toFailure();
    cancel->setWake([box] { box->finish(OAuthError{OAuthError::Kind::cancelled, {}}.toFailure()); });
  }
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [box] { box->finish(OAuthError{OAuthError::Kind::timeout, {}}.toFailure()); });
  limit.start(static_cast<int>(settings.waitLimitSeconds * 1000));
  // The listener accepts before the browser is asked to come back to it.
  openInBrowser(authorizeURL, LoopbackHttp::allow);
  BoxAwait redirect{box};
  auto result = co_await redirect;
  // The token can outlive this wait, so it must not keep the box.
  if (cancel) cancel->setWake(nullptr);
  listener->close();
  co_return result;
}

QCoro::Task<Result<OAuthToken>> tokenRequest(OAuthConfig config, QMap<QString, QString> form) {
  API::Headers headers;
  headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  headers.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
  // The secret travels one way only: in this header with basicAuth, otherwise in the form that
  // authorize() and refresh() build.
  if (config.basicAuth && config.hasSecret())
    headers.insert(QStringLiteral("Authorization"),
                   QStringLiteral("Basic ") +
                       QString::fromLatin1((config.clientID + QLatin1Char(':') + *config.clientSecret).toUtf8().toBase64()));
  auto reply = co_await API::exchange(QStringLiteral("POST"), config.token, headers, formEncode(form).toUtf8(), 60'000,
                                      /*carriesSecret=*/true);
  if (!reply) co_return reply.failure();
  // Stays empty when the reply is not a JSON object. The lookups below then find nothing, and the
  // raw text becomes the error message.
  QJsonObject body;
  if (auto value = decodeJson(reply->body, true); value && value->isObject()) body = value->toObject();
  const int status = reply->status;
  const QJsonValue access = body.value(QLatin1String("access_token"));
  if (status <= 299 && access.isString()) {
    double lifetime = 3600;
    const QJsonValue expires = body.value(QLatin1String("expires_in"));
    bool ok = false;
    if (expires.isDouble()) lifetime = expires.toDouble();
    else if (expires.isString() && (lifetime = expires.toString().toDouble(&ok), ok)) {
    } else lifetime = 3600;
    OAuthToken token;
    token.access = access.toString();
    if (body.value(QLatin1String("refresh_token")).isString()) token.refresh = body.value(QLatin1String("refresh_token")).toString();
    token.expires = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(lifetime * 1000));
    co_return token;
  }
  QString message;
  bool found = false;
  // The description comes before the bare error code because it tells the user more. If none of
  // the three is text, the first 200 bytes of the body are used.
  for (const char* key : {"error_description", "error", "message"}) {
    if (body.value(QLatin1String(key)).isString()) {
      message = body.value(QLatin1String(key)).toString();
      found = true;
      break;
    }
  }
  if (!found) message = utf8String(reply->body.left(200));
  // invalid_grant is OAuth's answer for a code or refresh token that is no longer valid. It
  // becomes rejected only with status 400 or 401; with 500 it stays badResponse, so a caller can
  // tell a refused grant from a passing fault.
  const bool grantRefused = body.value(QLatin1String("error")).toString() == QLatin1String("invalid_grant") ||
                            message.toLower().contains(QLatin1String("invalid refresh token"));
  if ((status == 400 || status == 401) && grantRefused) co_return OAuthError{OAuthError::Kind::rejected, message}.toFailure();
  co_return OAuthError{OAuthError::Kind::badResponse, message}.toFailure();
}

// On success the browser's page is still unanswered, and the caller gets the reply along with the
// token to finish it. When the exchange fails, the page is answered here.
QCoro::Task<Result<TokenAndReply>> authorize(OAuthConfig config, Platform platform, Cancel cancel,
                                             OAuthListenerSettings listener) {
  // Both are new for each attempt. The state ties the redirect to this wait; the verifier goes out
  // only with the code, while the browser carries just its hash.
  const QString verifier = makeCodeVerifier(64);
  const QString state = makeCodeVerifier(24);
  const QUrl url = authorizationURL(config, state, challengeFor(verifier), listener.port);
  auto waited = co_await waitForCode(url, state, platform, cancel, listener);
  if (!waited) co_return waited.failure();
  auto [code, reply] = *waited;
  QMap<QString, QString> form{{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                              {QStringLiteral("code"), code},
                              {QStringLiteral("redirect_uri"), redirectURI(listener.port)},
                              {QStringLiteral("code_verifier"), verifier},
                              {QStringLiteral("client_id"), config.clientID}};
  if (config.hasSecret() && !config.basicAuth) form.insert(QStringLiteral("client_secret"), *config.clientSecret);
  auto token = co_await tokenRequest(config, form);
  if (!token) {
    fail(*reply, token.failure());
    co_return token.failure();
  }
  co_return TokenAndReply{*token, reply};
}

QCoro::Task<Result<OAuthToken>> refresh(OAuthConfig config, QString refreshToken) {
  QMap<QString, QString> form{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                              {QStringLiteral("refresh_token"), refreshToken},
                              {QStringLiteral("client_id"), config.clientID}};
  if (config.hasSecret() && !config.basicAuth) form.insert(QStringLiteral("client_secret"), *config.clientSecret);
  auto token = co_await tokenRequest(config, form);
  // A service may send no new refresh token when the old one stays valid. Carrying it over keeps
  // the returned token renewable.
  if (token && !token->refresh) token->refresh = refreshToken;
  co_return token;
}

void fail(OAuthReply& reply, const Failure& failure) {
  const auto error = OAuthError::from(failure);
  // A refusal in the browser gets its own page. Other failures, including those that from() does
  // not know, show their message.
  if (error && error->kind == OAuthError::Kind::denied) reply.send(OAuthPage::Declined{});
  else reply.send(OAuthPage::Failed{failure.message});
}

}  // namespace OAuth

}  // namespace pellavo
