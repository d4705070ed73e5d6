// Kick publications turned into chat lines, events, removals and follower
// counts: event names with or without namespace, payloads as text or object,
// the fall-backs of missing fields, and emote tokens.

#include "chat/readers/KickChatEvents.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using kick::Followers;
using kick::Output;
using kick::Removed;

// Builds the expected one-element list, so a comparison also fails on any extra output.
QList<Output> removed(Removed::Kind kind, const QString& value = {}) { return {Output(Removed{kind, value})}; }

// The quarter second is deliberate: it appears in the ids that are built from the time.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0, 0, 250), Qt::UTC);

QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Wraps a payload as a publication, either as a nested object or as compact JSON text. The slug is
// fixed to "kanal", which the owner check relies on.
QList<Output> run(const QString& event, const QJsonObject& payload, bool asText = false) {
  QJsonObject pub{{QStringLiteral("event"), event}};
  if (asText)
    pub.insert(QStringLiteral("data"), QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
  else
    pub.insert(QStringLiteral("data"), payload);
  return kick::translate(pub, QStringLiteral("kanal"), kNow);
}

ChatMessage only(const QList<Output>& out) {
  // EXPECT does not end the helper, so an empty list has to be caught below before its first
  // element is read. An output of another type makes std::get throw.
  EXPECT_EQ(out.size(), 1);
  return out.isEmpty() ? ChatMessage{} : std::get<ChatMessage>(out[0]);
}

class KickEvents : public ::testing::Test {
 protected:
  // The expected labels are Turkish. The destructor switches to English so that the setting does
  // not carry over into later tests.
  KickEvents() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  ~KickEvents() override { forTesting::setRunningLanguage(QStringLiteral("en")); }
};

TEST_F(KickEvents, ChatLineWithNamespaceOrBareAndPayloadAsTextOrObject) {
  const QJsonObject payload = object(R"({"id":"abc","content":"selam [emote:12:wave] millet",
      "sender":{"id":77,"username":"Kanal","identity":{"color":"#53FC18","badges":[{"type":"vip"},{"type":"moderator"}]}}})");
  // Two names and two payload forms make four combinations, which must all give the same message.
  for (const QString& name : {QStringLiteral("App\\Events\\ChatMessageEvent"), QStringLiteral("ChatMessageEvent")}) {
    for (bool asText : {false, true}) {
      const ChatMessage m = only(run(name, payload, asText));
      EXPECT_EQ(m.id, QStringLiteral("kick-abc"));
      EXPECT_EQ(m.platform, Platform::kick);
      EXPECT_EQ(m.author, QStringLiteral("Kanal"));
      // The emote token leaves only its name in the text.
      EXPECT_EQ(m.text, QStringLiteral("selam wave millet"));
      EXPECT_EQ(m.color, QStringLiteral("#53FC18"));
      EXPECT_TRUE(m.owner);  // differs from the slug only in case
      // The moderator badge is second in the list, so looking at the first badge alone would miss
      // it.
      EXPECT_TRUE(m.mod);
      EXPECT_EQ(m.sender, QStringLiteral("77"));
      EXPECT_EQ(m.time, kNow);
      // Fields the payload does not supply stay empty rather than holding default text.
      EXPECT_FALSE(m.avatar || m.handle || m.room || m.support);
    }
  }
  // A numeric id, no badges of the moderator type.
  const ChatMessage plain = only(run(QStringLiteral("ChatMessageEvent"),
                                     object(R"({"id":5,"content":"x","sender":{"username":"biri","identity":{"badges":[{"type":"og"}]}}})")));
  // The number 5 becomes text behind the prefix. With no sender id and no color, those fields stay
  // empty.
  EXPECT_EQ(plain.id, QStringLiteral("kick-5"));
  EXPECT_FALSE(plain.mod || plain.owner || plain.sender || plain.color);
}

TEST_F(KickEvents, IncompleteChatLinesGiveNothing) {
  // In turn: content missing, a username that is a number, and content that is a number.
  for (const char* json : {R"({"sender":{"username":"a"}})", R"({"content":"x","sender":{"username":5}})",
                           R"({"content":7,"sender":{"username":"a"}})"})
    EXPECT_TRUE(run(QStringLiteral("ChatMessageEvent"), object(json)).isEmpty()) << json;
  EXPECT_TRUE(kick::translate(object(R"({"data":{}})"), QStringLiteral("k"), kNow).isEmpty());  // no event name
  EXPECT_TRUE(run(QStringLiteral("PinnedMessageCreatedEvent"), {}).isEmpty());
  // The payload is complete, so only the lower-case name can be the cause: event names match by
  // exact case.
  EXPECT_TRUE(run(QStringLiteral("chatmessageevent"), object(R"({"content":"x","sender":{"username":"a"}})")).isEmpty());
}

TEST_F(KickEvents, Removals) {
  // The removal carries the kick- prefix, the same form as ChatMessage::id, so the two can be
  // compared directly.
  EXPECT_EQ(run(QStringLiteral("MessageDeletedEvent"), object(R"({"message":{"id":"m1"}})")),
            removed(Removed::Kind::message, QStringLiteral("kick-m1")));
  // A numeric id is not accepted here, although a chat line turns the number 5 into "kick-5".
  EXPECT_TRUE(run(QStringLiteral("MessageDeletedEvent"), object(R"({"message":{"id":1}})")).isEmpty());
  // Number and text give the same "42", the form in which a chat line stores its sender.
  for (const char* json : {R"({"user":{"id":42}})", R"({"user":{"id":"42"}})"})
    EXPECT_EQ(run(QStringLiteral("UserBannedEvent"), object(json)), removed(Removed::Kind::user, QStringLiteral("42")));
  // A payload text that is no object still clears.
  QJsonObject pub{{QStringLiteral("event"), QStringLiteral("ChatroomClearEvent")}, {QStringLiteral("data"), QStringLiteral("[1]")}};
  // "[1]" is valid JSON but an array. Clearing needs nothing from the payload, so it still takes
  // effect.
  EXPECT_EQ(kick::translate(pub, QStringLiteral("k"), kNow), removed(Removed::Kind::cleared));
}

TEST_F(KickEvents, SubscriptionsAndGifts) {
  struct Case {
    const char* json;
    const char* detail;
  };
  // Only a month above 1 is shown: 2 gives "2. ay", while 1, an unreadable value and a missing one
  // give an empty detail.
  for (const Case& c : {Case{R"({"username":"abone","months":2})", "2. ay"}, Case{R"({"username":"abone","months":1})", ""},
                        Case{R"({"username":"abone","months":"x"})", ""}, Case{R"({"username":"abone"})", ""}}) {
    const ChatMessage m = only(run(QStringLiteral("SubscriptionEvent"), object(c.json)));
    EXPECT_EQ(m.kind, ChatMessage::Kind(ChatMessage::Subscription{QString::fromUtf8(c.detail)})) << c.json;
    EXPECT_EQ(m.support, (ChatMessage::Support{ChatMessage::Support::Unit::subscription, 1, std::nullopt, 1}));
    // The payload has no id, so one is built from the name and the time: kNow is 1772366400 s
    // since the epoch plus 250 ms, hence the .25.
    EXPECT_EQ(m.id, QStringLiteral("kick-sub-abone-1772366400.25"));
  }
  // Even an empty payload gives a line, with "?" as its author.
  EXPECT_EQ(only(run(QStringLiteral("SubscriptionEvent"), {})).author, QStringLiteral("?"));

  const ChatMessage five = only(run(QStringLiteral("GiftedSubscriptionsEvent"),
                                    object(R"({"gifter_username":"comert","gifted_usernames":["a","b","c","d","e"]})")));
  EXPECT_EQ(five.kind, ChatMessage::Kind(ChatMessage::Gift{QStringLiteral("5 abonelik hediye etti")}));
  // The amount is the number of listed names: five entries give 5.
  EXPECT_EQ(five.support->amount, 5);
  // With neither gifter nor names, the gift is anonymous and counts as one.
  const ChatMessage anonymous = only(run(QStringLiteral("GiftedSubscriptionsEvent"), {}));
  EXPECT_EQ(anonymous.author, QStringLiteral("Anonim"));
  EXPECT_EQ(anonymous.support->amount, 1);
}

TEST_F(KickEvents, FollowersAndFollows) {
  EXPECT_EQ(run(QStringLiteral("FollowersUpdated"), object(R"({"followersCount":120})")), QList<Output>{Output(Followers{120})});
  // One publication can give two outputs. The count, here sent as text, comes first and the follow
  // second.
  const auto both = run(QStringLiteral("FollowersUpdated"), object(R"({"followersCount":"121","followed":true,"username":"yeni"})"));
  // Ends the test on a wrong size, before the elements are read by index.
  ASSERT_EQ(both.size(), 2);
  EXPECT_EQ(both[0], Output(Followers{121}));
  const ChatMessage follow = std::get<ChatMessage>(both[1]);
  EXPECT_EQ(follow.id, QStringLiteral("kick-follow-yeni"));  // the same user gives the same id, so a repeat is dropped
  EXPECT_EQ(follow.kind, ChatMessage::Kind(ChatMessage::Follow{}));
  // Without a count no Followers output is made, and the follow stands alone.
  EXPECT_EQ(run(QStringLiteral("FollowersUpdated"), object(R"({"followed":true,"username":"yeni"})")).size(), 1);
}

TEST_F(KickEvents, KicksTips) {
  // The sender id arrives as text here, and the gift's own message becomes the line's text.
  const ChatMessage tip = only(run(QStringLiteral("KicksGifted"),
                                   object(R"({"id":"g1","sender":{"id":"9","username":"bagisci"},"gift":{"amount":100,"message":"helal"}})")));
  EXPECT_EQ(tip.id, QStringLiteral("kick-kicks-g1"));
  EXPECT_EQ(tip.kind, ChatMessage::Kind(ChatMessage::Tip{QStringLiteral("100 KICKs")}));
  EXPECT_EQ(tip.text, QStringLiteral("helal"));
  EXPECT_EQ(tip.sender, QStringLiteral("9"));
  EXPECT_EQ(tip.support, (ChatMessage::Support{ChatMessage::Support::Unit::kicks, 100, std::nullopt, 1}));
  // An amount of 0 still gives a visible tip, but no support that would count toward a total.
  const ChatMessage none = only(run(QStringLiteral("KicksGifted"), object(R"({"gift":{"amount":0}})")));
  EXPECT_EQ(none.kind, ChatMessage::Kind(ChatMessage::Tip{QStringLiteral("0 KICKs")}));
  EXPECT_FALSE(none.support);
  EXPECT_EQ(none.author, QStringLiteral("?"));
}

TEST(KickEmotes, TokensBecomeTheirLastPart) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The last non-empty part wins: "[emote:12:wave]" gives "wave", "[emote:12:]" falls back to
  // "12", and "[emote:]" leaves nothing. A token without its closing bracket stays as written, and
  // several tokens in one text are each replaced.
  for (const Case& c : {Case{"[emote:12:wave] selam", "wave selam"}, Case{"a [emote:12:] b", "a 12 b"},
                        Case{"x [emote:1:a] y [emote:2:b]", "x a y b"}, Case{"açık [emote:3:kalp kaldı", "açık [emote:3:kalp kaldı"},
                        Case{"düz metin", "düz metin"}, Case{"[emote:] z", " z"}})
    EXPECT_EQ(kick::stripEmotes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
}  // namespace pellavo
