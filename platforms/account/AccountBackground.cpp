// When the check-in runs: a ten-minute loop with a growing pause after
// failures, a long poll that hears of release changes at once, and check-ins
// on activation, on waking from sleep and when the network returns.

#include "platforms/account/AccountCenter.h"

#include "support/JsonFile.h"
#include "support/LogLine.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QUrlQuery>

namespace pellavo {

namespace {

// logind's signal arrives on the system bus; a small receiver turns it into a call.
class SleepWatcher : public QObject {
  Q_OBJECT
 public:
  // The centre is the QObject parent and so owns the watcher. QtDBus takes the slot by its text
  // signature, which is why this class needs Q_OBJECT and the moc include at the end.
  explicit SleepWatcher(AccountCenter* center) : QObject(center), center_(center) {
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
  }
 public slots:
  // logind sends the signal twice, with true before sleep and false after waking; the second one
  // matters here.
  void prepareForSleep(bool goingToSleep) {
    if (!goingToSleep && center_) center_->systemWoke();
  }

 private:
  QPointer<AccountCenter> center_;
};

}  // namespace

void AccountCenter::startBackground() {
  // Can be called again at will: the old loop is cancelled before a new one starts. Each loop
  // holds its own token, so replacing the member does not revive the old loop.
  if (helloLoop_) helloLoop_->cancel();
  helloLoop_ = CancelToken::make();
  (void)helloLoop(this, helloLoop_);
  startReleaseWatch();
  // startBackground runs again on waking and when the network returns; without this flag each run
  // would connect the signals once more.
  if (!watchersInstalled_) {
    watchersInstalled_ = true;
    if (settings_.watchers) installWatchers();
  }
}

void AccountCenter::startReleaseWatch() {
  if (releaseWatch_) releaseWatch_->cancel();
  releaseWatch_ = CancelToken::make();
  (void)releaseWatch(this, releaseWatch_);
}

void AccountCenter::installWatchers() {
  // The cast gives null in an application without a GUI, and activation is then not watched.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) applicationActivated();
    });
  }
  new SleepWatcher(this);
  if (QNetworkInformation::loadBackendByName(QStringLiteral("glib"))) {
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
      connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
        networkReported(r == QNetworkInformation::Reachability::Online);
      });
      // Records the state at the start, so the first change has something to be compared with.
      // Local or site-wide reachability counts as offline.
      networkReported(info->reachability() == QNetworkInformation::Reachability::Online);
    }
  }
}

void AccountCenter::applicationActivated() { (void)refreshIfStale(); }

QCoro::Task<> AccountCenter::refreshIfStale() {
  // The time counts from the start of the last hello(), failed ones included, so switching windows
  // quickly does not flood the server.
  if (lastHello_ && clock().now() - *lastHello_ < kActivationThrottle) co_return;
  co_await hello();
}

void AccountCenter::systemWoke() {
  // An empty helloLoop_ means startBackground has not run, and waking must not be what starts it.
  if (!helloLoop_) return;
  logLine("[hesap] uyandı: sunucuya yeniden soruluyor");
  // A restart rather than a single hello(): it puts the retry delay back to its start and replaces
  // a long poll whose connection may have died during sleep.
  startBackground();
}

void AccountCenter::networkReported(bool satisfied) {
  // Acts on the step from offline to online; repeated online reports do nothing.
  if (satisfied && wasOnline_ == false && helloLoop_) {
    logLine("[hesap] internet geri geldi: sunucuya yeniden soruluyor");
    startBackground();
  }
  wasOnline_ = satisfied;
}

// The object can be destroyed during any co_await, so self is a QPointer and is tested again after
// each one before use.
QCoro::Task<> AccountCenter::helloLoop(QPointer<AccountCenter> self, Cancel cancel) {
  double delay = 5;
  while (self && !cancel->cancelled()) {
    const bool ok = co_await self->hello();
    if (!self || cancel->cancelled()) co_return;
    if (ok) {
      delay = 5;
      AccountSleep pause{self->clock(), kHelloPeriod, cancel};
      co_await pause;
      continue;
    }
    // Waits in steps of one second so that retryIn_ can show the seconds left. Successive failures
    // wait 5, 10, 20, 40 and then 60 seconds.
    for (int n = static_cast<int>(delay); n >= 1; --n) {
      if (!self || cancel->cancelled()) co_return;
      self->set(self->retryIn_, std::optional<int>(n));
      AccountSleep pause{self->clock(), 1, cancel};
      co_await pause;
    }
    if (!self) co_return;
    // A cancelled countdown leaves no number behind for the screen.
    self->set(self->retryIn_, std::optional<int>());
    delay = std::min(delay * 2, 60.0);
  }
}

QCoro::Task<> AccountCenter::releaseWatch(QPointer<AccountCenter> self, Cancel cancel) {
  double delay = 2;
  std::optional<QString> stamp;
  while (self && !cancel->cancelled()) {
    QUrl url = self->address(QStringLiteral("/v1/app/release-wait"));
    if (stamp) url.setQuery(QUrlQuery{{QStringLiteral("stamp"), *stamp}});
    // Uses API::exchange directly, as the 15-second limit in call() would cut the long poll short.
    // The token is not sent.
    auto reply = co_await API::exchange(QStringLiteral("GET"), url, self->identity_.headers(), std::nullopt, 75'000);
    if (!self || cancel->cancelled()) co_return;
    std::optional<QString> received;
    if (reply && reply->status == 200) {
      if (auto value = decodeJson(reply->body, true); value && value->isObject()) {
        const QJsonValue s = value->toObject().value(QLatin1String("stamp"));
        if (s.isString()) received = s.toString();
      }
    }
    if (received) {
      // The first stamp is just stored: there is nothing to compare it with, and helloLoop has its
      // own hello() at the start.
      if (stamp && *stamp != *received) {
        logLine("[güncelleme] sunucu sürüm değişikliği bildirdi");
        co_await self->hello();
        if (!self || cancel->cancelled()) co_return;
      }
      stamp = received;
      delay = 2;
      // Asks again without a pause; the pace comes from the server holding the request open.
      continue;
    }
    // The server does not offer this address, so the next try waits a full check-in period.
    if (reply && reply->status == 404) {
      AccountSleep pause{self->clock(), kHelloPeriod, cancel};
      co_await pause;
      continue;
    }
    // Other failures, including a 200 without a readable stamp, wait 2, 4, 8, 16 and then 30
    // seconds.
    AccountSleep pause{self->clock(), delay, cancel};
    co_await pause;
    delay = std::min(delay * 2, 30.0);
  }
}

}  // namespace pellavo

#include "AccountBackground.moc"
