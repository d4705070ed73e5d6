/*
 * Checks three parts of ChatMessage by value alone: the label shown for each kind, the platform's
 * own id taken out of the message id, and equality. The label and id tests run over small tables,
 * so a new case is one more row.
 */
#include "platforms/chatmessage/ChatMessage.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(ChatMessage, KindLabels) {
  // The Turkish source texts; the payloads of gifts, memberships and tips are never translated.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    ChatMessage::Kind kind;
    // An empty optional means the kind has no label at all, which is how a plain message is told
    // apart from one with an empty label.
    std::optional<QString> label;
  } cases[] = {
      {ChatMessage::Message{}, std::nullopt},
      {ChatMessage::Follow{}, QStringLiteral("Yeni takipçi")},
      {ChatMessage::Subscription{}, QStringLiteral("Yeni abone")},
      {ChatMessage::Subscription{QStringLiteral("Month 3")}, QStringLiteral("Abone · Month 3")},
      {ChatMessage::SuperChat{QStringLiteral("$5.00")}, QStringLiteral("Süper Sohbet · $5.00")},
      {ChatMessage::Gift{QStringLiteral("5 abonelik hediye etti")}, QStringLiteral("5 abonelik hediye etti")},
      {ChatMessage::Tip{QStringLiteral("100 Bits")}, QStringLiteral("100 Bits")},
  };
  for (const auto& c : cases) {
    ChatMessage m;
    m.kind = c.kind;
    EXPECT_EQ(m.kindLabel(), c.label);
  }
}

// A known prefix is removed once, so "tw-tw-1" keeps its second "tw-", while "demo-3-s2" passes
// through whole.
TEST(ChatMessage, PlatformMessageIdDropsOnePrefix) {
  for (auto [id, expected] : {std::pair{"kick-123", "123"}, {"x-follow-5", "follow-5"}, {"demo-3-s2", "demo-3-s2"},
                              {"tw-tw-1", "tw-1"}}) {
    ChatMessage m;
    m.id = QString::fromUtf8(id);
    EXPECT_EQ(m.platformMessageID(), QString::fromUtf8(expected));
  }
}

TEST(ChatMessage, EqualityCoversSupportAndKindPayload) {
  ChatMessage a;
  a.support = ChatMessage::Support{ChatMessage::Support::Unit::subscription, 1, std::nullopt, 1};
  ChatMessage b = a;
  // Only the tier differs here, so equality has to look inside the support value.
  b.support->tier = 2;
  EXPECT_NE(a, b);
  a.kind = ChatMessage::Gift{QStringLiteral("a")};
  b = a;
  b.kind = ChatMessage::Gift{QStringLiteral("b")};
  EXPECT_NE(a, b);
  EXPECT_EQ(supportUnitFromString(QStringLiteral("kicks")), ChatMessage::Support::Unit::kicks);
  // Unit names match case-sensitively; an unknown spelling gives no value.
  EXPECT_EQ(supportUnitFromString(QStringLiteral("Kicks")), std::nullopt);
}

}  // namespace
}  // namespace pellavo
