/*
 * Keeps the account session: it talks to the account service, holds the token and the user, and
 * works out which gate stands before the studio. hello() is the centre: it asks the server for the
 * account's state, updates phase_, offline_ and the known versions, and hands a block to
 * applyGate(), which holds it back during a live stream. gate() derives its answer from those
 * fields each time it is asked. Requests run as coroutines that can outlast the object, so they
 * test a QPointer after waiting. Stored login records are written or removed only when transient()
 * is false.
 */
#include "platforms/account/AccountCenter.h"

#include "platforms/account/BrowserOpener.h"
#include "net/api/WebClient.h"
#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QUrlQuery>

namespace pellavo {

namespace {

const QString kTokenItem = QStringLiteral("account.token");
const QUrl kDefaultBase(QStringLiteral("https://api.pellavo.app"));
const QUrl kDefaultWebsite(QStringLiteral("https://pellavo.app"));

// Replaces the transport's message with one for the user and keeps its detail. Status 0 stands for
// no HTTP reply, and hello() recognises being offline by the code "network".
Failure networkFailure(const Failure& transport) {
  return makeFailure(localized("Sunucuya ulaşılamadı. İnternetini kontrol edip yeniden dene."),
                     QStringLiteral("network"), transport.detail, 0);
}

// The message is empty, so callers have to go by the code.
Failure cancelledFailure() { return makeFailure({}, AccountCenter::kCancelled, QStringLiteral("cancelled"), 0); }

// Prefers the message and code the service put in the body; a body that cannot be read as such
// gets a general text with the HTTP status.
Failure replyFailure(const API::Reply& reply) {
  if (auto body = ServiceFailure::fromBody(reply.body))
    return makeFailure(body->message, body->code, QStringLiteral("HTTP %1 %2").arg(reply.status).arg(body->code),
                       reply.status);
  return makeFailure(localized("Bir şey ters gitti. Biraz sonra yeniden dene."), QStringLiteral("error"),
                     QStringLiteral("HTTP %1").arg(reply.status), reply.status);
}

bool isLoopbackHost(const QString& host) {
  const QString h = host.toLower();
  return h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost") || h == QLatin1String("::1");
}

}  // namespace

// Accepts https to any host and plain http to this machine alone, because the token travels with
// the requests. An address without a host is refused.
std::optional<QUrl> checkedServiceBase(const QUrl& base) {
  if (!base.isValid() || base.host().isEmpty()) return std::nullopt;
  const QString scheme = base.scheme().toLower();
  if (scheme == QLatin1String("https")) return base;
  if (scheme == QLatin1String("http") && isLoopbackHost(base.host())) return base;
  return std::nullopt;
}

AccountSettings AccountSettings::fromDefaults(Defaults& d) {
  AccountSettings s;
  // Not owned: the Defaults object must outlive the AccountCenter built from these settings, which
  // dereferences it without a check.
  s.defaults = &d;
  s.base = QUrl(findSetting(d, keys::accountService).value_or(kDefaultBase.toString()));
  s.website = QUrl(findSetting(d, keys::accountWebsite).value_or(kDefaultWebsite.toString()));
  s.appVersion = QCoreApplication::applicationVersion();
  s.snapshotOptions = uiSnapshotOptions();
  return s;
}

AccountCenter::AccountCenter(AccountSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
  clock_ = settings_.clock ? settings_.clock : &AccountClock::real();
  identity_ = MakerIdentity::read(settings_.appVersion, settings_.appBuild, settings_.machineIdPath,
                                  settings_.dmiFolder, settings_.cpuInfoPath);
  identity_.language = settings_.language.isEmpty() ? appLanguage() : settings_.language;
  // base_ has to be settled before the token is read, because transient() compares it with the
  // kept address.
  if (auto base = checkedServiceBase(settings_.base)) {
    base_ = *base;
  } else {
    // The token goes with every request: never over plain http to another machine.
    if (!settings_.base.isEmpty())
      logLine(QStringLiteral("[hesap] hizmet adresi https değil, varsayılan kullanılıyor: ") + settings_.base.host());
    base_ = kDefaultBase;
  }
  website_ = browserMayOpen(settings_.website, LoopbackHttp::allow) ? settings_.website : kDefaultWebsite;

  // A test server's sign-in never reads (nor later replaces) the user's own.
  if (!transient()) token_ = keychainRead(kTokenItem);
  // A stored user opens the app as signed in before the server has answered. A token without a
  // readable user leaves phase_ alone, and gate() asks for sign-in, or shows Unreachable when
  // offline, until hello() brings the user.
  if (token_) {
    if (auto stored = findSetting(defaults(), keys::accountUser)) {
      if (auto user = User::fromJson(*stored)) phase_ = phase::SignedIn{*user};
    }
  }
  // Starts after the token is loaded, so that the first hello() can carry it.
  if (settings_.background) startBackground();
  // Comes last, so the forced state overwrites what was loaded above.
  const QString forced = settings_.snapshotOptions.value(QStringLiteral("gatestate"));
  if (!forced.isEmpty()) applySnapshotState(forced);
}

AccountCenter::~AccountCenter() {
  // The loops hold their own copies of these tokens, so the cancel reaches them after this object
  // is gone.
  for (const Cancel& c : {task_, helloLoop_, releaseWatch_})
    if (c) c->cancel();
}

// True when the service in use is not the one whose login is kept on this machine; stored records
// are then left alone.
bool AccountCenter::transient() const {
  // Brings addresses to one form: lower-case scheme and host, explicit port, no closing slashes. A
  // base with port 443 written out and a slash at the end therefore equals the same https base
  // without them.
  const auto plain = [](const QUrl& url) {
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80)) + path;
  };
  return plain(base_) != plain(settings_.keptBase.value_or(kDefaultBase));
}

Defaults& AccountCenter::defaults() const { return *settings_.defaults; }

std::optional<AccountUser> AccountCenter::signedInUser() const {
  if (const auto* in = std::get_if<phase::SignedIn>(&phase_)) return in->user;
  return std::nullopt;
}

QString AccountCenter::sitePath(const QString& turkishPath) const { return pellavo::sitePath(turkishPath, identity_.language); }

QUrl AccountCenter::websitePage(const QString& path) const {
  QUrl url = website_;
  QString p = url.path();
  // Exactly one slash is put between the parts, so path must come without a leading one: "/tr" and
  // "indir" give "/tr/indir".
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  url.setPath(p + path);
  return url;
}

QUrl AccountCenter::address(const QString& path) const {
  QUrl url = base_;
  // Joins with a single slash whether or not the parts bring their own: a base path of "/api/"
  // with "v1/x" or "/v1/x" gives "/api/v1/x".
  QString p = url.path();
  while (p.endsWith(QLatin1Char('/'))) p.chop(1);
  // Tolerant: a segment the caller percent-encoded (an identifier holding
  // "/" or "?") stays one segment instead of being encoded a second time.
  url.setPath(p + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path), QUrl::TolerantMode);
  return url;
}

AccountGate AccountCenter::gate() const {
  // The order is the rule: a block from the server outranks everything, then comes the missing
  // token, then the missing user, and being offline is weighed last.
  if (block_) return *block_;
  if (!token_) return gate::SignIn{};
  if (!std::holds_alternative<phase::SignedIn>(phase_)) {
    // There is a token but no known user. Offline, asking for a new sign-in would be pointless, so
    // the gate names the connection instead.
    if (offline_) return gate::Unreachable{};
    return gate::SignIn{};
  }
  // Offline, a signed-in user keeps the studio for kOfflineGraceSeconds after the last
  // confirmation that storeUser() wrote down.
  if (!offline_) return gate::Studio{};
  const auto text = findSetting(defaults(), keys::accountVerified);
  if (!text) return gate::Studio{};
  const QDateTime verified = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!verified.isValid()) return gate::Studio{};
  const QDateTime now = clock().wallNow();
  // A confirmation dated ahead of the clock would extend the grace without end.
  if (verified > now) return gate::Unreachable{};
  if (verified.secsTo(now) > kOfflineGraceSeconds) return gate::Unreachable{};
  return gate::Studio{};
}

// The parameters are taken by value because the coroutine goes on after the caller's arguments are
// gone.
QCoro::Task<Result<QJsonValue>> AccountCenter::call(QString method, QString path, std::optional<QJsonObject> body,
                                                    std::optional<QString> token, bool authorize, Cancel cancel) {
  API::Headers headers = identity_.headers();
  std::optional<QByteArray> payload;
  if (body) {
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
  }
  std::optional<QString> bearer = token;
  // A token passed in wins over the stored one. signOut() depends on this, since token_ is already
  // empty when its request is made.
  if (!bearer && authorize) bearer = token_;
  if (bearer) headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearer);

  QPointer<AccountCenter> self(this);
  auto reply = co_await API::exchange(method, address(path), headers, payload, 15'000);
  // Tested before the reply is looked at, so a cancelled call reports the cancellation even when
  // an answer arrived.
  if (!self || (cancel && cancel->cancelled())) co_return cancelledFailure();
  if (!reply) co_return networkFailure(reply.failure());
  if (reply->status < 200 || reply->status > 299) co_return replyFailure(*reply);
  // A success without a body, such as a 204, becomes an empty object instead of a decode failure.
  if (reply->body.trimmed().isEmpty()) co_return QJsonValue(QJsonObject());
  auto value = decodeJson(reply->body, true);
  if (!value) co_return makeFailure(localized("Sunucudan beklenmeyen yanıt geldi."), QStringLiteral("decode"),
                                    value.failure().detail, reply->status);
  co_return *value;
}

// Unlike call(), it returns the raw reply, takes a query, a time limit and a size limit, and
// attaches the stored token whenever there is one.
QCoro::Task<Result<API::Reply>> AccountCenter::send(QString method, QString path, QList<QPair<QString, QString>> query,
                                                    std::optional<QByteArray> body, std::optional<QString> contentType,
                                                    double timeoutSeconds, qint64 bodyLimit) {
  QUrl url = address(path);
  if (!query.isEmpty()) {
    QUrlQuery q;
    q.setQueryItems(query);
    url.setQuery(q);
  }
  API::Headers headers = identity_.headers();
  if (body) headers.insert(QStringLiteral("Content-Type"), contentType.value_or(QStringLiteral("application/json")));
  // Remembered before the wait: a 401 to a request that carried no token says nothing about the
  // login.
  const bool hadToken = token_.has_value();
  if (token_) headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token_);

  QPointer<AccountCenter> self(this);
  // Seconds become whole milliseconds: 2.5 gives 2500.
  auto reply = co_await API::exchange(method, url, headers, body, static_cast<int>(timeoutSeconds * 1000), false, bodyLimit);
  if (!self) co_return cancelledFailure();
  // An oversized reply was cut off on purpose; it is not a network failure.
  if (!reply && reply.failure().code == QLatin1String("too-large")) co_return reply.failure();
  if (!reply) co_return networkFailure(reply.failure());
  if (reply->status >= 200 && reply->status <= 299) co_return *reply;
  const auto body_ = ServiceFailure::fromBody(reply->body);
  const bool revoked = reply->status == 401 || (body_ && body_->code == QLatin1String("account_suspended"));
  // Does not sign out by itself; hello() learns the real account state and sets the gate. It is
  // not awaited, so the caller gets the failure at once, and it goes through call(), so its own
  // 401 cannot start another round here.
  if (revoked && hadToken && token_) (void)hello();
  co_return replyFailure(*reply);
}

std::optional<QNetworkRequest> AccountCenter::webSocketRequest(const QString& path,
                                                               const QList<QPair<QString, QString>>& query) const {
  // A socket request needs a login; without a token there is nothing to send.
  if (!token_) return std::nullopt;
  QUrl url = address(path);
  if (!url.isValid()) return std::nullopt;
  QUrlQuery q;
  q.setQueryItems(query);
  url.setQuery(q);
  // base_ is plain http only on a loopback host, so an unencrypted socket stays on this machine.
  url.setScheme(base_.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
  if (!url.isValid()) return std::nullopt;
  QNetworkRequest request(url);
  request.setTransferTimeout(20'000);
  const auto headers = identity_.headers();
  for (auto it = headers.begin(); it != headers.end(); ++it) request.setRawHeader(headerField(it.key()), headerField(it.value()));
  request.setRawHeader("Authorization", "Bearer " + headerField(*token_));
  return request;
}

void AccountCenter::storeUser(const User& user) {
  if (transient()) return;
  (void)writeSetting(defaults(), keys::accountUser, user.toJson());
  (void)writeSetting(defaults(), keys::accountVerified, clock().wallNow().toString(Qt::ISODateWithMs));
}

// Returns whether the server gave a usable answer, which helloLoop uses to choose between its long
// pause and the retry countdown.
QCoro::Task<bool> AccountCenter::hello() {
  lastHello_ = clock().now();
  QPointer<AccountCenter> self(this);
  // Without a token the request still goes out, because the version limits apply to signed-out
  // users too.
  const bool authorize = token_.has_value();
  const QString get = QStringLiteral("GET"), path = QStringLiteral("/v1/app/hello");
  auto reply = co_await call(get, path, std::nullopt, std::nullopt, authorize);
  if (!self) co_return false;
  // Joins two kinds of failure, a call that went wrong and a reply that is not a valid hello, so
  // one branch handles both.
  Result<HelloReply> hello = reply ? HelloReply::fromJson(*reply) : Result<HelloReply>(reply.failure());
  if (!hello) {
    const Failure& f = hello.failure();
    // Only a missing connection counts as offline. An HTTP error shows that the server was
    // reached, so it clears offline_.
    if (f.code == QLatin1String("network")) {
      set(offline_, true);
      co_return false;
    }
    set(offline_, false);
    // A 404 passes as an answer, so a server without this address is asked at the normal period
    // instead of being retried with a countdown.
    co_return f.status == 404 && f.code != QLatin1String("decode");
  }
  set(offline_, false);
  set(latest_, hello->latest);
  set(minimum_, hello->minimum);
  std::optional<Gate> next;
  const Release running = runningRelease();
  // Running 1.0 with minimum 1.2 and latest 1.4 asks for 1.4. If latest is absent or not newer
  // than the running release, the gate names the minimum.
  if (minimum_ && isNewerVersion(*minimum_, running)) {
    if (latest_ && isNewerVersion(*latest_, running)) next = gate::UpdateRequired{*latest_};
    else next = gate::UpdateRequired{*minimum_};
  }
  // The token is tested again because a sign-out may have happened during the wait. Suspended and
  // deleted replace an update gate chosen above, while signed_out leaves it standing.
  if (token_ && hello->account) {
    const auto& account = *hello->account;
    if (account.state == QLatin1String("suspended")) {
      next = gate::Suspended{account.message.value_or(QString()), account.until};
    } else if (account.state == QLatin1String("deleted")) {
      clearLogin();
      next = gate::Deleted{account.message.value_or(localized("Bu hesap silindi."))};
    } else if (account.state == QLatin1String("signed_out")) {
      clearLogin();
    } else if (hello->user) {
      set(phase_, Phase(phase::SignedIn{*hello->user}));
      storeUser(*hello->user);
    }
  }
  // Called without a gate as well, since that is how an earlier block is lifted.
  applyGate(next);
  co_return true;
}

void AccountCenter::applyGate(std::optional<Gate> next) {
  // Lifting comes first: with no gate shown, a gate waiting for the end of a
  // stream must still be dropped, or a lifted suspension appears afterwards.
  if (!next) {
    set(deferred_, std::optional<Gate>());
    set(block_, std::optional<Gate>());
    return;
  }
  // The same gate is already on screen, so there is nothing to announce again.
  if (next == block_) return;
  if (!isLive()) {
    set(deferred_, std::optional<Gate>());
    set(block_, next);
    return;
  }
  // The same gate is already waiting for the stream to end; going on would start a second waiter
  // for it.
  if (deferred_ == next) return;
  logLine(QStringLiteral("[hesap] engel yayın bitince gösterilecek: ") + describeGate(*next));
  set(deferred_, next);
  (void)waitForLiveEnd(*next);
}

// Looks at isLive() every kLiveGateRecheck. No cancel token is needed: the waiter ends when the
// object goes away or the stream stops.
QCoro::Task<> AccountCenter::waitForLiveEnd(Gate g) {
  QPointer<AccountCenter> self(this);
  while (self && self->isLive()) {
    // Named: GCC 12 ends a braced temporary awaitable too early.
    AccountSleep pause{self->clock(), kLiveGateRecheck, nullptr};
    co_await pause;
  }
  // While waiting, the gate may have been lifted or replaced. deferred_ then differs from g, and
  // showing g would bring back an outdated block; a replacement has its own waiter.
  if (!self || self->deferred_ != g) co_return;
  self->set(self->deferred_, std::optional<Gate>());
  self->set(self->block_, std::optional<Gate>(g));
}

void AccountCenter::clearLogin() {
  set(token_, std::optional<QString>());
  // The state in memory is cleared for test servers too; the return below protects just the stored
  // records.
  pending_.reset();
  set(phase_, Phase(phase::SignedOut{}));
  // Signing out of a test server leaves the real account's records alone.
  if (transient()) return;
  keychainWrite(std::nullopt, kTokenItem);
  removeSetting(defaults(), keys::accountUser);
  removeSetting(defaults(), keys::accountVerified);
}

void AccountCenter::signOut() {
  if (task_) task_->cancel();
  // Copied first, because clearLogin() empties token_ and the server still has to be told which
  // login ends.
  const std::optional<QString> remembered = token_;
  clearLogin();
  // Not awaited: the user is signed out here even when the server cannot be reached.
  if (remembered)
    (void)call(QStringLiteral("POST"), QStringLiteral("/v1/device/signout"), QJsonObject(), remembered);
}

void AccountCenter::dismissGate() {
  // Copied before clearing, as the kind of gate decides what follows. Leaving a suspension signs
  // out; for a deleted account hello() has already cleared the login, and an update gate keeps it.
  const std::optional<Gate> removed = block_;
  set(block_, std::optional<Gate>());
  if (removed && std::holds_alternative<gate::Suspended>(*removed)) signOut();
}

// Puts the object into a fixed state in memory, without writing to the keychain or settings; an
// unknown value changes nothing. The unreachable state sets a token as well, because without one
// gate() answers SignIn before it looks at offline_.
void AccountCenter::applySnapshotState(const QString& value) {
  // The end of the suspension is set 259,200 seconds, three days, ahead of the clock.
  if (value == QLatin1String("suspended")) {
    set(block_, std::optional<Gate>(gate::Suspended{
                    localized("Telif hakkı şikâyeti incelenirken mağaza ve stüdyo erişimin durduruldu."),
                    clock().wallNow().addSecs(259'200)}));
  } else if (value == QLatin1String("deleted")) {
    set(block_, std::optional<Gate>(gate::Deleted{localized("Bu hesap Pellavo tarafından silindi. Kurallara aykırı içerik.")}));
  } else if (value == QLatin1String("unreachable")) {
    set(token_, std::optional<QString>(QStringLiteral("snapshot-placeholder")));
    set(offline_, true);
    set(retryIn_, std::optional<int>(12));
  } else if (value == QLatin1String("update")) {
    // Sample values for the update screen; no version is compared here, so the gate appears
    // whatever release is running.
    Release r;
    r.version = QStringLiteral("0.3.0");
    r.build = QStringLiteral("214");
    r.notes = localized("Mağaza, inceleme penceresi ve hesapla açılış.\nDikey yayın için yeni yerleşim.");
    r.bytes = 48'200'000;
    r.minimumSystem = QStringLiteral("15.0");
    set(block_, std::optional<Gate>(gate::UpdateRequired{r}));
  } else if (value == QLatin1String("waiting")) {
    set(phase_, Phase(phase::Waiting{website_}));
  }
}

}  // namespace pellavo
