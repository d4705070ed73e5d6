#pragma once
// A local stand-in of the maker's guest service on 127.0.0.1: the account
// routes of MakerStandIn (so sign-in works on the same port), the rooms
// interface, and the host's signalling WebSocket at "/v1/guests/host?room=".
// It checks the bearer token, speaks every kind the host reads on demand,
// records every message the host sends, and closes with 4001 or drops on
// request. Guests join at "/v1/guests/guest?room=&name=": each knocks at
// the room, and offers, answers and candidates are passed between the guest
// and the host as the real service does.

#include "platforms/account/testing/MakerStandIn.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <optional>

namespace pellavo::testing {

class GuestServiceStandIn : public QObject {
  Q_OBJECT
 public:
  struct Received {
    QString room;
    QJsonObject message;
  };

  GuestServiceStandIn();
  MakerStandIn& maker() { return maker_; }
  const MakerStandIn& maker() const { return maker_; }
  QUrl base() const { return maker_.base(); }

  // Rooms as the service keeps them, in order.
  QList<QJsonObject> rooms;
  // When set, answers the room list instead of `rooms`.
  std::optional<StandInReply> roomsReply;
  // Each connection gets {"t":"welcome",...} at once (the room comes up).
  bool autoWelcome = true;
  QJsonObject welcomeMessage{{"t", "welcome"}, {"ice", QJsonArray{}}, {"guests", QJsonArray{}}};

  // Signalling.
  QStringList connectedRooms() const;
  int connections(const QString& room) const { return connectionCount_.value(room); }
  bool send(const QString& room, const QJsonObject& message);
  bool sendText(const QString& room, const QString& text);
  bool knock(const QString& room, const QString& id, const QString& name, const QString& device = "Linux",
             const QString& browser = "Firefox");
  void closeRoom(const QString& room, int code);
  void dropRoom(const QString& room);
  const QList<Received>& received() const { return received_; }
  QList<QJsonObject> receivedOf(const QString& kind) const;
  QStringList guestIds() const { return guests_.keys(); }

 signals:
  void roomConnected(const QString& room);
  void messageReceived(const QString& room, const QJsonObject& message);

 private:
  bool serveRooms(QTcpSocket* socket, const StandInRequest& request);
  bool authorized(const StandInRequest& request) const;
  void accept();
  void acceptGuest(QWebSocket* socket);
  void fromHost(const QString& room, const QJsonObject& message);

  MakerStandIn maker_;
  QWebSocketServer sockets_{QStringLiteral("guest-service"), QWebSocketServer::NonSecureMode};
  QMap<QString, QPointer<QWebSocket>> byRoom_;
  QMap<QString, int> connectionCount_;
  QList<Received> received_;
  int nextRoom_ = 1;
  struct GuestSocket {
    QString room;
    QPointer<QWebSocket> socket;
  };
  QMap<QString, GuestSocket> guests_;
  int nextGuest_ = 1;
  // The sockets' handlers hang on this, declared last so that it goes
  // first: the TCP connections under the WebSockets belong to maker_, which
  // goes last, and one closing then would run a handler on the maps above
  // after they are gone.
  QObject handlers_;
};

}  // namespace pellavo::testing
