#pragma once
// A local EventSub WebSocket server on 127.0.0.1 for the reader tests. It
// speaks the platform's message envelopes (metadata with message id, type and
// time stamp; payload with the session or the subscription and event) and
// lets the test decide what each connection receives and when it closes.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace pellavo::testing {

class EventSubStandIn : public QObject {
 public:
  EventSubStandIn();
  ~EventSubStandIn() override;

  // "ws://127.0.0.1:<port>", the base the reader's endpoint setting names.
  QUrl base() const;
  int connectionCount() const { return static_cast<int>(connections_.size()); }
  // The request address of connection `index` (path and query).
  QUrl requestUrl(int index) const;
  bool isOpen(int index) const;
  // The close code the reader sent when it closed connection `index` (0 while open).
  int closeCodeFrom(int index) const;

  void sendWelcome(int index, const QString& sessionId, std::optional<int> keepaliveSeconds = 10);
  void sendWelcomeWithoutSession(int index);
  void sendKeepalive(int index);
  void sendNotification(int index, const QString& type, const QJsonObject& event, const QString& version = QStringLiteral("1"));
  void sendReconnect(int index, const QString& reconnectUrl);
  void sendRevocation(int index, const QString& type, const QString& status);
  void sendRaw(int index, const QString& text);
  void closeWith(int index, int code);

 private:
  struct Connection {
    QPointer<QWebSocket> socket;
    QUrl url;
    int closeCode = 0;
  };
  void send(int index, const QString& messageType, const QJsonObject& payload, const QJsonObject& extraMetadata = {});

  QWebSocketServer server_;
  QList<Connection> connections_;
  int nextMessage_ = 1;
};

}  // namespace pellavo::testing
