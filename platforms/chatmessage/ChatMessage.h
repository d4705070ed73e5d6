#pragma once
// One chat line or stream event from any platform, as the readers make it and
// the chat hub, overlays and moderation read it. It has no stored form of its
// own: whoever saves or sends chat copies the fields it needs.

#include "platforms/account/Platform.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace pellavo {

struct ChatMessage {
  struct Message { bool operator==(const Message&) const = default; };
  struct Follow { bool operator==(const Follow&) const = default; };
  // Each event below carries its display text.
  struct SuperChat { QString text; bool operator==(const SuperChat&) const = default; };
  struct Member { QString text; bool operator==(const Member&) const = default; };
  struct Subscription { QString text; bool operator==(const Subscription&) const = default; };
  struct Gift { QString text; bool operator==(const Gift&) const = default; };
  struct Tip { QString text; bool operator==(const Tip&) const = default; };
  using Kind = std::variant<Message, Follow, SuperChat, Member, Subscription, Gift, Tip>;

  struct Support {
    enum class Unit { money, bits, kicks, subscription, membership };
    Unit unit = Unit::money;
    double amount = 0;
    std::optional<QString> currency;  // ISO code, for money
    int tier = 0;
    bool operator==(const Support&) const = default;
  };

  QString id;  // platform prefix + the platform's own id
  Platform platform = Platform::custom;
  QString author;
  QString text;
  std::optional<QString> color;  // "#RRGGBB"
  std::optional<QUrl> avatar;
  Kind kind = Message{};
  QDateTime time;
  bool owner = false;
  std::optional<QString> handle;
  std::optional<QString> sender;  // what the platform's removal and ban events name
  bool mod = false;
  std::optional<QString> room;
  std::optional<Support> support;

  bool isEvent() const { return !std::holds_alternative<Message>(kind); }
  // What chat and alert cards show for the kind; none for a plain message.
  std::optional<QString> kindLabel() const;
  // The id without the first matching platform prefix.
  QString platformMessageID() const;

  bool operator==(const ChatMessage&) const = default;
};

QString toString(ChatMessage::Support::Unit unit);
std::optional<ChatMessage::Support::Unit> supportUnitFromString(const QString& text);

}  // namespace pellavo
