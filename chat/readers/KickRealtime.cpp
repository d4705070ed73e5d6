/*
 * Keeps a live connection to a Kick channel's chat and passes what arrives to the callbacks. start
 * launches run, which repeats runConnection with a growing pause between attempts until stop. One
 * connection looks up the channel, asks for a socket address, then for a guest token, opens the
 * socket and sends the connect frame; the channels are subscribed only after the server's reply to
 * it. From then on each text frame goes through handleFrame and handleEvent. The object may be
 * destroyed or stopped during any wait, so the coroutines check for both after resuming.
 */
#include "chat/readers/KickRealtime.h"

#include "chat/readers/SocketEvents.h"
#include "platforms/webapi/KickAPI.h"
#include "net/api/Api.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace pellavo {

namespace {

constexpr int kRequestTimeoutMs = 60'000;
// In seconds, as the clock counts, while the request timeout above is in milliseconds.
constexpr double kOpenTimeout = 60;

QString clientID() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  QString id = QStringLiteral("pellavo-");
  // sizeof counts the terminating zero, hence the minus one: the 66 characters are picked by an
  // index from 0 to 65.
  for (int i = 0; i < 10; ++i) id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
  return id;
}

// Accepts the name "localhost" or a literal loopback address. Other names are not looked up and
// count as outside.
bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// Outside the coroutines: g++ cannot keep the array in a coroutine frame.
QByteArray browserAgent() { return QByteArray(KickAPI::kBrowserAgent); }

Failure apiFailure(const QString& message) { return API::Failure{0, message, std::nullopt}.toFailure(); }

// The coroutines below take their texts, lists and requests from these plain
// helpers: g++ 12 miscompiles QStringLiteral and brace-initialised lists inside coroutines.
API::Headers postHeaders() {
  API::Headers headers;
  headers.insert(QStringLiteral("User-Agent"), QString::fromLatin1(browserAgent()));
  headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  headers.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
  return headers;
}

QString connectionPath(int64_t channelID) {
  return QStringLiteral("/v1/realtime/channels/%1/chat/connection").arg(channelID);
}
QUrl apiAddress(const QUrl& base, const QString& path) {
  QUrl url = base;
  // Drops one trailing slash from the base, since the paths start with their own: "/api/" and
  // "/v1/x" join to "/api/v1/x".
  url.setPath(base.path(QUrl::FullyDecoded).chopped(base.path().endsWith(QLatin1Char('/')) ? 1 : 0) + path);
  return url;
}
QString authPath() { return QStringLiteral("/v1/realtime/auth/connection"); }

QJsonObject connectionBody(const QString& client) {
  const QJsonObject provider{{QStringLiteral("provider"), QStringLiteral("centrifugo")}};
  return QJsonObject{
      {QStringLiteral("client"), QJsonObject{{QStringLiteral("id"), client}, {QStringLiteral("type"), QStringLiteral("web")}}},
      {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("accepted_providers"), QJsonArray{provider}}}}};
}
QJsonObject authBody(const QString& client) { return QJsonObject{{QStringLiteral("client_id"), client}}; }

// The chat socket's address, when the reply names one that may be opened.
std::optional<QUrl> socketAddress(const QJsonValue& reply, const QUrl& webAPI) {
  // Only the first offered connection is read. A missing or non-string address becomes an empty
  // QUrl, which the validity check below turns into none.
  const auto address = jsonValue(reply, QStringLiteral("data.connections.0.credentials.url"));
  const QUrl target = address && address->isString() ? QUrl(address->toString(), QUrl::StrictMode) : QUrl();
  if (!target.isValid() || target.host().isEmpty()) return std::nullopt;
  if (!KickRealtime::socketAllowed(target, webAPI)) {
    logLine(QStringLiteral("[sohbet] Kick sohbet sunucusunun adresi reddedildi (") + target.scheme() +
            QStringLiteral("://") + target.host() + QLatin1Char(')'));
    return std::nullopt;
  }
  return target;
}
std::optional<QString> guestToken(const QJsonValue& reply) {
  const auto token = jsonValue(reply, QStringLiteral("data.token"));
  if (token && token->isString()) return token->toString();
  return std::nullopt;
}

Failure noServer() { return apiFailure(localized("sohbet sunucusu bulunamadı")); }
Failure noGuestToken() { return apiFailure(localized("misafir belirteci alınamadı")); }
Failure socketFailure(const QWebSocket& socket) {
  return makeFailure(localized("sohbet bağlantısı kesildi"), QStringLiteral("transport"),
                     QStringLiteral("close %1: %2").arg(socket.closeCode()).arg(socket.errorString()));
}

// A JSON string literal of `text` (quotes and escapes as JSON needs them).
QString jsonString(const QString& text) {
  // The text is wrapped in a one-element array, because QJsonDocument writes only arrays and
  // objects. Cutting the first and last byte removes the brackets and leaves the quoted, escaped
  // string.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Written by hand so the keys keep the protocol's order.
QString connectFrame(const QString& token) {
  return QStringLiteral(R"({"id":1,"connect":{"token":%1,"name":"js"}})").arg(jsonString(token));
}
QString subscribeFrame(int id, const QString& channel) {
  // The number goes in first. Being digits only, it can't bring in a placeholder that the second
  // arg would fill by mistake.
  return QStringLiteral(R"({"id":%1,"subscribe":{"channel":%2}})").arg(id).arg(jsonString(channel));
}
QStringList channelNames(int64_t chatroom, int64_t channel) {
  // Chatroom 5 and channel 9 give "chatrooms.5.v2", "chatroom_5", "channel.9" and "channel_9".
  const QString room = QString::number(chatroom), ch = QString::number(channel);
  return QStringList{QStringLiteral("chatrooms.") + room + QStringLiteral(".v2"), QStringLiteral("chatroom_") + room,
                     QStringLiteral("channel.") + ch, QStringLiteral("channel_") + ch};
}

QNetworkRequest socketRequest(const QUrl& target) {
  QNetworkRequest request(target);
  request.setRawHeader(QByteArrayLiteral("User-Agent"), browserAgent());
  return request;
}

// Fails only when the body is no JSON; the HTTP status just goes into the failure. An error reply
// in JSON passes here and is noticed later by its missing fields.
Result<QJsonValue> readReply(const QByteArray& body, int status) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || doc.isNull())
    return makeFailure(localized("Kick yanıtı okunamadı"), QStringLiteral("json"),
                       QStringLiteral("HTTP %1: %2").arg(status).arg(error.errorString()), status);
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

struct SocketDeleter {
  // The coroutine can resume inside one of the socket's own signals, so deletion waits for the
  // event loop instead of happening under that call.
  void operator()(QWebSocket* socket) const { socket->deleteLater(); }
};

}  // namespace

KickRealtime::KickRealtime(QString slug, Setup setup, QObject* parent)
    : QObject(parent), slug_(std::move(slug)), setup_(std::move(setup)),
      clock_(setup_.clock ? *setup_.clock : AccountClock::real()) {}

KickRealtime::~KickRealtime() { stop(); }

// wss may go to any host, provided the address carries no user info. ws needs both ends on this
// machine: a loopback target is still refused when the web API is elsewhere.
bool KickRealtime::socketAllowed(const QUrl& target, const QUrl& webAPI) {
  if (!target.isValid() || target.host().isEmpty() || !target.userInfo().isEmpty()) return false;
  const QString scheme = target.scheme().toLower();
  if (scheme == QLatin1String("wss")) return true;
  // Plain ws only between this machine's stand-ins.
  return scheme == QLatin1String("ws") && isLoopback(target) && isLoopback(webAPI);
}

// Works once: a second call does nothing, and neither does a call after stop, so reconnecting
// later takes a new object. The task returned by run is dropped on purpose; a QCoro task starts at
// once and continues without its handle.
void KickRealtime::start() {
  if (started_ || stopped_) return;
  started_ = true;
  run();
}

void KickRealtime::stop() {
  if (stopped_) return;
  // Set before the socket is closed, because closing can resume the coroutine, which must then see
  // that it is to end. The cancel afterwards ends a pause between attempts.
  stopped_ = true;
  if (QWebSocket* socket = socket_.data()) socket->close(QWebSocketProtocol::CloseCodeGoingAway);
  cancel_->cancel();
}

void KickRealtime::handleEvent(const QJsonObject& publication) {
  for (const kick::Output& out : kick::translate(publication, slug_, clock_.wallNow())) {
    if (const auto* m = std::get_if<ChatMessage>(&out)) {
      if (onMessage) onMessage(*m);
    } else if (const auto* r = std::get_if<kick::Removed>(&out)) {
      if (onRemoved) onRemoved(*r);
    } else if (const auto* f = std::get_if<kick::Followers>(&out)) {
      if (onFollowers) onFollowers(f->count);
    }
  }
}

// What belongs to one socket only: the channels to subscribe and the time, on clock_'s scale,
// after which the connection is renewed.
struct KickRealtime::Cycle {
  QStringList channels;
  double deadline = 0;
};

void KickRealtime::reportFailure(const Failure& failure) {
  // The log prefers the technical detail; the status line for the user gets the localized message.
  logLine(QStringLiteral("[sohbet] Kick sohbeti kesildi: ") + (failure.detail.isEmpty() ? failure.message : failure.detail));
  if (onStatus) onStatus(localized("Kick sohbeti: %@; yeniden bağlanılıyor", failure.message));
}

void KickRealtime::handleFrame(QWebSocket& socket, const QString& text, Cycle& cycle) {
  // A callback reached from a line may destroy this object, so the pointer is checked before the
  // next line is handled.
  QPointer<KickRealtime> self(this);
  // One frame may carry several JSON replies, one to a line.
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (!self || stopped_) return;
    // An empty object is the server's ping, and the same text is the answer it expects; without it
    // the server drops the connection.
    if (line == QLatin1String("{}")) {
      socket.sendTextMessage(QStringLiteral("{}"));
      continue;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
    if (!doc.isObject()) continue;
    const QJsonObject object = doc.object();
    const QJsonValue connectReply = object.value(QLatin1String("connect"));
    // Id 1 is the one connectFrame sends, so this is the reply to it. Subscribing waits for this
    // point.
    if (jsonInt(object.value(QLatin1String("id"))) == 1 && connectReply.isObject()) {
      const QJsonValue ttl = connectReply.toObject().value(QLatin1String("ttl"));
      // Renews a minute before the connection expires, but never sooner than a minute from now: a
      // ttl of 300 gives 240 seconds, a ttl of 90 gives 60. Without a ttl the default set by
      // runConnection stays.
      if (ttl.isDouble()) cycle.deadline = clock_.now() + std::max(ttl.toDouble() - 60, 60.0);
      // Ids continue from 2 because the connect frame used 1; the four channels get 2 to 5.
      for (int i = 0; i < cycle.channels.size(); ++i) socket.sendTextMessage(subscribeFrame(i + 2, cycle.channels[i]));
      if (onStatus) onStatus(localized("Bağlı"));
    }
    const QJsonValue push = object.value(QLatin1String("push"));
    if (push.isObject()) {
      const auto data = jsonValue(push, QStringLiteral("pub.data"));
      if (data && data->isObject()) handleEvent(data->toObject());
    }
  }
}

QCoro::Task<void> KickRealtime::run() {
  QPointer<KickRealtime> self(this);
  const Cancel cancel = cancel_;
  AccountClock& clock = clock_;
  // The pause starts at kFirstDelay and doubles after each wait up to kMostDelay, so failures in a
  // row are tried less and less often.
  delay_ = kFirstDelay;
  while (true) {
    if (!self || stopped_) co_return;
    const std::optional<Failure> failure = co_await runConnection();
    if (!self || stopped_) co_return;
    // Only a planned end puts the pause back to its start. It still waits that first pause before
    // connecting again.
    if (failure)
      reportFailure(*failure);
    else
      delay_ = kFirstDelay;
    AccountSleep sleep{clock, delay_, cancel};
    co_await sleep;
    if (!self || stopped_) co_return;
    delay_ = std::min(delay_ * 2, kMostDelay);
  }
}

// Path and body are taken by value, as they must last across the wait.
QCoro::Task<Result<QJsonValue>> KickRealtime::post(QString path, QJsonObject body) {
  const QUrl url = apiAddress(setup_.webAPI, path);
  // Named tasks throughout: g++ 12 destroys owning temporaries of a co_await twice.
  QCoro::Task<Result<API::Reply>> exchange =
      API::exchange(QString::fromLatin1("POST"), url, postHeaders(), QJsonDocument(body).toJson(QJsonDocument::Compact),
                    kRequestTimeoutMs);
  auto reply = co_await exchange;
  if (!reply) co_return reply.failure();
  // The status is not looked at: the caller only looks for its fields.
  co_return readReply(reply->body, reply->status);
}

// Returns a failure when a step goes wrong or the socket closes. None means a planned renewal or
// that the object was stopped or destroyed; run tells these apart by checking `self` and
// `stopped_` itself.
QCoro::Task<std::optional<Failure>> KickRealtime::runConnection() {
  QPointer<KickRealtime> self(this);
  AccountClock& clock = clock_;
  const QString slug = slug_;
  QCoro::Task<Result<KickAPI::ChannelInfo>> lookup = KickAPI::channelInfo(setup_.platforms, slug);
  auto info = co_await lookup;
  // `self` has to be tested first: once the object is gone, reading `stopped_` would touch freed
  // memory. The same check follows every wait below.
  if (!self || stopped_) co_return std::nullopt;
  if (!info) co_return info.failure();
  if (info->followers && onFollowers) onFollowers(*info->followers);

  // New for each connection, and the same id goes into both the connection request and the token
  // request.
  const QString client = clientID();
  QCoro::Task<Result<QJsonValue>> connectionRequest = post(connectionPath(info->channelID), connectionBody(client));
  auto connection = co_await connectionRequest;
  if (!self || stopped_) co_return std::nullopt;
  if (!connection) co_return connection.failure();
  const std::optional<QUrl> target = socketAddress(*connection, setup_.webAPI);
  if (!target) co_return noServer();

  QCoro::Task<Result<QJsonValue>> authRequest = post(authPath(), authBody(client));
  auto auth = co_await authRequest;
  if (!self || stopped_) co_return std::nullopt;
  if (!auth) co_return auth.failure();
  const std::optional<QString> token = guestToken(*auth);
  if (!token) co_return noGuestToken();

  // The origin is given without a trailing slash, as an Origin header has no path.
  std::unique_ptr<QWebSocket, SocketDeleter> socket(new QWebSocket(setup_.origin.toString(QUrl::StripTrailingSlash)));
  // Created before open, so that the opened event can't be missed, and declared after the socket,
  // so that it is destroyed first.
  SocketEvents events(*socket);
  // Lets stop reach the socket while this coroutine is waiting; ownership stays with the local
  // pointer.
  socket_ = socket.get();
  socket->open(socketRequest(*target));
  QPointer<QWebSocket> guard(socket.get());
  // Aborts a socket that is still not connected after 60 seconds. The guarded pointer covers a
  // timer that fires when the socket is already gone.
  const int openTimer = clock.schedule(kOpenTimeout, [guard] {
    if (guard && guard->state() != QAbstractSocket::ConnectedState) guard->abort();
  });
  SocketEvents::Event first = co_await events.next();
  clock.unschedule(openTimer);
  if (!self || stopped_) co_return std::nullopt;
  if (first.kind != SocketEvents::Event::Kind::opened) co_return socketFailure(*socket);
  // sendTextMessage returns the number of bytes sent, so zero or less means the frame did not go
  // out.
  if (socket->sendTextMessage(connectFrame(*token)) <= 0) co_return socketFailure(*socket);

  Cycle cycle;
  cycle.channels = channelNames(info->chatroomID, info->channelID);
  // Holds until the connect reply names a ttl.
  cycle.deadline = clock.now() + kDefaultLifetime;
  double lastFollowers = clock.now();
  while (true) {
    if (!self || stopped_) co_return std::nullopt;
    const SocketEvents::Event event = co_await events.next();
    if (!self || stopped_) co_return std::nullopt;
    // A close by the other side counts as a failure even after hours of service, so run reports it
    // and keeps its grown pause.
    if (event.kind == SocketEvents::Event::Kind::closed) co_return socketFailure(*socket);
    if (event.kind != SocketEvents::Event::Kind::text) continue;  // binary frames mean nothing here
    handleFrame(*socket, event.text, cycle);
    if (!self || stopped_) co_return std::nullopt;
    // Looked at after each text frame, the server's pings included, so a channel without chat is
    // renewed too.
    if (clock.now() > cycle.deadline) {
      // Returning none marks this as planned: the next round fetches a new address and token, and
      // no failure is shown.
      socket->close(QWebSocketProtocol::CloseCodeNormal);
      co_return std::nullopt;
    }
    if (clock.now() - lastFollowers > kFollowerInterval) {
      QCoro::Task<Result<KickAPI::ChannelInfo>> refresh = KickAPI::channelInfo(setup_.platforms, slug);
      auto refreshed = co_await refresh;
      if (!self || stopped_) co_return std::nullopt;
      // The time moves only when a count arrived. A failed refresh is not reported and is tried
      // again after the next text frame, while the chat goes on.
      if (refreshed && refreshed->followers) {
        lastFollowers = clock.now();
        if (onFollowers) onFollowers(*refreshed->followers);
      }
    }
  }
}

}  // namespace pellavo
