// The browser sign-in: a PKCE request at the service, the page in the
// browser, a status poll for refusal and expiry, and the callback that
// exchanges the one-time code for the session.

#include "platforms/account/AccountCenter.h"

#include "platforms/account/BrowserOpener.h"
#include "net/api/WebHelpers.h"
#include "platform/keychain/Keychain.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QUrlQuery>

#include <sys/random.h>

namespace pellavo {

namespace {

// PKCE wants the URL-safe alphabet without "=" padding. 32 bytes, the size of both the verifier's
// source and the hash, come out as 43 characters.
QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The secret half of PKCE: 32 random bytes as 43 characters, within the 43 to 128 that the
// standard allows. It stays in pending_ until finishSignIn sends it; the start request carries
// only its hash.
QString signInVerifier() {
  QByteArray random(32, '\0');
  qsizetype filled = 0;
  // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped. A
  // signal (EINTR) just repeats the call. Any other error ends the process, because bytes left at
  // zero would make the verifier predictable.
  while (filled < random.size()) {
    const ssize_t n = getrandom(random.data() + filled, static_cast<size_t>(random.size() - filled), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      qFatal("no secure random bytes");
    }
    filled += n;
  }
  return base64Url(random);
}

// The service gets this hash first and the verifier only with the one-time code, so it can tie
// both requests to one client. The body in runSignIn names the method S256, which has to match the
// hash used here.
QString signInChallengeFor(const QString& verifier) {
  return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

const QString kUnreachableText() { return localized("Sunucuya ulaşılamadı. İnternetini kontrol edip yeniden dene."); }

// A failure the service (or the client for it) worded for the user.
bool isServiceError(const Failure& f) {
  // With the code "decode" or kCancelled, the callers show their general text instead of the
  // failure's message.
  return f.code != QLatin1String("decode") && f.code != AccountCenter::kCancelled;
}

std::optional<QString> firstQueryValue(const QUrlQuery& query, const QString& name) {
  // The first item with this name decides: "code=&code=x" gives none, because the empty first
  // value counts as missing and the search stops there.
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    if (key == name) return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  return std::nullopt;
}

}  // namespace

// Does nothing when signed in or while a start or a token exchange is running. A sign-in that
// still waits for the browser is cancelled and replaced. The coroutine goes on after this returns,
// and phase_ and the problem text report how it went.
void AccountCenter::startSignIn(bool signUp, bool openBrowser) {
  if (std::holds_alternative<phase::SignedIn>(phase_) || std::holds_alternative<phase::Starting>(phase_) ||
      std::holds_alternative<phase::Finishing>(phase_))
    return;
  if (std::holds_alternative<phase::Waiting>(phase_)) cancelSignIn();
  setProblem(std::nullopt);
  set(phase_, Phase(phase::Starting{}));
  if (task_) task_->cancel();
  task_ = CancelToken::make();
  (void)runSignIn(signUp, openBrowser, task_);
}

// Dropping pending_ also drops the verifier, so a callback that still arrives for this request
// finds no match in handleAuthURL. An account that is signed in keeps its phase.
void AccountCenter::cancelSignIn() {
  if (task_) task_->cancel();
  pending_.reset();
  if (!std::holds_alternative<phase::SignedIn>(phase_)) set(phase_, Phase(phase::SignedOut{}));
}

void AccountCenter::reopenSignInPage() {
  // Only a waiting sign-in has a page. The same request is shown again; no new one is made.
  if (const auto* waiting = std::get_if<phase::Waiting>(&phase_)) openInBrowser(waiting->url);
}

// Starts the request, publishes its page through phase::Waiting, then polls until refusal, expiry
// or cancellation. Success is not detected here: handleAuthURL receives the code, cancels this
// task's token and starts finishSignIn. The object may be destroyed during a co_await, so self is
// checked after each one before a member is used.
QCoro::Task<> AccountCenter::runSignIn(bool signUp, bool openBrowser, Cancel cancel) {
  QPointer<AccountCenter> self(this);
  const QString verifier = signInVerifier();
  QString name = settings_.computerName.isEmpty() ? QSysInfo::machineHostName() : settings_.computerName;
  if (name.isEmpty()) name = QStringLiteral("Linux");
  const QJsonObject body{
      {QStringLiteral("challenge"), signInChallengeFor(verifier)},
      {QStringLiteral("method"), QStringLiteral("S256")},
      {QStringLiteral("intent"), signUp ? QStringLiteral("signup") : QStringLiteral("signin")},
      {QStringLiteral("name"), name},
      {QStringLiteral("model"), identity_.hardwareModel},
      {QStringLiteral("appVersion"), identity_.appVersion},
      {QStringLiteral("build"), identity_.appBuild},
      {QStringLiteral("osVersion"), identity_.osVersion},
  };
  // Finishing is left alone because handleAuthURL cancels this task when the callback arrives;
  // setting SignedOut then would hide the exchange in progress.
  auto cancelledExit = [self] {
    if (!self) return;
    if (!std::holds_alternative<phase::SignedIn>(self->phase_) && !std::holds_alternative<phase::Finishing>(self->phase_))
      self->set(self->phase_, Phase(phase::SignedOut{}));
  };

  const QString post = QStringLiteral("POST");
  auto reply = co_await call(post, QStringLiteral("/v1/app/signin/start"), body, std::nullopt, false, cancel);
  if (!self) co_return;
  if (cancel->cancelled()) co_return cancelledExit();
  // The reply's page goes to the browser, so it must be a secure address.
  std::optional<QString> request;
  std::optional<QUrl> page;
  double expiresIn = 0, interval = 2;
  if (reply && reply->isObject()) {
    const QJsonObject o = reply->toObject();
    if (o.value(QLatin1String("request")).isString()) request = o.value(QLatin1String("request")).toString();
    if (o.value(QLatin1String("url")).isString()) {
      const QUrl url(o.value(QLatin1String("url")).toString());
      if (browserMayOpen(url)) page = url;
    }
    // Without a lifetime there is no deadline for polling, so clearing request makes the reply
    // count as unusable below. A missing interval just keeps the default of 2 seconds.
    if (o.value(QLatin1String("expiresIn")).isDouble()) expiresIn = o.value(QLatin1String("expiresIn")).toDouble();
    else request.reset();
    if (o.value(QLatin1String("interval")).isDouble()) interval = o.value(QLatin1String("interval")).toDouble();
  }
  if (!reply || !request || !page) {
    // The failure's own words are used only when the call itself failed. A reply that arrived but
    // lacks a field, or names a page that may not open, gives the general text.
    const bool worded = !reply && isServiceError(reply.failure());
    setProblem(worded ? reply.failure().message : kUnreachableText());
    set(phase_, Phase(phase::SignedOut{}));
    logLine(QStringLiteral("[hesap] giriş başlatılamadı: ") +
            (reply ? (page ? QStringLiteral("unreadable reply") : QStringLiteral("sign-in page is not https"))
                   : reply.failure().detail));
    co_return;
  }

  // Stored before the browser opens, because handleAuthURL matches the callback against it.
  pending_ = Pending{*request, verifier};
  set(phase_, Phase(phase::Waiting{*page}));
  logLine("[hesap] tarayıcıda giriş bekleniyor");
  if (openBrowser) openInBrowser(*page);

  const double deadline = clock().now() + expiresIn;
  // Shorter intervals are raised to 2 seconds: 0.5 becomes 2, while 5 stays 5.
  interval = std::max(2.0, interval);
  while (self && clock().now() < deadline && !cancel->cancelled()) {
    AccountSleep pause{clock(), interval, cancel};
    co_await pause;
    if (!self) co_return;
    if (cancel->cancelled()) co_return cancelledExit();
    if (!std::holds_alternative<phase::Waiting>(phase_)) continue;
    QJsonObject pollBody;
    pollBody.insert(QStringLiteral("request"), *request);
    const QString statusPath = QStringLiteral("/v1/app/signin/status");
    auto status = co_await call(post, statusPath, pollBody, std::nullopt, false, cancel);
    if (!self) co_return;
    if (cancel->cancelled()) co_return cancelledExit();
    // A failed or unreadable poll costs one interval and no more, so a short network loss does not
    // end the sign-in; the deadline still bounds the wait. Of the status texts, only "denied" and
    // "expired" stop the loop.
    if (!status || !status->isObject()) continue;
    const QJsonValue value = status->toObject().value(QLatin1String("status"));
    if (!value.isString()) continue;
    std::optional<QString> problem;
    if (value.toString() == QLatin1String("denied")) problem = localized("Giriş tarayıcıda iptal edildi.");
    else if (value.toString() == QLatin1String("expired")) problem = localized("Giriş isteğinin süresi doldu. Yeniden dene.");
    if (!problem) continue;
    setProblem(problem);
    pending_.reset();
    set(phase_, Phase(phase::SignedOut{}));
    co_return;
  }
  if (!self) co_return;
  if (cancel->cancelled()) co_return cancelledExit();
  // The deadline has passed. Only a phase that is still Waiting counts as expired; one that has
  // moved on is left as it is.
  if (std::holds_alternative<phase::Waiting>(phase_)) {
    setProblem(localized("Giriş isteğinin süresi doldu. Yeniden dene."));
    pending_.reset();
    set(phase_, Phase(phase::SignedOut{}));
  }
}

// Takes the address that brings the one-time code back to the app. Another host, a missing query,
// or an absent or empty request or code makes it return without a message.
void AccountCenter::handleAuthURL(const QUrl& url) {
  if (url.host() != QLatin1String("auth")) return;
  if (!url.isValid() || !url.hasQuery()) return;
  const QUrlQuery query(url);
  const auto request = firstQueryValue(query, QStringLiteral("request"));
  const auto code = firstQueryValue(query, QStringLiteral("code"));
  if (!request || !code) return;
  if (settings_.activateApp) settings_.activateApp();
  // A code is exchanged only for the request that is pending here. pending_ is emptied before the
  // exchange, so the same address opened twice starts one exchange and the second falls through to
  // the log line below. The verifier is copied out first because reset() destroys it.
  if (pending_ && pending_->request == *request) {
    const QString verifier = pending_->verifier;
    pending_.reset();
    if (task_) task_->cancel();
    set(phase_, Phase(phase::Finishing{}));
    // The exchange needs a fresh token: with the one just cancelled, finishSignIn would end signed
    // out even after a good reply.
    task_ = CancelToken::make();
    (void)finishSignIn(*request, *code, verifier, task_);
    return;
  }
  logLine("[hesap] beklenmeyen giriş adresi (bekleyen istek yok ya da başka)");
  if (!std::holds_alternative<phase::SignedIn>(phase_))
    setProblem(localized("Bu giriş başka bir pencereden başlatılmış. Burada yeniden \"Giriş Yap\" de."));
}

// The strings are taken by value because the coroutine can still be running after handleAuthURL
// has returned and its locals are gone.
QCoro::Task<> AccountCenter::finishSignIn(QString request, QString code, QString verifier, Cancel cancel) {
  QPointer<AccountCenter> self(this);
  QJsonObject body;
  body.insert(QStringLiteral("request"), request);
  body.insert(QStringLiteral("code"), code);
  body.insert(QStringLiteral("verifier"), verifier);
  const QString post = QStringLiteral("POST"), path = QStringLiteral("/v1/app/signin/token");
  auto reply = co_await call(post, path, body, std::nullopt, false, cancel);
  if (!self) co_return;
  std::optional<QString> token;
  std::optional<User> user;
  if (reply && reply->isObject()) {
    const QJsonObject o = reply->toObject();
    if (o.value(QLatin1String("token")).isString()) token = o.value(QLatin1String("token")).toString();
    if (auto u = User::fromJson(o.value(QLatin1String("user")))) user = *u;
  }
  // A cancelled exchange ends signed out even if a usable token arrived; nothing has been stored
  // up to this point.
  if (!reply || !token || !user || cancel->cancelled()) {
    const bool worded = !reply && isServiceError(reply.failure());
    setProblem(worded ? reply.failure().message : localized("Giriş tamamlanamadı. Yeniden dene."));
    set(phase_, Phase(phase::SignedOut{}));
    logLine(QStringLiteral("[hesap] anahtar alınamadı: ") +
            (reply ? (cancel->cancelled() ? QStringLiteral("cancelled") : QStringLiteral("unreadable reply"))
                   : reply.failure().detail));
    co_return;
  }
  set(token_, token);
  // When transient() holds, the keychain is skipped and the token is kept here only in token_.
  if (!transient()) keychainWrite(*token, QStringLiteral("account.token"));
  // The phase changes last, after token, user, gate and problem, so code that reacts to SignedIn
  // finds them already updated.
  storeUser(*user);
  set(block_, std::optional<Gate>());
  set(offline_, false);
  setProblem(std::nullopt);
  set(phase_, Phase(phase::SignedIn{*user}));
  logLine("[hesap] giriş yapıldı");
  co_await hello();
}

}  // namespace pellavo
