#pragma once
// The chat of the signed-in X user's broadcasts (and new followers and
// removals where the stream carries them): keeps the account's activity
// subscriptions alive, holds one long activity-stream request (X's own with
// the first token it accepts, or the maker's relay with the user's token),
// reconnects with a doubling wait and hands events and status texts to its
// owner. Main thread; the callbacks run there.

#include "platforms/account/AccountClock.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "platforms/feeds/XStreamParsing.h"
#include "support/Result.h"
#include "support/SettingKey.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

namespace API {
class StreamStop;
}

class Defaults;

class XActivity : public QObject {
 public:
  using TokenProvider = std::function<QCoro::Task<Result<QString>>()>;

  struct Config {
    QString userID;
    TokenProvider userToken;
    std::optional<QString> appBearer;  // the user's own app's bearer token
    QString clientID;
    QString clientSecret;      // empty for the built-in app
    std::optional<QUrl> relay;  // the maker's relay, when the built-in app is used
    FeedEndpoints endpoints;
    QString consoleHost = QStringLiteral("console.x.com");
  };

  enum class Outcome { rejected, noCredit, dropped, stopped };
  struct StreamResult {
    Outcome outcome = Outcome::dropped;
    QString reason;
  };

  // `defaults` keeps the subscriptions made, so a later run can remove them.
  XActivity(Config config, Defaults& defaults, AccountClock& clock = AccountClock::real(), QObject* parent = nullptr);
  ~XActivity() override;

  std::function<void(const xstream::Event&)> onEvent;
  std::function<void(const QString&)> onStatus;

  void start();
  void stop();
  // The current X broadcast while live; chat of other broadcasts is dropped.
  void setBroadcast(std::optional<QString> id) { broadcast_ = std::move(id); }

  // The settings key of the stored subscriptions.
  MadeKey<QJsonObject> subscriptionsKey() const;

 private:
  struct StreamRead;
  struct Candidate {
    QString token;
    QString label;
  };
  QCoro::Task<void> run();
  QCoro::Task<void> directLoop(std::optional<QString> note);
  QCoro::Task<void> relayLoop(QUrl relay, std::optional<QString> note);
  QCoro::Task<std::optional<QString>> ensureSubscriptions();
  QCoro::Task<void> removeFollowSubscription(QString token);
  QCoro::Task<std::optional<QString>> appOnlyBearer();
  QCoro::Task<StreamResult> openStream(QString token, std::optional<QString> note, QUrl url);
  std::function<bool(int, QByteArrayView)> reader(std::shared_ptr<StreamRead> read, std::optional<QString> note);
  QCoro::Task<void> wait(double seconds);
  void handleObject(const QByteArray& object, const std::optional<QString>& note);
  void renewLater();
  void status(const QString& text);

  Config config_;
  Defaults& defaults_;
  AccountClock& clock_;
  Cancel cancel_ = CancelToken::make();
  bool started_ = false;
  std::optional<QString> broadcast_;
  QDateTime since_;
  std::shared_ptr<API::StreamStop> streamStop_;
  int renew_ = 0;
};

}  // namespace pellavo
