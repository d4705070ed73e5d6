/*
 * Checks how Twitch event payloads become the chat's own events. Most cases are small JSON texts
 * passed through parseEvent; names, colours and tiers are also tested directly on their helpers.
 * An event may yield nothing, so much of the checking concerns what is deliberately ignored and
 * which fallback is used for a missing or odd field.
 */
#include "platforms/feeds/TwitchEventMapping.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Text that is not a JSON object gives an empty object, so a typo in a payload looks like an event
// without fields instead of an error.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Gives a value just when the event yields exactly one result and that is a message. No result,
// several results and another kind of event all come back as nullopt.
std::optional<ChatMessage> onlyMessage(const QString& type, const char* event) {
  const auto events = twitch::parseEvent(type, json(event));
  if (events.size() != 1 || !std::holds_alternative<twitch::MessageEvent>(events[0])) return std::nullopt;
  return std::get<twitch::MessageEvent>(events[0]).message;
}

TEST(TwitchEventMapping, ChatMessages) {
  const QString type = QStringLiteral("channel.chat.message");
  // Whitespace alone is no message, so nothing reaches the chat.
  EXPECT_TRUE(twitch::parseEvent(type, json(R"({"message_id":"1","message":{"text":"  \n "}})")).isEmpty());

  auto cheerOnly = onlyMessage(type, R"({"message_id":"2","cheer":{"bits":100},
      "message":{"text":"Cheer100","fragments":[{"type":"cheermote","text":"Cheer100"}]}})");
  ASSERT_TRUE(cheerOnly);
  // The cheer word is taken out of the text, which leaves it empty. The message is kept all the
  // same, because the 100 bits are what it reports.
  EXPECT_EQ(cheerOnly->text, QString());
  EXPECT_EQ(cheerOnly->kind, ChatMessage::Kind(ChatMessage::Tip{QStringLiteral("100 Bits")}));
  EXPECT_EQ(cheerOnly->support, (ChatMessage::Support{ChatMessage::Support::Unit::bits, 100, std::nullopt, 1}));

  auto cheer = onlyMessage(type, R"({"message_id":"3","cheer":{"bits":"5"},
      "message":{"text":"Cheer5  harika   yayın","fragments":[{"type":"cheermote","text":"Cheer5"},{"type":"text","text":"  harika   yayın"}]}})");
  ASSERT_TRUE(cheer);
  // Bits given as text are accepted. What remains after the cheer word is trimmed and its runs of
  // spaces are reduced to one.
  EXPECT_EQ(cheer->text, QStringLiteral("harika yayın"));

  auto plain = onlyMessage(type, R"({"message_id":"4","message":{"text":" selam "},"chatter_user_id":"9",
      "broadcaster_user_id":"9","chatter_user_name":"Deniz","chatter_user_login":"deniz","color":"#1E90FF",
      "badges":[{"set_id":"broadcaster"},{"set_id":"moderator"}]})");
  ASSERT_TRUE(plain);
  // Message ids get the "tw-" prefix, and removals must use the same form to find the message.
  EXPECT_EQ(plain->id, QStringLiteral("tw-4"));
  EXPECT_EQ(plain->text, QStringLiteral("selam"));
  EXPECT_EQ(plain->author, QStringLiteral("Deniz"));
  EXPECT_EQ(plain->color, QStringLiteral("#1E90FF"));
  EXPECT_TRUE(plain->owner);
  EXPECT_TRUE(plain->mod);
  EXPECT_EQ(plain->sender, QStringLiteral("9"));
  EXPECT_EQ(plain->platform, Platform::twitch);
}

TEST(TwitchEventMapping, NamesColoursAndTiers) {
  // A payload and the name it should be shown under.
  struct Case {
    const char* event;
    QString name;
  } names[] = {
      {R"({"chatter_user_name":"DENIZ","chatter_user_login":"deniz"})", QStringLiteral("DENIZ")},
      {R"({"chatter_user_name":"デニズ","chatter_user_login":"deniz"})", QStringLiteral("デニズ (deniz)")},
      {R"({"chatter_user_login":"deniz"})", QStringLiteral("deniz")},
      {R"({})", QStringLiteral("?")},
  };
  // A name that differs from the login just by case stands alone. One in another script gets the
  // login in brackets, so the account can be recognised. Without a name the login is used, and
  // without either a "?".
  for (const auto& c : names) EXPECT_EQ(twitch::displayName(json(c.event), QStringLiteral("chatter")), c.name) << c.event;

  // A colour is taken only as "#" with six hex digits; the short form, names and empty text give
  // none.
  for (auto [event, colour] : {std::pair{R"({"color":"#A1B2C3"})", std::optional<QString>(QStringLiteral("#A1B2C3"))},
                               {R"({"color":"#ABC"})", std::nullopt},
                               {R"({"color":"red"})", std::nullopt},
                               {R"({"color":""})", std::nullopt}})
    EXPECT_EQ(twitch::chatColor(json(event)), colour) << event;

  // The tiers come as "1000", "2000" and "3000". A missing or unknown value counts as tier 1, so a
  // subscription is never left without one.
  for (auto [event, tier] : {std::pair{R"({"t":"3000"})", 3}, {R"({"t":"2000"})", 2}, {R"({"t":"1000"})", 1},
                             {R"({})", 1}, {R"({"t":"Prime"})", 1}})
    EXPECT_EQ(twitch::tier(json(event), QStringLiteral("t")), tier) << event;
}

TEST(TwitchEventMapping, ChatNotifications) {
  const QString type = QStringLiteral("channel.chat.notification");
  // One notification, the kind it should map to and the amount it should count for.
  struct Case {
    const char* event;
    std::optional<ChatMessage::Kind> kind;  // none: no event
    // 0 leaves the support unchecked, as for the raids, which may have none.
    double amount;
  } cases[] = {
      {R"({"message_id":"a","notice_type":"resub","resub":{"cumulative_months":1}})", ChatMessage::Subscription{}, 1},
      {R"({"message_id":"a","notice_type":"resub","resub":{"cumulative_months":12}})",
       ChatMessage::Subscription{QStringLiteral("12. ay")}, 1},
      {R"({"message_id":"a","notice_type":"sub_gift","sub_gift":{"community_gift_id":"c1"}})", std::nullopt, 0},
      {R"({"message_id":"a","notice_type":"community_sub_gift","community_sub_gift":{"total":5}})",
       ChatMessage::Gift{QStringLiteral("5 abonelik hediye etti")}, 5},
      {R"({"message_id":"a","notice_type":"sub_gift","sub_gift":{"recipient_user_name":"Ada"}})",
       ChatMessage::Gift{QStringLiteral("Ada için abonelik hediye etti")}, 1},
      {R"({"message_id":"a","notice_type":"raid","raid":{"viewer_count":0}})", ChatMessage::Tip{QStringLiteral("Baskın")}, 0},
      {R"({"message_id":"a","notice_type":"raid","raid":{"viewer_count":120,"user_name":"Baskıncı"}})",
       ChatMessage::Tip{QStringLiteral("Baskın · 120 izleyici")}, 0},
      {R"({"message_id":"a","notice_type":"announcement"})", std::nullopt, 0},
      {R"({"notice_type":"sub"})", std::nullopt, 0},
  };
  // A first month carries no text, while the twelfth reads "12. ay". A single gift that names a
  // community gift is skipped: the community notice already counts all 5, and both together would
  // count it twice. A raid of 0 viewers omits the number, and a notice without a message id gives
  // nothing.
  for (const auto& c : cases) {
    auto m = onlyMessage(type, c.event);
    // Has to be an ASSERT: an unexpected difference would otherwise lead to reading an empty
    // optional below.
    ASSERT_EQ(m.has_value(), c.kind.has_value()) << c.event;
    if (!m) continue;
    EXPECT_EQ(m->kind, *c.kind) << c.event;
    if (c.amount > 0) {
      EXPECT_EQ(m->support->amount, c.amount) << c.event;
    }
  }
  auto anonymous = onlyMessage(type, R"({"message_id":"b","notice_type":"sub","chatter_is_anonymous":true,
      "chatter_user_name":"Gizli","sub":{"sub_tier":"2000"}})");
  ASSERT_TRUE(anonymous);
  // The anonymity flag wins over the name in the payload, so "Gizli" must not appear.
  EXPECT_EQ(anonymous->author, QStringLiteral("Anonim"));
  EXPECT_EQ(anonymous->support->tier, 2);
}

TEST(TwitchEventMapping, OtherTypes) {
  auto follow = onlyMessage(QStringLiteral("channel.follow"), R"({"user_id":"7","user_login":"ada"})");
  ASSERT_TRUE(follow);
  // The event has no message id, so one is built from the follower's. The same user following
  // again therefore gets the same id.
  EXPECT_EQ(follow->id, QStringLiteral("tw-follow-7"));
  EXPECT_EQ(follow->author, QStringLiteral("ada"));

  // The id carries the prefix given to chat messages, so "m1" removes the message known as
  // "tw-m1".
  EXPECT_EQ(twitch::parseEvent(QStringLiteral("channel.chat.message_delete"), json(R"({"message_id":"m1"})")),
            QList<twitch::Event>{twitch::RemovedEvent{QStringLiteral("tw-m1")}});
  EXPECT_EQ(twitch::parseEvent(QStringLiteral("channel.chat.clear_user_messages"), json(R"({"target_user_id":"u"})")),
            QList<twitch::Event>{twitch::RemovedUserEvent{QStringLiteral("u")}});
  EXPECT_EQ(twitch::parseEvent(QStringLiteral("channel.chat.clear"), json("{}")), QList<twitch::Event>{twitch::ClearedEvent{}});
  // An empty user name falls back to the login just as a missing one does, and a cost sent as text
  // becomes the number 50.
  EXPECT_EQ(twitch::parseEvent(QStringLiteral("channel.channel_points_custom_reward_redemption.add"),
                               json(R"({"user_id":"u","user_name":"","user_login":"ada","reward":{"title":"Şarkı","cost":"50"}})")),
            (QList<twitch::Event>{twitch::RewardEvent{QStringLiteral("u"), QStringLiteral("ada"), QStringLiteral("Şarkı"), 50, {}}}));
  // A choice without a vote count has 0 votes and stays in the list. The final true marks the poll
  // as ended.
  EXPECT_EQ(twitch::parseEvent(QStringLiteral("channel.poll.end"),
                               json(R"({"id":"p","choices":[{"title":"A","votes":3},{"title":"B"}]})")),
            (QList<twitch::Event>{twitch::PollEvent{QStringLiteral("p"), {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 0}}, true}}));
  // A poll without choices has nothing to show and is ignored.
  EXPECT_TRUE(twitch::parseEvent(QStringLiteral("channel.poll.begin"), json(R"({"id":"p"})")).isEmpty());
  // This type yields no event; the raids above are read from channel.chat.notification.
  EXPECT_TRUE(twitch::parseEvent(QStringLiteral("channel.raid"), json(R"({"id":"p"})")).isEmpty());
}

}  // namespace
}  // namespace pellavo
