/*
 * Turns a chat message's variant kind into the localized label that cards show, strips a platform
 * prefix from its id, and maps support units to fixed, unlocalized strings and back.
 */
#include "platforms/chatmessage/ChatMessage.h"

#include "support/Localized.h"

#include <array>

namespace pellavo {

std::optional<QString> ChatMessage::kindLabel() const {
  struct Label {
    std::optional<QString> operator()(const Message&) const { return std::nullopt; }
    std::optional<QString> operator()(const Follow&) const { return localized("Yeni takipçi"); }
    std::optional<QString> operator()(const SuperChat& k) const { return localized("Süper Sohbet · %@", k.text); }
    std::optional<QString> operator()(const Member& k) const { return k.text; }
    std::optional<QString> operator()(const Subscription& k) const {
      if (k.text.isEmpty()) return localized("Yeni abone");
      return localized("Abone · %@", k.text);
    }
    std::optional<QString> operator()(const Gift& k) const { return k.text; }
    std::optional<QString> operator()(const Tip& k) const { return k.text; }
  };
  // Every alternative of Kind needs an overload in Label, or this visit does not compile.
  return std::visit(Label{}, kind);
}

QString ChatMessage::platformMessageID() const {
  static const std::array<QLatin1String, 4> prefixes = {QLatin1String("yt-"), QLatin1String("tw-"),
                                                        QLatin1String("kick-"), QLatin1String("x-")};
  // At most one prefix comes off: "kick-42" gives "42", and an id with no listed prefix comes back
  // whole.
  for (const auto& prefix : prefixes)
    if (id.startsWith(prefix)) return id.mid(prefix.size());
  return id;
}

QString toString(ChatMessage::Support::Unit unit) {
  using U = ChatMessage::Support::Unit;
  switch (unit) {
    case U::money: return QStringLiteral("money");
    case U::bits: return QStringLiteral("bits");
    case U::kicks: return QStringLiteral("kicks");
    case U::subscription: return QStringLiteral("subscription");
    case U::membership: return QStringLiteral("membership");
  }
  // Reached only for a value outside the enum; gives a null string.
  return {};
}

// Compares against toString, so the match is exact and "Bits" gives nullopt. A new unit must join
// this list too, or its text cannot be read back.
std::optional<ChatMessage::Support::Unit> supportUnitFromString(const QString& text) {
  using U = ChatMessage::Support::Unit;
  for (U unit : {U::money, U::bits, U::kicks, U::subscription, U::membership})
    if (toString(unit) == text) return unit;
  return std::nullopt;
}

}  // namespace pellavo
