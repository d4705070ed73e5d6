#pragma once
// One chat line or stream event as the stage lists it: the part of the chat
// hub's message that the side panel shows. A plain value, compared whole.

#include <QDateTime>
#include <QString>

#include <optional>

namespace pellavo {

struct StageChatLine {
  enum class Kind { message, follow, superChat, member, subscription, gift, tip };

  QString id;        // unique across platforms
  QString platform;  // "youtube", "twitch", "kick", "x"
  QString author;
  QString text;      // may be empty for events
  std::optional<QString> color;  // the author's name colour, "#RRGGBB"
  Kind kind = Kind::message;
  QString kindText;  // the event's display text (superChat, member, subscription, gift, tip)
  QDateTime time;
  bool owner = false;
  bool mod = false;

  bool operator==(const StageChatLine&) const = default;

  bool isEvent() const { return kind != Kind::message; }
  // The label of the kind for cards and lines; empty for a plain message.
  QString kindLabel() const;
};

// The display name of a platform id ("youtube" → "YouTube").
QString platformDisplayName(const QString& platform);

// The body of a stage chat line: a plain message's text; an event's text, or
// its kind label when it has none; two spaces in front unless it is empty.
QString chatLineBody(const StageChatLine& m);

}  // namespace pellavo
