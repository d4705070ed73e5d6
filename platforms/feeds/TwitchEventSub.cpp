/*
 * Drives one connection as a loop. loopHead checks the token when that is due and opens a socket;
 * the welcome message brings the session id with which subscribeAll posts the subscriptions over
 * HTTP; later notifications pass through parseEvent to the callbacks. Errors end in fail, which
 * drops the sockets and schedules loopHead again after a wait. During a server-requested move two
 * sockets exist, current_ and old_, and handlers compare their socket with these to tell which one
 * is speaking. Coroutines can resume after stop() or deletion, so they check for both before
 * touching members.
 */
#include "platforms/feeds/TwitchEventSub.h"

#include "platforms/feeds/EventSubMessage.h"
#include "platforms/feeds/TwitchAPI.h"
#include "net/api/Api.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

#include <vector>

namespace pellavo {

namespace {

// In seconds, so 55 minutes. loopHead compares it with the age of the last successful validation
// before it opens a connection.
constexpr double kRevalidateAfter = 3300;
constexpr double kWatchdogPeriod = 5;

QString description(const Failure& failure) {
  if (auto api = API::Failure::from(failure)) return api->errorDescription();
  return failure.message;
}

// Marks the failures that signing in again can cure; fail gives them their own status text and a
// longer wait. A failure that isn't an API failure is never one of them.
bool isSignInFailure(const Failure& failure) {
  auto api = API::Failure::from(failure);
  return api && (api->status == 401 || api->status == 403);
}

bool isLoopback(const QString& host) {
  const QHostAddress address(host);
  return host == QString::fromUtf8("localhost") || (!address.isNull() && address.isLoopback());
}

struct Wanted {
  QString type;
  QJsonObject body;
};

// The subscriptions of a new session: the chat of `room`, and the channel's
// own events when the room is the user's own.
std::vector<Wanted> subscriptionRequests(const QString& userID, const QString& room, const QString& session) {
  struct Item {
    const char* type;
    const char* version;
    QJsonObject condition;
  };
  // The chat conditions name two users: the channel being read and the account reading it. They
  // differ when the room is someone else's, and then only these five subscriptions are requested
  // instead of ten.
  const QJsonObject chat{{QStringLiteral("broadcaster_user_id"), room}, {QStringLiteral("user_id"), userID}};
  std::vector<Item> items;
  for (const char* type : {"channel.chat.message", "channel.chat.notification", "channel.chat.message_delete",
                           "channel.chat.clear_user_messages", "channel.chat.clear"})
    items.push_back({type, "1", chat});
  if (room == userID) {
    items.push_back({"channel.follow", "2",
                     QJsonObject{{QStringLiteral("broadcaster_user_id"), userID},
                                 {QStringLiteral("moderator_user_id"), userID}}});
    const QJsonObject own{{QStringLiteral("broadcaster_user_id"), userID}};
    for (const char* type : {"channel.channel_points_custom_reward_redemption.add", "channel.poll.begin",
                             "channel.poll.progress", "channel.poll.end"})
      items.push_back({type, "1", own});
  }
  std::vector<Wanted> out;
  for (const auto& item : items) {
    const QJsonObject transport{{QStringLiteral("method"), QStringLiteral("websocket")},
                                {QStringLiteral("session_id"), session}};
    out.push_back({QString::fromLatin1(item.type),
                   QJsonObject{{QStringLiteral("type"), QString::fromLatin1(item.type)},
                               {QStringLiteral("version"), QString::fromLatin1(item.version)},
                               {QStringLiteral("condition"), item.condition},
                               {QStringLiteral("transport"), transport}}});
  }
  return out;
}

}  // namespace

TwitchEventSub::TwitchEventSub(Config config, AccountClock& clock, QObject* parent)
    : QObject(parent), config_(std::move(config)), clock_(clock) {}

// The clock callbacks capture a bare this, so they have to be unscheduled before the object goes.
TwitchEventSub::~TwitchEventSub() { stop(); }

QUrl TwitchEventSub::endpoint(const FeedEndpoints& endpoints) {
  QUrl url = FeedEndpoints::join(endpoints.twitchEventSub, QString::fromUtf8("/ws"));
  url.setQuery(QString::fromUtf8("keepalive_timeout_seconds=30"));
  return url;
}

bool TwitchEventSub::reconnectAllowed(const QUrl& target, const QUrl& configured) {
  if (!target.isValid() || target.host().isEmpty()) return false;
  if (target.host().compare(configured.host(), Qt::CaseInsensitive) != 0) return false;
  if (!target.userInfo().isEmpty()) return false;
  const QString scheme = target.scheme().toLower();
  const bool secure = scheme == QString::fromUtf8("wss");
  const bool loopbackPlain = scheme == QString::fromUtf8("ws") && configured.scheme().toLower() == QString::fromUtf8("ws") &&
                             isLoopback(configured.host());
  if (!secure && !loopbackPlain) return false;
  // A missing port is replaced by its scheme's default before the comparison, so a wss target
  // without a port matches a configured wss endpoint on 443, while one on 8443 is refused.
  const int defaultPort = secure ? 443 : 80;
  return target.port(defaultPort) == configured.port(configured.scheme().toLower() == QString::fromUtf8("wss") ? 443 : 80);
}

// The flag for silence matters only for codes without a text of their own; a code such as 4002
// keeps its text even after a long silence.
QString TwitchEventSub::closedDescription(int code, bool silent) {
  switch (code) {
    case 4000: return localized("Twitch sunucu hatası");
    case 4002: return localized("Twitch yoklamaya yanıt alamadı");
    case 4003: return localized("abonelik açılamadan süre doldu");
    case 4004: return localized("yeniden bağlanma süresi doldu");
    case 4005:
    case 4006: return localized("Twitch tarafında ağ hatası");
    case 4007: return localized("yeniden bağlanma adresi geçersiz");
    default: return silent ? localized("Twitch'ten ses gelmedi") : localized("bağlantı koptu");
  }
}

void TwitchEventSub::start() {
  // Works once per object: a second call does nothing, and neither does a call after stop().
  if (started_ || stopped_) return;
  started_ = true;
  if (onStatus) onStatus(localized("Bağlanıyor…"));
  delay_ = 2;
  loopHead();
}

void TwitchEventSub::stop() {
  if (stopped_) return;
  // Set before anything is torn down, so that handlers and resumed coroutines see it and return.
  stopped_ = true;
  unscheduleAll();
  discard(current_, QWebSocketProtocol::CloseCodeGoingAway);
  discard(old_, QWebSocketProtocol::CloseCodeGoingAway);
}

void TwitchEventSub::unscheduleAll() {
  if (watchdog_) clock_.unschedule(watchdog_);
  if (wait_) clock_.unschedule(wait_);
  watchdog_ = wait_ = 0;
}

// Takes the member by reference and clears it first, so nothing can reach the socket through it
// while it closes. The signals are cut before close(), otherwise a deliberate close would come
// back through onEnded as a failure. Deletion is deferred because this can run inside a handler of
// the same socket, for example when onText leads to fail.
void TwitchEventSub::discard(QWebSocket*& socket, int closeCode) {
  if (!socket) return;
  QWebSocket* s = socket;
  socket = nullptr;
  s->disconnect(this);
  s->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode));
  s->deleteLater();
}

void TwitchEventSub::loopHead() {
  if (stopped_) return;
  if (!validatedAt_ || clock_.now() - *validatedAt_ > kRevalidateAfter) {
    validateThenConnect();
    return;
  }
  openConnection();
}

QCoro::Task<void> TwitchEventSub::validateThenConnect() {
  // The object may be deleted while a reply is awaited. The guard must be tested first after each
  // await, since reading stopped_ already needs a living object.
  QPointer<TwitchEventSub> self(this);
  auto token = co_await config_.token();
  if (!self || stopped_) co_return;
  if (!token) {
    fail(token.failure());
    co_return;
  }
  auto valid = co_await TwitchAPI::validate(config_.endpoints, *token);
  if (!self || stopped_) co_return;
  if (!valid) {
    fail(valid.failure());
    co_return;
  }
  // Stored only on success, so a failed validation is tried again the next time around the loop.
  validatedAt_ = clock_.now();
  openConnection();
}

void TwitchEventSub::openConnection() {
  // target_ is set only by an accepted reconnect message; otherwise the configured endpoint is
  // used.
  const QUrl url = target_ ? *target_ : endpoint(config_.endpoints);
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  current_ = socket;
  connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) { onText(socket, text); });
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
    // Binary frames carry nothing that is read here, but they do show that the peer is alive.
    if (socket == current_) lastSeen_ = clock_.now();
  });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] { onEnded(socket); });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
    // Covers a socket that errors out without a connection. If a disconnected signal follows as
    // well, it has no effect, because handling the first one detaches the socket.
    if (socket->state() == QAbstractSocket::UnconnectedState) onEnded(socket);
  });
  // Counting silence from the opening gives the new socket time to bring its welcome; a value left
  // from an earlier connection could trip the watchdog at its first check.
  lastSeen_ = clock_.now();
  keepaliveInterval_ = 30;
  scheduleWatchdog();
  socket->open(url);
}

// Checks for silence every 5 seconds and arms itself again after each good check. With a limit of
// 45 seconds, a silent peer is noticed roughly 45 to 50 seconds after its last message. A handle
// of 0 means nothing is scheduled.
void TwitchEventSub::scheduleWatchdog() {
  if (watchdog_) clock_.unschedule(watchdog_);
  watchdog_ = clock_.schedule(kWatchdogPeriod, [this] {
    watchdog_ = 0;
    if (stopped_ || !current_) return;
    if (clock_.now() - lastSeen_ > keepaliveLimit_) {
      // Abort as well: a silent peer may never answer the closing handshake.
      QWebSocket* socket = current_;
      socket->close(QWebSocketProtocol::CloseCodeGoingAway);
      // close() may end the connection at once, in which case onEnded has already cleared current_
      // and there is nothing left to abort.
      if (socket == current_) socket->abort();
      return;
    }
    scheduleWatchdog();
  });
}

void TwitchEventSub::onEnded(QWebSocket* socket) {
  // The old connection ending during a move is expected: it is released without a failure, and no
  // wait is scheduled.
  if (socket == old_) {
    old_ = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    return;
  }
  if (socket != current_ || stopped_) return;
  // Silence and close code are read before fail, which discards the socket.
  const bool silent = clock_.now() - lastSeen_ > keepaliveLimit_;
  const int code = static_cast<int>(socket->closeCode());
  fail(makeFailure(closedDescription(code, silent), QString::fromUtf8("closed"),
                   QString::fromUtf8("EventSub connection closed with %1").arg(code)));
}

void TwitchEventSub::onText(QWebSocket* socket, const QString& text) {
  if (socket != current_ || stopped_) return;
  // Any text on the current socket counts as a sign of life, whatever its kind.
  lastSeen_ = clock_.now();
  const EventSubMessage message = EventSubMessage::read(text.toUtf8());
  switch (message.kind) {
    case EventSubMessage::Kind::welcome:
      welcome(socket, message);
      break;
    case EventSubMessage::Kind::notification:
      if (!message.subscriptionType || !message.event) return;
      // Called before the mapping, so it also receives events that parseEvent turns into nothing.
      if (onRaw) onRaw(*message.subscriptionType, *message.event);
      for (const auto& e : twitch::parseEvent(*message.subscriptionType, *message.event)) {
        // onRaw or onEvent may have called stop(), after which no further event is handed out.
        if (stopped_) return;
        if (onEvent) onEvent(e);
      }
      break;
    case EventSubMessage::Kind::reconnect: {
      if (!message.reconnectUrl) return;
      const QUrl url(*message.reconnectUrl, QUrl::StrictMode);
      // A refused address leaves the current connection as it is. The log line keeps only scheme,
      // host and port.
      if (!reconnectAllowed(url, endpoint(config_.endpoints))) {
        logLine(QString::fromUtf8("[twitch] yeniden bağlanma adresi kabul edilmedi: ") +
                url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment));
        return;
      }
      // The order matters: the current socket has to be parked in old_ before openConnection
      // overwrites current_, and target_ has to be set before loopHead, because openConnection
      // reads it. An old_ left from an earlier move is discarded first so that its pointer isn't
      // lost.
      if (watchdog_) clock_.unschedule(watchdog_);
      watchdog_ = 0;
      discard(old_, QWebSocketProtocol::CloseCodeGoingAway);
      old_ = current_;
      current_ = nullptr;
      target_ = url;
      delay_ = 2;
      loopHead();
      break;
    }
    case EventSubMessage::Kind::revocation: {
      const QString status = message.subscriptionStatus.value_or(QString::fromUtf8("?"));
      logLine(QString::fromUtf8("[twitch] abonelik iptal edildi: ") + message.subscriptionType.value_or(QString::fromUtf8("?")) +
              QString::fromUtf8(" (") + status + QString::fromUtf8(")"));
      // Only a withdrawn authorization ends the connection. The 401 makes fail treat it as a
      // sign-in problem; other statuses are just logged.
      if (status == QString::fromUtf8("authorization_revoked"))
        fail(API::Failure{401, localized("Twitch izni kaldırıldı"), std::nullopt}.toFailure());
      break;
    }
    case EventSubMessage::Kind::ignored:
    case EventSubMessage::Kind::other:
      break;
  }
}

void TwitchEventSub::welcome(QWebSocket* socket, const EventSubMessage& message) {
  if (message.keepaliveSeconds) keepaliveInterval_ = *message.keepaliveSeconds;
  // The margin allows for late messages: an interval of 30 gives a limit of 45, one of 10 gives
  // 25. If the welcome names no interval, the 30 set in openConnection applies.
  keepaliveLimit_ = keepaliveInterval_ + 15;
  if (old_) {
    // The end of a move: the server carries the subscriptions over.
    discard(old_, QWebSocketProtocol::CloseCodeNormal);
    // The address served this move only; a later reconnect starts from the configured endpoint
    // again.
    target_.reset();
    return;
  }
  if (!message.sessionID) {
    fail(API::Failure{0, localized("oturum kimliği yok"), std::nullopt}.toFailure());
    return;
  }
  subscribeAll(QPointer<QWebSocket>(socket), *message.sessionID);
}

// Posts the subscriptions for a fresh session. The socket is held as a weak pointer and compared
// with current_ after waiting, so answers for a connection that has been replaced change nothing.
QCoro::Task<void> TwitchEventSub::subscribeAll(QPointer<QWebSocket> socket, QString session) {
  QPointer<TwitchEventSub> self(this);
  auto token = co_await config_.token();
  if (!self || stopped_ || !socket || socket != current_) co_return;
  if (!token) {
    fail(token.failure());
    co_return;
  }
  const auto wanted = subscriptionRequests(config_.userID, config_.room, session);
  // All requests go out at once (tasks start eagerly); their answers are read in list order.
  std::vector<QCoro::Task<Result<QJsonValue>>> requests;
  for (const auto& w : wanted)
    requests.push_back(TwitchAPI::helix(config_.endpoints, QString::fromUtf8("POST"), QString::fromUtf8("/eventsub/subscriptions"),
                                        QList<QPair<QString, QString>>(), *token, config_.clientID, QJsonValue(w.body)));
  std::optional<Failure> chatFailure;
  bool followFailed = false;
  bool noticeFailed = false;
  for (size_t i = 0; i < requests.size(); ++i) {
    auto reply = co_await std::move(requests[i]);
    if (!self) co_return;
    if (reply) continue;
    logLine(QString::fromUtf8("[twitch] abonelik açılamadı (") + wanted[i].type + QString::fromUtf8("): ") +
            description(reply.failure()));
    if (wanted[i].type == QString::fromUtf8("channel.chat.message")) chatFailure = reply.failure();
    if (wanted[i].type == QString::fromUtf8("channel.follow")) followFailed = true;
    if (wanted[i].type == QString::fromUtf8("channel.chat.notification")) noticeFailed = true;
  }
  // A failure from an outdated session must not tear down the connection that took its place.
  if (stopped_ || !socket || socket != current_) co_return;
  // Only the chat message subscription is essential. Losing another one keeps the connection, and
  // the status text mentions a failed follow subscription ahead of a failed notice subscription.
  if (chatFailure) {
    fail(*chatFailure);
    co_return;
  }
  std::optional<QString> note;
  if (followFailed) {
    note = localized("takip uyarıları için Twitch hesabını yeniden bağla");
  } else if (noticeFailed) {
    note = localized("abonelik uyarıları alınamıyor");
  }
  if (onStatus) onStatus(note ? localized("Bağlı · %@", *note) : localized("Bağlı"));
  logLine(QString::fromUtf8("[twitch] sohbet akışı açık") + (note ? QString::fromUtf8(" (") + *note + QString::fromUtf8(")") : QString()));
}

// Single exit for errors: drops both sockets, reports the reason and schedules the next attempt.
// Ordinary failures in a row wait 2, 4, 8, 16, 32 and then 60 seconds. A sign-in failure waits
// 120, and the cap brings the delay for the next ordinary failure to 60.
void TwitchEventSub::fail(const Failure& failure) {
  if (watchdog_) clock_.unschedule(watchdog_);
  watchdog_ = 0;
  if (old_) discard(old_, QWebSocketProtocol::CloseCodeGoingAway);
  discard(current_, QWebSocketProtocol::CloseCodeGoingAway);
  target_.reset();
  if (stopped_) return;
  double wait = delay_;
  if (isSignInFailure(failure)) {
    if (onStatus)
      onStatus(localized("Twitch sohbeti açılamadı: %@. Twitch hesabını yeniden bağla.", description(failure)));
    wait = 120;
  } else if (onStatus) {
    onStatus(localized("Yeniden bağlanıyor · %@", description(failure)));
  }
  // Replaces a wait that is still pending, so that two runs of the loop are never queued side by
  // side.
  if (wait_) clock_.unschedule(wait_);
  wait_ = clock_.schedule(wait, [this, wait] {
    wait_ = 0;
    if (stopped_) return;
    delay_ = std::min(wait * 2, 60.0);
    loopHead();
  });
}

}  // namespace pellavo
