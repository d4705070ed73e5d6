#pragma once
// Follows the public chat of one Kick channel as a guest: each cycle looks the
// channel up, asks the web API for the chat socket's address and a guest
// token, connects, subscribes to the room's and channel's four channels,
// answers pings and translates every publication. A cycle renews itself before
// the token runs out; a failed one is retried after 2, 4, 8, 16, 30, 30… s.
// Main thread; the callbacks run there, in the order frames arrived.

#include "chat/readers/KickChatEvents.h"
#include "platforms/account/AccountClock.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWebSocket;

namespace pellavo {


class KickRealtime : public QObject {
 public:
  static constexpr double kFirstDelay = 2;
  static constexpr double kMostDelay = 30;
  static constexpr double kDefaultLifetime = 2400;  // renewal when the server names no token lifetime
  static constexpr double kFollowerInterval = 60;

  struct Setup {
    QUrl webAPI;  // ends in "/api"
    QUrl origin;  // the web site, for the socket's Origin header
    AccountClock* clock = nullptr;
    PlatformEndpoints platforms;  // where the channel page is read
  };

  // `slug` already trimmed and lower-cased.
  KickRealtime(QString slug, Setup setup, QObject* parent = nullptr);
  ~KickRealtime() override;

  std::function<void(const ChatMessage&)> onMessage;
  std::function<void(const kick::Removed&)> onRemoved;
  std::function<void(const QString&)> onStatus;
  std::function<void(int64_t)> onFollowers;

  const QString& slug() const { return slug_; }
  void start();
  // Closes the socket (going away) and ends the loop; no status follows. Safe to repeat.
  void stop();
  bool stopped() const { return stopped_; }
  // The wait before the next cycle.
  double currentDelay() const { return delay_; }

  // Hands the outputs of one publication to the callbacks.
  void handleEvent(const QJsonObject& publication);

  // The chat socket's address from the web API's reply: wss only, or plain
  // ws to this machine when the web API itself is reached on this machine.
  static bool socketAllowed(const QUrl& target, const QUrl& webAPI);

 private:
  struct Cycle;
  QCoro::Task<void> run();
  // Ends with none on a renewal or a stop, with the failure otherwise.
  QCoro::Task<std::optional<Failure>> runConnection();
  QCoro::Task<Result<QJsonValue>> post(QString path, QJsonObject body);
  void handleFrame(QWebSocket& socket, const QString& text, Cycle& cycle);
  void reportFailure(const Failure& failure);

  QString slug_;
  Setup setup_;
  AccountClock& clock_;
  Cancel cancel_ = CancelToken::make();
  QPointer<QWebSocket> socket_;
  bool started_ = false;
  bool stopped_ = false;
  double delay_ = kFirstDelay;
};

}  // namespace pellavo
