/*
 * Accepts WebSocket clients on a loopback port and plays the server's half of an EventSub session
 * as the test dictates. Each accepted socket gets an entry in connections_, and its position
 * there, counted from 0 in order of arrival, is the index the other methods take. The typed send
 * methods build a payload and pass it to send(), which adds the metadata and hands the text to
 * sendRaw(). Connections and closes arrive as signals, so the event loop must run before the test
 * can see them.
 */
#include "platforms/feeds/testing/EventSubStandIn.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>

namespace pellavo::testing {

EventSubStandIn::EventSubStandIn() : server_(QStringLiteral("eventsub-stand-in"), QWebSocketServer::NonSecureMode) {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QWebSocketServer::newConnection, this, [this] {
    while (QWebSocket* socket = server_.nextPendingConnection()) {
      // Entries are never removed, so the index captured here stays right for the handler and for
      // the test after the socket is gone. The request address is copied for the same reason.
      const int index = static_cast<int>(connections_.size());
      connections_.append(Connection{socket, socket->requestUrl(), 0});
      connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
        if (connections_[index].closeCode == 0) connections_[index].closeCode = static_cast<int>(socket->closeCode());
      });
    }
  });
}

EventSubStandIn::~EventSubStandIn() {
  // server_ is declared before connections_ and so destroyed after it. Cutting the sockets here
  // lets a disconnected handler run while the list it writes to still exists.
  for (auto& c : connections_)
    if (c.socket) c.socket->abort();
  server_.close();
}

QUrl EventSubStandIn::base() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server_.serverPort())); }

QUrl EventSubStandIn::requestUrl(int index) const { return connections_.value(index).url; }

// An index with no connection yet yields a default entry with a null socket, so the answer is
// false and a test can poll before the reader arrives.
bool EventSubStandIn::isOpen(int index) const {
  const auto& c = connections_.value(index);
  return c.socket && c.socket->state() == QAbstractSocket::ConnectedState;
}

int EventSubStandIn::closeCodeFrom(int index) const { return connections_.value(index).closeCode; }

void EventSubStandIn::send(int index, const QString& messageType, const QJsonObject& payload,
                           const QJsonObject& extraMetadata) {
  // The counter is shared by all connections: the first message is mesaj-1 and the next mesaj-2,
  // whichever socket they go to.
  QJsonObject metadata{{QStringLiteral("message_id"), QStringLiteral("mesaj-%1").arg(nextMessage_++)},
                       {QStringLiteral("message_type"), messageType},
                       {QStringLiteral("message_timestamp"),
                        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
  for (auto it = extraMetadata.begin(); it != extraMetadata.end(); ++it) metadata.insert(it.key(), it.value());
  const QJsonObject message{{QStringLiteral("metadata"), metadata}, {QStringLiteral("payload"), payload}};
  sendRaw(index, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Sends the text as it stands, without metadata or a message id, so malformed messages can be sent
// too. An unknown index or a deleted socket is silently skipped.
void EventSubStandIn::sendRaw(int index, const QString& text) {
  if (auto socket = connections_.value(index).socket) socket->sendTextMessage(text);
}

void EventSubStandIn::sendWelcome(int index, const QString& sessionId, std::optional<int> keepaliveSeconds) {
  QJsonObject session{{QStringLiteral("id"), sessionId},
                      {QStringLiteral("status"), QStringLiteral("connected")},
                      {QStringLiteral("connected_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                      {QStringLiteral("reconnect_url"), QJsonValue::Null},
                      {QStringLiteral("recovery_url"), QJsonValue::Null}};
  // Without a value the key is left out altogether, which is not the same as sending null.
  if (keepaliveSeconds) session.insert(QStringLiteral("keepalive_timeout_seconds"), *keepaliveSeconds);
  send(index, QStringLiteral("session_welcome"), QJsonObject{{QStringLiteral("session"), session}});
}

void EventSubStandIn::sendWelcomeWithoutSession(int index) {
  send(index, QStringLiteral("session_welcome"),
       QJsonObject{{QStringLiteral("session"), QJsonObject{{QStringLiteral("status"), QStringLiteral("connected")},
                                                           {QStringLiteral("keepalive_timeout_seconds"), 10}}}});
}

void EventSubStandIn::sendKeepalive(int index) { send(index, QStringLiteral("session_keepalive"), QJsonObject{}); }

void EventSubStandIn::sendNotification(int index, const QString& type, const QJsonObject& event, const QString& version) {
  const QJsonObject subscription{
      {QStringLiteral("id"), QStringLiteral("abonelik-1")},
      {QStringLiteral("status"), QStringLiteral("enabled")},
      {QStringLiteral("type"), type},
      {QStringLiteral("version"), version},
      {QStringLiteral("cost"), 0},
      {QStringLiteral("condition"), QJsonObject{{QStringLiteral("broadcaster_user_id"), QStringLiteral("1")}}},
      {QStringLiteral("transport"), QJsonObject{{QStringLiteral("method"), QStringLiteral("websocket")},
                                                {QStringLiteral("session_id"), QStringLiteral("oturum")}}},
      {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
  // Type and version go out twice, in the subscription and in the metadata, and come from the same
  // arguments so that they agree.
  send(index, QStringLiteral("notification"),
       QJsonObject{{QStringLiteral("subscription"), subscription}, {QStringLiteral("event"), event}},
       QJsonObject{{QStringLiteral("subscription_type"), type}, {QStringLiteral("subscription_version"), version}});
}

// Only announces the new address. The old connection stays open until closeWith() or the reader
// ends it.
void EventSubStandIn::sendReconnect(int index, const QString& reconnectUrl) {
  const QJsonObject session{{QStringLiteral("id"), QStringLiteral("oturum-eski")},
                            {QStringLiteral("status"), QStringLiteral("reconnecting")},
                            {QStringLiteral("keepalive_timeout_seconds"), QJsonValue::Null},
                            {QStringLiteral("reconnect_url"), reconnectUrl},
                            {QStringLiteral("connected_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
  send(index, QStringLiteral("session_reconnect"), QJsonObject{{QStringLiteral("session"), session}});
}

void EventSubStandIn::sendRevocation(int index, const QString& type, const QString& status) {
  const QJsonObject subscription{
      {QStringLiteral("id"), QStringLiteral("abonelik-1")},
      {QStringLiteral("status"), status},
      {QStringLiteral("type"), type},
      {QStringLiteral("version"), QStringLiteral("1")},
      {QStringLiteral("cost"), 0},
      {QStringLiteral("condition"), QJsonObject{{QStringLiteral("broadcaster_user_id"), QStringLiteral("1")}}},
      {QStringLiteral("transport"), QJsonObject{{QStringLiteral("method"), QStringLiteral("websocket")},
                                                {QStringLiteral("session_id"), QStringLiteral("oturum")}}},
      {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
  send(index, QStringLiteral("revocation"), QJsonObject{{QStringLiteral("subscription"), subscription}},
       QJsonObject{{QStringLiteral("subscription_type"), type}, {QStringLiteral("subscription_version"), QStringLiteral("1")}});
}

void EventSubStandIn::closeWith(int index, int code) {
  if (auto socket = connections_.value(index).socket) {
    // The mark must be in place before close(), because the disconnected handler stores the
    // socket's code only while it finds 0.
    connections_[index].closeCode = -1;  // closed by the server, not the reader
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(code));
  }
}

}  // namespace pellavo::testing
