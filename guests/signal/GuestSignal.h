#pragma once
// One room's signalling connection to the maker's service: a WebSocket that
// keeps reconnecting with backoff, pings every 20 s, keeps the messages that
// must not be lost while the room is down, and says when the room comes up
// (its first message) and goes down. Main thread only.

#include "platforms/account/AccountClock.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWebSocket;

namespace pellavo {

class AccountCenter;

class GuestSignal : public QObject {
 public:
  static constexpr int kOutboxLimit = 60;
  static constexpr qint64 kMessageLimit = 262'144;
  static constexpr double kPingPeriod = 20;
  static constexpr double kSignedOutWait = 5;
  static constexpr double kFirstDelay = 1;
  static constexpr double kLongestDelay = 20;
  static constexpr double kLongSession = 20;

  GuestSignal(QString room, AccountCenter& account, AccountClock& clock,
              std::function<void(const QJsonObject&)> onMessage, std::function<void(bool)> onState);
  ~GuestSignal() override;

  const QString& room() const { return room_; }
  bool connected() const { return connected_; }
  bool running() const { return loop_ != nullptr; }
  const QList<QJsonObject>& outbox() const { return outbox_; }

  // Starts the keep-connected loop unless one runs.
  void run();
  void send(const QJsonObject& message);
  // Ends the loop, closes the socket as "going away"; the outbox stays.
  void close();

 private:
  struct Session;
  static QCoro::Task<> loop(QPointer<GuestSignal> self, AccountClock* clock, Cancel cancel);
  static QCoro::Task<> connectOnce(QPointer<GuestSignal> self, AccountClock* clock, Cancel cancel);
  void firstMessage();

  QString room_;
  AccountCenter& account_;
  AccountClock& clock_;
  std::function<void(const QJsonObject&)> onMessage_;
  std::function<void(bool)> onState_;
  QWebSocket* socket_ = nullptr;  // owned by the running session
  Cancel loop_;
  bool connected_ = false;
  QList<QJsonObject> outbox_;
};

}  // namespace pellavo
