/*
 * Turns one WebSocket text into an EventSubMessage by checking the JSON, reading the message type
 * and then copying the payload fields that type uses. Fields that are missing or of the wrong type
 * stay empty without changing the kind, so callers must test each optional before using it.
 */
#include "platforms/feeds/EventSubMessage.h"

#include "net/api/JsonPath.h"

#include <QJsonDocument>

namespace pellavo {

namespace {

std::optional<QString> textAt(const QJsonValue& value, const QString& path) {
  auto v = jsonValue(value, path);
  if (v && v->isString()) return v->toString();
  return std::nullopt;
}

}  // namespace

EventSubMessage EventSubMessage::read(const QByteArray& text) {
  EventSubMessage m;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  // Returning the untouched message leaves its kind as ignored, unlike a readable but unknown
  // type, which becomes other.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return m;
  const QJsonObject message = document.object();
  const auto type = textAt(QJsonValue(message), QStringLiteral("metadata.message_type"));
  if (!type) return m;
  const QJsonValue payloadValue = message.value(QStringLiteral("payload"));
  // A payload that isn't an object is replaced by an empty one, so the lookups below find nothing
  // and a welcome is still reported as a welcome, without a session id.
  const QJsonValue payload = payloadValue.isObject() ? payloadValue : QJsonValue(QJsonObject());
  if (*type == QStringLiteral("session_welcome")) {
    m.kind = Kind::welcome;
    if (auto k = jsonValue(payload, QStringLiteral("session.keepalive_timeout_seconds")); k && k->isDouble())
      m.keepaliveSeconds = k->toDouble();
    m.sessionID = textAt(payload, QStringLiteral("session.id"));
  } else if (*type == QStringLiteral("notification")) {
    m.kind = Kind::notification;
    m.subscriptionType = textAt(payload, QStringLiteral("subscription.type"));
    const QJsonValue event = payload.toObject().value(QStringLiteral("event"));
    if (event.isObject()) m.event = event.toObject();
  } else if (*type == QStringLiteral("session_reconnect")) {
    m.kind = Kind::reconnect;
    m.reconnectUrl = textAt(payload, QStringLiteral("session.reconnect_url"));
  } else if (*type == QStringLiteral("revocation")) {
    m.kind = Kind::revocation;
    m.subscriptionType = textAt(payload, QStringLiteral("subscription.type"));
    m.subscriptionStatus = textAt(payload, QStringLiteral("subscription.status"));
  } else {
    m.kind = Kind::other;
  }
  return m;
}

}  // namespace pellavo
