#pragma once
// One publication of Kick's chat socket (its event name and payload) turned
// into the hub's terms: chat lines and stream events, removals, and the
// follower count. Pure apart from the clock and random ids; missing or
// mistyped fields make the event, or the one field, fall back.

#include "platforms/chatmessage/ChatMessage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <variant>

namespace pellavo::kick {

struct Removed {
  enum class Kind { message, user, cleared };
  Kind kind = Kind::cleared;
  QString value;  // "kick-" + the message id, or the user's id in decimal
  bool operator==(const Removed&) const = default;
};
struct Followers {
  int64_t count = 0;
  bool operator==(const Followers&) const = default;
};
using Output = std::variant<ChatMessage, Removed, Followers>;

// In the order the callbacks are called (a follower count before its follow event).
QList<Output> translate(const QJsonObject& publication, const QString& slug, const QDateTime& now);

// "[emote:<id>:<name>]" tokens become their last part.
QString stripEmotes(const QString& text);

}  // namespace pellavo::kick
