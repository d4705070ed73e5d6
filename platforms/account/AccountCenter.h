#pragma once
// The account with the maker's service: the login, the sign-in phase, the
// releases the service names and the gate that stands before the studio.
// Touched on the main thread only. Its requests, the browser
// sign-in and the background check-ins are main-thread coroutines.

#include "platforms/account/AccountClock.h"
#include "platforms/account/AccountRecords.h"
#include "platforms/account/MakerIdentity.h"
#include "net/api/Api.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class Defaults;

struct AccountSettings {
  QUrl base;     // root of the service's API; https unless the host is loopback
  // The service whose sign-in is kept in the keychain and the defaults; none:
  // the built-in one. Any other base runs transient.
  std::optional<QUrl> keptBase;
  QUrl website;  // the maker's website
  QString appVersion;  // empty: "0.0.0"
  QString appBuild;
  QString language;  // empty: appLanguage()
  QString machineIdPath = QStringLiteral("/etc/machine-id");
  QString dmiFolder = QStringLiteral("/sys/class/dmi/id");
  QString cpuInfoPath = QStringLiteral("/proc/cpuinfo");
  QString computerName;                // empty: the host name
  AccountClock* clock = nullptr;       // null: the real clock
  std::function<bool()> isLive;        // whether a broadcast is live now; null: never
  std::function<void()> activateApp;   // brings the main window to the front
  QHash<QString, QString> snapshotOptions;
  Defaults* defaults = nullptr;        // required: the settings store
  bool background = true;              // start the check-ins on creation
  bool watchers = true;                // listen to activation, wake and network

  // The service and website addresses from "account.service" and
  // "account.website" (defaults otherwise); versions from the application;
  // the account keeps its state in the same store.
  static AccountSettings fromDefaults(Defaults& defaults);
};

// The base address when it may carry the account's token: https, or http to a
// loopback host. None otherwise.
std::optional<QUrl> checkedServiceBase(const QUrl& base);

class AccountCenter : public QObject {
  Q_OBJECT
 public:
  using User = AccountUser;
  using Release = AccountRelease;
  using Gate = AccountGate;
  using Phase = AccountPhase;

  static constexpr qint64 kOfflineGraceSeconds = 2'592'000;  // 30 days
  static constexpr double kHelloPeriod = 600;
  static constexpr double kActivationThrottle = 120;
  static constexpr double kLiveGateRecheck = 5;

  explicit AccountCenter(AccountSettings settings, QObject* parent = nullptr);
  ~AccountCenter() override;

  // Observable state; changed() follows every change of any of it.
  const Phase& phase() const { return phase_; }
  const std::optional<QString>& problem() const { return problem_; }
  const std::optional<Gate>& block() const { return block_; }
  bool offline() const { return offline_; }
  std::optional<int> retryIn() const { return retryIn_; }
  const std::optional<Release>& latest() const { return latest_; }
  const std::optional<Release>& minimum() const { return minimum_; }
  const std::optional<Gate>& deferred() const { return deferred_; }
  const std::optional<QString>& token() const { return token_; }
  std::optional<User> signedInUser() const;

  Gate gate() const;

  // Identity and addresses.
  const QUrl& base() const { return base_; }
  // `path` on the service's API root.
  QUrl address(const QString& path) const;
  // Pointed at a service other than the built-in one (a test server): the
  // sign-in is kept in memory only, so the user's real token and records on
  // this machine are neither read nor replaced.
  bool transient() const;
  const QUrl& websiteURL() const { return website_; }
  QString websiteHost() const { return website_.host(); }
  QString appVersion() const { return identity_.appVersion; }
  QString appBuild() const { return identity_.appBuild; }
  Release runningRelease() const {
    Release running;
    running.version = identity_.appVersion;
    running.build = identity_.appBuild;
    return running;
  }
  const MakerIdentity& identity() const { return identity_; }
  QString sitePath(const QString& turkishPath) const;
  // The website with `path` appended as given.
  QUrl websitePage(const QString& path) const;
  // A path of the service ("/v1/oauth/google/token") on the base address.
  QUrl serviceURL(const QString& path) const { return address(path); }

  // Requests. Failures carry the service's code and message and the HTTP
  // status (0 without a reply); cancellation gives code kCancelled.
  static inline const QString kCancelled = QStringLiteral("cancelled");
  // A 2xx body as JSON (empty reads as {}); `authorize` sends the held token
  // unless `token` names one.
  QCoro::Task<Result<QJsonValue>> call(QString method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                       std::optional<QString> token = std::nullopt, bool authorize = false,
                                       Cancel cancel = nullptr);
  // The reply's bytes for callers that decode them; a 401 or a suspension
  // while a token is held starts one check-in.
  QCoro::Task<Result<API::Reply>> send(QString method, QString path, QList<QPair<QString, QString>> query = {},
                                       std::optional<QByteArray> body = std::nullopt,
                                       std::optional<QString> contentType = std::nullopt, double timeoutSeconds = 20,
                                       qint64 bodyLimit = API::kReplyBodyLimit);
  std::optional<QNetworkRequest> webSocketRequest(const QString& path, const QList<QPair<QString, QString>>& query) const;
  QMap<QString, QString> identifyingHeaders() const { return identity_.headers(); }

  // The check-in: true when the service answered (a 404 included).
  QCoro::Task<bool> hello();
  void applyGate(std::optional<Gate> gate);
  void clearLogin();
  void signOut();
  void dismissGate();

  // Browser sign-in.
  void startSignIn(bool signUp, bool openBrowser = true);
  void cancelSignIn();
  void reopenSignInPage();
  void handleAuthURL(const QUrl& url);

  // Background checks.
  void startBackground();
  void startReleaseWatch();
  QCoro::Task<> refreshIfStale();
  // Events of the watchers; tests inject them.
  void applicationActivated();
  void systemWoke();
  void networkReported(bool satisfied);

 signals:
  void changed();

 private:
  struct Pending {
    QString request;
    QString verifier;
  };
  template <class T>
  void set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
  }
  AccountClock& clock() const { return *clock_; }
  Defaults& defaults() const;
  void storeUser(const User& user);
  bool isLive() const { return settings_.isLive && settings_.isLive(); }
  void applySnapshotState(const QString& value);
  void installWatchers();
  void setProblem(std::optional<QString> text) { set(problem_, std::move(text)); }

  QCoro::Task<> runSignIn(bool signUp, bool openBrowser, Cancel cancel);
  QCoro::Task<> finishSignIn(QString request, QString code, QString verifier, Cancel cancel);
  QCoro::Task<> waitForLiveEnd(Gate gate);
  static QCoro::Task<> helloLoop(QPointer<AccountCenter> self, Cancel cancel);
  static QCoro::Task<> releaseWatch(QPointer<AccountCenter> self, Cancel cancel);

  AccountSettings settings_;
  AccountClock* clock_;
  MakerIdentity identity_;
  QUrl base_;
  QUrl website_;

  Phase phase_ = phase::SignedOut{};
  std::optional<QString> problem_;
  std::optional<Gate> block_;
  bool offline_ = false;
  std::optional<int> retryIn_;
  std::optional<Release> latest_;
  std::optional<Release> minimum_;
  std::optional<Gate> deferred_;
  std::optional<QString> token_;

  Cancel task_;
  Cancel helloLoop_;
  Cancel releaseWatch_;
  std::optional<Pending> pending_;
  std::optional<bool> wasOnline_;
  std::optional<double> lastHello_;
  bool watchersInstalled_ = false;
  QObject* networkWatcher_ = nullptr;
};

}  // namespace pellavo
