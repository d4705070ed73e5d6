/*
 * Checks three behaviours of the items in an edit: sampling motion keys over time, telling special
 * title items from plain ones, and turning cards into chat messages. Each test builds its values
 * in place and calls the model directly, without JSON or files. Exact numbers fix the easing
 * curve, and repeated calls fix that message ids depend on content.
 */
#include "editor/model/EditorEdit.h"
#include "engine/model/StudioScene.h"

#include <gtest/gtest.h>

using namespace pellavo;
using Key = EditorEdit::MotionKey;

TEST(EditorItems, MotionKeysEaseBetweenNeighboursAndHoldOutside) {
  // A key holds time, frame and opacity. The curve is 3u² − 2u³: at 0.25 it gives 0.1875 − 0.03125
  // = 0.15625, where a straight line would give 0.25.
  const std::vector<Key> keys{{0, {0, 0, 1, 1}, 0}, {1, {1, 0.5, 0.5, 1}, 1}};
  struct Case {
    double t;
    double x;
  };
  for (const Case c : {Case{0.5, 0.5}, Case{0.25, 0.15625}, Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{5, 1}}) {
    SCOPED_TRACE(c.t);
    const auto s = sampleMotionKeys(keys, c.t);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->frame.x, c.x);
    EXPECT_DOUBLE_EQ(s->opacity, c.x);  // opacity runs 0 → 1 like x
  }
  EXPECT_DOUBLE_EQ(sampleMotionKeys(keys, 0.5)->frame.w, 0.75);
  // No keys give no sample, which differs from a sample at rest.
  EXPECT_FALSE(sampleMotionKeys({}, 0.5));

  // One key holds everywhere; two keys at one time give the first at it and the last after it.
  const Key only{2, {0.2, 0.2, 0.6, 0.6}, 0.4};
  EXPECT_EQ(sampleMotionKeys({only}, -3)->frame, only.frame);
  EXPECT_EQ(sampleMotionKeys({only}, 30)->opacity, 0.4);
  const std::vector<Key> twins{{1, {0, 0, 1, 1}, 0.1}, {1, {1, 1, 1, 1}, 0.9}};
  EXPECT_DOUBLE_EQ(sampleMotionKeys(twins, 1)->opacity, 0.1);
  EXPECT_DOUBLE_EQ(sampleMotionKeys(twins, 1.01)->opacity, 0.9);
}

TEST(EditorItems, AdjustPageOrCardMakeASpecialItemEvenWhenEmpty) {
  EditorEdit::TitleItem title;
  EXPECT_FALSE(title.isSpecialItem());
  // The optional holds a null string here and still counts: being set decides, not the content.
  // Each member is reset before the next is set, so one at a time is tested.
  title.adjust = QString();
  EXPECT_TRUE(title.isSpecialItem());
  title.adjust.reset();
  title.page = QStringLiteral("kit:a/b");
  EXPECT_TRUE(title.isSpecialItem());
  title.page.reset();
  title.card = EditorEdit::Card{};
  EXPECT_TRUE(title.isSpecialItem());
}

TEST(EditorItems, CardsBecomeChatMessagesByExactKind) {
  const QUuid item = QUuid::createUuid();
  struct Case {
    const char* kind;
    ChatMessage::Kind expected;
  };
  // Kinds match by exact case, and anything else becomes a plain message: "Follow" isn't a follow.
  // The detail "6 ay" passes unchanged into the kinds that carry a text.
  const Case cases[] = {
      {"follow", ChatMessage::Follow{}},
      {"Follow", ChatMessage::Message{}},
      {"chat", ChatMessage::Message{}},
      {"", ChatMessage::Message{}},
      {"subscription", ChatMessage::Subscription{"6 ay"}},
      {"superChat", ChatMessage::SuperChat{"6 ay"}},
      {"member", ChatMessage::Member{"6 ay"}},
      {"gift", ChatMessage::Gift{"6 ay"}},
      {"tip", ChatMessage::Tip{"6 ay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const EditorEdit::Card card{c.kind, "twitch", "Ayşe", "Selam", "6 ay"};
    const ChatMessage m = card.chatMessage(item);
    EXPECT_EQ(m.kind, c.expected);
    EXPECT_EQ(m.platform, Platform::twitch);
    EXPECT_EQ(m.author, "Ayşe");
    EXPECT_EQ(m.text, "Selam");
    // The id begins with the item's UUID, so cards of different items can't share one.
    EXPECT_TRUE(m.id.startsWith(uuidText(item) + "-"));
    EXPECT_EQ(m.id, card.chatMessage(item).id);  // the same card, the same id
    EXPECT_FALSE(m.owner || m.mod || m.color || m.avatar || m.support);
  }
  // An empty detail is still the tip's text; an unknown platform is YouTube.
  const ChatMessage tip = EditorEdit::Card{"tip", "nowhere", "a", "b", ""}.chatMessage(item);
  EXPECT_EQ(tip.kind, ChatMessage::Kind(ChatMessage::Tip{""}));
  EXPECT_EQ(tip.platform, Platform::youtube);
  const EditorEdit::Card tiktok{"chat", "tiktok", "a", "b", ""};
  const EditorEdit::Card other{"chat", "tiktok", "a", "c", ""};
  EXPECT_EQ(tiktok.chatMessage(item).platform, Platform::tiktok);
  // Only the text differs, b against c, so the rest of the id has to follow the card's content.
  EXPECT_NE(tiktok.chatMessage(item).id, other.chatMessage(item).id);
}
