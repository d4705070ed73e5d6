#pragma once
// One Twitch EventSub WebSocket connection for a channel: subscribes to the
// chat and channel events, hands their events and short status texts to its
// owner, follows the server's reconnect requests without losing the
// subscriptions, notices a silent connection, revalidates the token hourly
// and backs off after failures. Main thread; the callbacks run there.

#include "platforms/account/AccountClock.h"
#include "platforms/feeds/FeedEndpoints.h"
#include "platforms/feeds/TwitchEventMapping.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWebSocket;

namespace pellavo {

struct EventSubMessage;

class TwitchEventSub : public QObject {
 public:
  using TokenProvider = std::function<QCoro::Task<Result<QString>>()>;

  struct Config {
    QString userID;
    QString room;  // the broadcaster whose chat is read; the studio reads its own
    QString clientID;
    TokenProvider token;
    FeedEndpoints endpoints;
  };

  explicit TwitchEventSub(Config config, AccountClock& clock = AccountClock::real(), QObject* parent = nullptr);
  ~TwitchEventSub() override;

  std::function<void(const twitch::Event&)> onEvent;
  std::function<void(const QString&)> onStatus;
  std::function<void(const QString& type, const QJsonObject& event)> onRaw;

  void start();
  // Closes the connection (going away) and ends the loop; safe to repeat.
  void stop();

  // The configured endpoint with "/ws?keepalive_timeout_seconds=30".
  static QUrl endpoint(const FeedEndpoints& endpoints);
  // A server-given address is followed only over wss to the configured host
  // and port (plain ws only when the configured endpoint itself is loopback ws).
  static bool reconnectAllowed(const QUrl& target, const QUrl& endpoint);
  // The text of a connection that ended with `code`.
  static QString closedDescription(int code, bool silent);

  double keepaliveLimit() const { return keepaliveLimit_; }
  double currentDelay() const { return delay_; }

 private:
  void loopHead();
  QCoro::Task<void> validateThenConnect();
  void openConnection();
  void onText(QWebSocket* socket, const QString& text);
  void onEnded(QWebSocket* socket);
  void welcome(QWebSocket* socket, const EventSubMessage& message);
  QCoro::Task<void> subscribeAll(QPointer<QWebSocket> socket, QString session);
  void fail(const Failure& failure);
  void scheduleWatchdog();
  void unscheduleAll();
  void discard(QWebSocket*& socket, int closeCode);

  Config config_;
  AccountClock& clock_;
  bool started_ = false;
  bool stopped_ = false;
  QWebSocket* current_ = nullptr;
  QWebSocket* old_ = nullptr;  // the connection that asked us to move, kept open until the new welcome
  std::optional<QUrl> target_;
  double lastSeen_ = 0;
  double keepaliveLimit_ = 45;
  double keepaliveInterval_ = 30;
  std::optional<double> validatedAt_;
  double delay_ = 2;
  int watchdog_ = 0;
  int wait_ = 0;
};

}  // namespace pellavo
