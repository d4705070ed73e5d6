/*
 * Keeps a long stream request open to X or to a relay and turns what it reads into events and
 * status texts. start() launches run(), which sets up the subscriptions, arms their renewal and
 * then stays in directLoop() or relayLoop(); both call openStream(), wait and connect again until
 * cancel_ is cancelled. Bytes pass from reader() through the framer to handleObject(), which gives
 * parsed events to onEvent. A co_await can outlast the object, so the coroutines that use members
 * afterwards hold a QPointer and test it first.
 */
#include "platforms/feeds/XActivity.h"

#include "net/api/Api.h"
#include "net/api/ApiStream.h"
#include "net/api/JsonPath.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <coroutine>

namespace pellavo {

namespace {

// 43,200 s is 12 hours, a third of the 36-hour lifetime that ensureSubscriptions() asks for, so
// renewal comes round well before the expiry.
constexpr double kRenewSeconds = 43'200;
constexpr int kStreamTimeoutMs = 600'000;
constexpr qsizetype kErrorBodyLimit = 4000;

QString description(const Failure& failure) {
  if (auto api = API::Failure::from(failure)) return api->errorDescription();
  return failure.message;
}

// The status decides how the loops go on: rejected moves directLoop() to its next token, noCredit
// brings a long wait there, and dropped means a plain reconnect. The reason carries the status in
// brackets, so a 403 with the detail "Forbidden" reads "Forbidden (403)", and an empty body with
// 503 reads "HTTP 503 (503)".
XActivity::StreamResult fromStatus(int status, const QByteArray& body) {
  const QString reason = xstream::errorDetail(body).value_or(QStringLiteral("HTTP %1").arg(status)) +
                         QStringLiteral(" (%1)").arg(status);
  if (status == 401 || status == 403) return {XActivity::Outcome::rejected, reason};
  if (status == 402) return {XActivity::Outcome::noCredit, reason};
  return {XActivity::Outcome::dropped, reason};
}

API::Headers bearer(const QString& token) {
  API::Headers h;
  h.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  return h;
}

// Builds HTTP Basic credentials from the UTF-8 bytes of "id:secret" in Base64; id "a" and secret
// "b" give "a:b" and so "YTpi".
API::Headers basicForm(const QString& id, const QString& secret) {
  API::Headers h;
  h.insert(QStringLiteral("Authorization"),
           QStringLiteral("Basic ") + QString::fromLatin1((id + QLatin1Char(':') + secret).toUtf8().toBase64()));
  h.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"));
  return h;
}

// The Z in the time format is literal text, so the conversion to UTC has to come first: 12:00 at
// +03:00 must go out as 09:00:00Z.
QJsonObject subscriptionBody(const QString& type, const QString& userID, const QDateTime& expires) {
  return QJsonObject{{QStringLiteral("event_type"), type},
                     {QStringLiteral("filter"), QJsonObject{{QStringLiteral("user_id"), userID}}},
                     {QStringLiteral("tag"), QStringLiteral("pellavo")},
                     {QStringLiteral("expires_at"), expires.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))}};
}

std::optional<QString> accessToken(const API::Reply& reply) {
  if (reply.status != 200) return std::nullopt;
  const QJsonValue token = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("access_token"));
  if (!token.isString()) return std::nullopt;
  return token.toString();
}

}  // namespace

XActivity::XActivity(Config config, Defaults& defaults, AccountClock& clock, QObject* parent)
    : QObject(parent), config_(std::move(config)), defaults_(defaults), clock_(clock) {
  // A bearer that is blank after trimming becomes none, so directLoop() does not spend an attempt
  // on an empty token.
  if (config_.appBearer) {
    config_.appBearer = config_.appBearer->trimmed();
    if (config_.appBearer->isEmpty()) config_.appBearer.reset();
  }
  // Events created before this moment count as old in parseEvent(). The five seconds leave room
  // for events made just before the start or for clocks that differ slightly.
  since_ = clock_.wallNow().addSecs(-5);
}

XActivity::~XActivity() { stop(); }

// The key joins client id and user id, so the stored subscriptions of two apps or two accounts do
// not mix.
MadeKey<QJsonObject> XActivity::subscriptionsKey() const {
  return keys::liveXSubscriptions.at(config_.clientID + QLatin1Char('.') + config_.userID);
}

// Silent once cancelled, so a coroutine that is still winding down cannot overwrite the owner's
// status after stop().
void XActivity::status(const QString& text) {
  if (onStatus && !cancel_->cancelled()) onStatus(text);
}

// Works once per object: started_ stays set and cancel_ stays cancelled after stop(), so a new
// connection needs a new XActivity. The task from run() is not awaited; it goes on by itself and
// ends through its own checks.
void XActivity::start() {
  if (started_) return;
  started_ = true;
  run();
}

// Cancels first, so anything that wakes up while the timer and the stream are taken down already
// sees the cancelled state. The stream handle is moved out before its stop() runs, which leaves
// the member empty by then. The destructor calls this again after an explicit stop and finds
// renew_ at 0 and no stream.
void XActivity::stop() {
  cancel_->cancel();
  if (renew_) clock_.unschedule(renew_);
  renew_ = 0;
  if (auto stop = std::move(streamStop_)) stop->stop();
}

QCoro::Task<void> XActivity::wait(double seconds) {
  // A named awaiter: g++ 12 destroys owning temporaries of a co_await twice.
  AccountSleep sleep{clock_, seconds, cancel_};
  co_await sleep;
}

void XActivity::renewLater() {
  QPointer<XActivity> self(this);
  renew_ = clock_.schedule(kRenewSeconds, [self] {
    if (!self || self->cancel_->cancelled()) return;
    // The next round is armed before the requests start, so a failed renewal does not break the
    // chain.
    self->renewLater();
    self->ensureSubscriptions();
  });
}

QCoro::Task<void> XActivity::run() {
  QPointer<XActivity> self(this);
  status(localized("Bağlanıyor…"));
  const std::optional<QString> note = co_await ensureSubscriptions();
  // self is tested before cancel_, because cancel_ is a member and must not be read once the
  // object is gone. The same order holds after the other awaits.
  if (!self || cancel_->cancelled()) co_return;
  renewLater();
  if (config_.relay) {
    co_await relayLoop(*config_.relay, note);
  } else {
    co_await directLoop(note);
  }
}

// Collects up to three tokens in order of preference: the user's own app bearer, one minted from
// the client id and secret, then the user's token. Each round tries them until one is not
// rejected. The label names the token in the log and identifies it in later rounds, since the
// user's token text may change.
QCoro::Task<void> XActivity::directLoop(std::optional<QString> note) {
  QPointer<XActivity> self(this);
  std::vector<Candidate> candidates;
  if (config_.appBearer) candidates.push_back({*config_.appBearer, QString::fromUtf8("bearer")});
  if (auto minted = co_await appOnlyBearer()) candidates.push_back({*minted, QString::fromUtf8("app")});
  if (!self) co_return;
  auto user = co_await config_.userToken();
  if (!self) co_return;
  if (user) candidates.push_back({*user, QString::fromUtf8("user")});
  std::optional<QString> preferred;
  double delay = 2;
  const QUrl streamURL = FeedEndpoints::join(config_.endpoints.xAPI, QString::fromUtf8("/2/activity/stream"));
  while (!cancel_->cancelled()) {
    double waitSeconds = delay;
    if (candidates.empty()) {
      status(localized("X hesabı bağlı değil"));
      waitSeconds = 120;
    } else {
      int failures = 0;
      size_t index = 0;
      // After a token has got past rejection, the next rounds begin at its entry and not at the
      // top of the list.
      if (preferred) {
        while (index < candidates.size() && candidates[index].label != *preferred) ++index;
      }
      QString lastReason;
      bool reached = false;
      while (index < candidates.size()) {
        const Candidate candidate = candidates[index];
        const StreamResult result = co_await openStream(candidate.token, note, streamURL);
        if (!self || cancel_->cancelled()) co_return;
        // Only a rejection speaks against the token itself, so only this outcome goes on to
        // another candidate; any other one ends the round.
        if (result.outcome == Outcome::rejected) {
          logLine(QString::fromUtf8("[x] akış ") + candidate.label + QString::fromUtf8(" belirteciyle açılamadı: ") + result.reason);
          ++failures;
          lastReason = result.reason;
          ++index;
          while (index < candidates.size() && preferred && candidates[index].label != *preferred) ++index;
          continue;
        }
        reached = true;
        logLine(QString::fromUtf8("[x] akış (") + candidate.label + QString::fromUtf8("): ") + result.reason);
        preferred = candidate.label;
        if (result.outcome == Outcome::noCredit) {
          status(localized("X API kredisi yok: %@ › Billing'den kredi ekle; eklenince sohbet kendiliğinden bağlanır",
                           config_.consoleHost));
          // Missing credit does not clear within seconds, so the wait is two minutes instead of
          // the current delay.
          waitSeconds = 120;
        } else {
          status(localized("Yeniden bağlanıyor · %@", result.reason));
        }
        break;
      }
      if (!reached && failures >= static_cast<int>(candidates.size())) {
        status(localized("X sohbeti açılamadı: %@. Canlı Yayın › X'e uygulamanın Bearer Token'ını ekle.", lastReason));
        waitSeconds = 120;
      }
    }
    co_await wait(waitSeconds);
    if (!self) co_return;
    auto renewed = co_await config_.userToken();
    if (!self) co_return;
    // Only the "user" entry gets a fresh token after the wait; the bearer and the minted token
    // stay as they were collected.
    if (renewed)
      for (auto& c : candidates)
        if (c.label == QString::fromUtf8("user")) c.token = *renewed;
    if (cancel_->cancelled()) co_return;
    // The next delay doubles the wait just made, up to a minute: 2, 4, 8, 16, 32, 60. After a
    // 120-second wait it is 60.
    delay = std::min(waitSeconds * 2, 60.0);
  }
}

// Uses the user's token alone and asks for it before every connection, so a renewed token is
// picked up without a candidate list.
QCoro::Task<void> XActivity::relayLoop(QUrl relay, std::optional<QString> note) {
  QPointer<XActivity> self(this);
  double delay = 2;
  while (!cancel_->cancelled()) {
    auto token = co_await config_.userToken();
    if (!self || cancel_->cancelled()) co_return;
    if (!token) {
      status(localized("X oturumu doldu; Canlı Yayın › X'ten yeniden bağlan"));
      co_await wait(60);
      if (!self) co_return;
      // With no token nothing was attempted, so the reconnect delay is left as it is.
      continue;
    }
    const StreamResult result = co_await openStream(*token, note, relay);
    if (!self || cancel_->cancelled()) co_return;
    double waitSeconds = delay;
    if (result.outcome == Outcome::rejected) {
      status(localized("X sohbeti açılamadı: %@", result.reason));
      waitSeconds = 60;
    } else {
      status(localized("Yeniden bağlanıyor · %@", result.reason));
    }
    co_await wait(waitSeconds);
    if (!self) co_return;
    delay = std::min(waitSeconds * 2, 60.0);
  }
}

// What one connection has read so far.
struct XActivity::StreamRead {
  xstream::ObjectFramer framer;
  QByteArray errorBody;
  bool open = false;
};

// Makes the callback that receives the body of one connection. It answers false when no more bytes
// are wanted: after a cancel, or when an error body has passed its limit. The read state is shared
// with openStream(), which needs the error text after the transfer has ended.
std::function<bool(int, QByteArrayView)> XActivity::reader(std::shared_ptr<StreamRead> read, std::optional<QString> note) {
  QPointer<XActivity> self(this);
  return [this, self, read, note](int code, QByteArrayView bytes) {
    if (!self || cancel_->cancelled()) return false;
    if (code != 200) {
      // An error reply: a short reason is all that is wanted of it.
      read->errorBody.append(bytes.data(), bytes.size());
      return read->errorBody.size() <= kErrorBodyLimit;
    }
    // The connected status is given with the first bytes of a 200 reply and only once per
    // connection.
    if (!read->open) {
      read->open = true;
      status(note ? localized("Bağlı · %@", *note) : localized("Bağlı"));
      logLine(QStringLiteral("[x] sohbet akışı açık"));
    }
    for (char c : bytes) {
      // Tested for every byte, because handleObject() runs the owner's callbacks, and one of them
      // may stop or delete this object in the middle of a chunk.
      if (!self || cancel_->cancelled()) return false;
      if (auto object = read->framer.feed(c)) handleObject(*object, note);
    }
    return true;
  };
}

// Runs one connection to its end and reports why it ended. The stop handle is put in streamStop_
// before the request starts, so stop() can reach the transfer while this coroutine is suspended.
QCoro::Task<XActivity::StreamResult> XActivity::openStream(QString token, std::optional<QString> note, QUrl url) {
  QPointer<XActivity> self(this);
  auto read = std::make_shared<StreamRead>();
  auto stop = std::make_shared<API::StreamStop>();
  streamStop_ = stop;
  std::function<bool(int, QByteArrayView)> onBytes = reader(read, note);
  const API::Headers headers = bearer(token);
  auto ended = co_await API::stream(QString::fromUtf8("GET"), url, headers, onBytes, kStreamTimeoutMs, stop);
  if (!self) co_return StreamResult{Outcome::stopped, QString()};
  // Clears the member only if it still holds this connection's handle.
  if (streamStop_ == stop) streamStop_.reset();
  if (cancel_->cancelled()) co_return StreamResult{Outcome::stopped, QString()};
  if (!ended) co_return StreamResult{Outcome::dropped, ended.failure().message};
  // The stream is meant to stay open, so even a normal end after a 200 counts as dropped and leads
  // to a reconnect.
  if (*ended == 200) co_return StreamResult{Outcome::dropped, localized("bağlantı kapandı")};
  co_return fromStatus(*ended, read->errorBody.left(kErrorBodyLimit));
}

void XActivity::handleObject(const QByteArray& bytes, const std::optional<QString>& note) {
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  if (!document.isObject()) return;
  const QJsonObject object = document.object();
  // A relay_status object is the relay's own message and never becomes an event. An empty string
  // means connected, "credits" means the relay has no X credit, and any other text shows as
  // connecting.
  const QJsonValue relayStatus = object.value(QStringLiteral("relay_status"));
  if (relayStatus.isString()) {
    const QString value = relayStatus.toString();
    if (value.isEmpty()) {
      status(note ? localized("Bağlı · %@", *note) : localized("Bağlı"));
    } else if (value == QStringLiteral("credits")) {
      status(localized("X sohbeti şu an alınamıyor (Pellavo'nun X API kredisi); kendiliğinden geri gelir"));
    } else {
      status(localized("X sohbetine bağlanılıyor…"));
    }
    return;
  }
  if (auto type = jsonValue(QJsonValue(object), QStringLiteral("data.event_type")); type && type->isString()) {
    logLine(QStringLiteral("[x] olay: ") + type->toString());
  } else if (object.contains(QStringLiteral("errors")) || object.contains(QStringLiteral("title"))) {
    logLine(QStringLiteral("[x] akış uyarısı: ") + xstream::errorDetail(bytes).value_or(QStringLiteral("?")));
  }
  // broadcast_ is read anew for every object, so setBroadcast() takes effect in the middle of a
  // connection.
  if (auto event = xstream::parseEvent(object, config_.userID, broadcast_, since_); event && onEvent) onEvent(*event);
}

// Asks for both chat subscriptions and returns the first failure as a note, which the loops show
// beside the connected status. None comes back when nothing failed, and also when there is no user
// token. A failure with one type does not keep the other from being tried.
QCoro::Task<std::optional<QString>> XActivity::ensureSubscriptions() {
  QPointer<XActivity> self(this);
  auto token = co_await config_.userToken();
  if (!self || !token) co_return std::nullopt;
  co_await removeFollowSubscription(*token);
  if (!self) co_return std::nullopt;
  const QDateTime expires = clock_.wallNow().addSecs(129'600);
  std::optional<QString> note;
  for (const char* type : {"broadcast.chat", "broadcast.chat.remove"}) {
    const QString eventType = QString::fromLatin1(type);
    auto reply = co_await API::request(QString::fromUtf8("POST"),
                                       FeedEndpoints::join(config_.endpoints.xAPI, QString::fromUtf8("/2/activity/subscriptions")),
                                       *token, QJsonValue(subscriptionBody(eventType, config_.userID, expires)));
    if (!self) co_return std::nullopt;
    if (reply) {
      logLine(QString::fromUtf8("[x] abonelik hazır: ") + eventType);
      continue;
    }
    const QString text = description(reply.failure());
    // A subscription that already exists is what was wanted, so it counts as success and leaves no
    // note.
    if (text.toLower().contains(QString::fromUtf8("duplicat")) || text.contains(QString::fromUtf8("(409)"))) continue;
    logLine(QString::fromUtf8("[x] abonelik oluşturulamadı (") + eventType + QString::fromUtf8("): ") + text);
    if (!note) note = localized("abonelik: %@", text);
  }
  co_return note;
}

// Removes a stored follow subscription from X and then from the settings. The entry goes only when
// X confirms or answers 404, meaning it is already gone; after any other failure it stays, and the
// next renewal tries again.
QCoro::Task<void> XActivity::removeFollowSubscription(QString token) {
  QPointer<XActivity> self(this);
  auto stored = findSetting(defaults_, subscriptionsKey());
  if (!stored) co_return;
  const QJsonValue entry = stored->value(QString::fromUtf8("follow.follow"));
  if (!entry.isString()) co_return;
  const MadeKey<QJsonObject> key = subscriptionsKey();
  // "?" is not sent as an id; such an entry is dropped from the settings without a request.
  if (entry.toString() == QString::fromUtf8("?")) {
    stored->remove(QString::fromUtf8("follow.follow"));
    (void)writeSetting(defaults_, key, *stored);
    co_return;
  }
  // The id becomes part of the path, so characters such as a slash must be percent-encoded.
  const QUrl url = FeedEndpoints::join(config_.endpoints.xAPI, QString::fromUtf8("/2/activity/subscriptions/") +
                                                                   QString::fromUtf8(QUrl::toPercentEncoding(entry.toString())));
  auto reply = co_await API::request(QString::fromUtf8("DELETE"), url, token);
  if (!self) co_return;
  const auto api = reply ? std::nullopt : API::Failure::from(reply.failure());
  if (reply || (api && api->status == 404)) {
    if (reply) logLine(QString::fromUtf8("[x] takip aboneliği kaldırıldı"));
    stored->remove(QString::fromUtf8("follow.follow"));
    (void)writeSetting(defaults_, key, *stored);
  } else {
    logLine(QString::fromUtf8("[x] takip aboneliği kaldırılamadı: ") + description(reply.failure()));
  }
}

// Trades the client id and secret for an app-only token. Every failure gives none, and
// directLoop() then goes on with the tokens it has.
QCoro::Task<std::optional<QString>> XActivity::appOnlyBearer() {
  if (config_.clientID.isEmpty() || config_.clientSecret.isEmpty()) co_return std::nullopt;
  auto reply = co_await API::exchange(QString::fromUtf8("POST"),
                                      FeedEndpoints::join(config_.endpoints.xAPI, QString::fromUtf8("/oauth2/token")),
                                      basicForm(config_.clientID, config_.clientSecret),
                                      QByteArray("grant_type=client_credentials"), 60'000);
  if (!reply) co_return std::nullopt;
  co_return accessToken(*reply);
}

}  // namespace pellavo
