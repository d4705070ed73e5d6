#pragma once
// One EventSub notification (its subscription type and "event" object) turned
// into what the chat hub and the interactions act on. Pure apart from the
// clock and the string table; a missing required member gives no event.

#include "platforms/chatmessage/ChatMessage.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <variant>

namespace pellavo::twitch {

struct MessageEvent {
  ChatMessage message;
  bool operator==(const MessageEvent&) const = default;
};
struct RemovedEvent {  // one message, already in the "tw-" form
  QString id;
  bool operator==(const RemovedEvent&) const = default;
};
struct RemovedUserEvent {  // every message of one Twitch user id
  QString userID;
  bool operator==(const RemovedUserEvent&) const = default;
};
struct RewardEvent {
  QString user;
  QString name;
  QString title;
  int64_t cost = 0;
  QString text;
  bool operator==(const RewardEvent&) const = default;
};
struct PollEvent {
  QString id;
  QList<QPair<QString, int64_t>> choices;  // title, votes
  bool ended = false;
  bool operator==(const PollEvent&) const = default;
};
struct ClearedEvent {
  bool operator==(const ClearedEvent&) const = default;
};

using Event = std::variant<MessageEvent, RemovedEvent, RemovedUserEvent, RewardEvent, PollEvent, ClearedEvent>;

// At most one event per notification.
QList<Event> parseEvent(const QString& type, const QJsonObject& event);

// "name (login)" when they differ beyond case; the login or "?" when a name is missing.
QString displayName(const QJsonObject& event, const QString& prefix);
std::optional<QString> chatColor(const QJsonObject& event);
int tier(const QJsonObject& event, const QString& path);

}  // namespace pellavo::twitch
