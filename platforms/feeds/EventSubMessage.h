#pragma once
// One text message of the EventSub WebSocket read into what the reader acts
// on. Anything that is not a JSON object with a text message type is ignored.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {

struct EventSubMessage {
  enum class Kind { ignored, welcome, notification, reconnect, revocation, other };
  Kind kind = Kind::ignored;
  // welcome
  std::optional<double> keepaliveSeconds;
  std::optional<QString> sessionID;
  // reconnect
  std::optional<QString> reconnectUrl;
  // notification (both present) and revocation
  std::optional<QString> subscriptionType;
  std::optional<QString> subscriptionStatus;
  std::optional<QJsonObject> event;

  static EventSubMessage read(const QByteArray& text);
};

}  // namespace pellavo
