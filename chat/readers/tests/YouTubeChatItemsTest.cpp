// YouTube live-chat items turned into messages by type, money and membership
// support, dates with and without fractions, deletions and bans, and the
// quota error.

#include "chat/readers/YouTubeChatItems.h"
#include "net/api/Api.h"
#include "support/Localized.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Differs from the items' publishedAt by 5.123 s, so a test can tell a parsed time from the
// fallback.
const QDateTime kItemsNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Builds a complete item that parses as it stands. The extra snippet and author fields are laid
// over the defaults, so a test names only what it changes.
QJsonObject item(const QString& type, const QJsonObject& extraSnippet = {}, const QJsonObject& author = {}) {
  QJsonObject snippet{{QStringLiteral("type"), type},
                      {QStringLiteral("displayMessage"), QStringLiteral("görünen")},
                      {QStringLiteral("publishedAt"), QStringLiteral("2026-03-01T12:00:05.123Z")}};
  // insert replaces the value of an existing key, which lets a case override a default such as the
  // avatar.
  for (auto it = extraSnippet.begin(); it != extraSnippet.end(); ++it) snippet.insert(it.key(), it.value());
  QJsonObject details{{QStringLiteral("displayName"), QStringLiteral("Deniz")},
                      {QStringLiteral("channelId"), QStringLiteral("UC1")},
                      {QStringLiteral("profileImageUrl"), QStringLiteral("https://yt3.ggpht.com/a.jpg")}};
  for (auto it = author.begin(); it != author.end(); ++it) details.insert(it.key(), it.value());
  return QJsonObject{{QStringLiteral("id"), QStringLiteral("i1")}, {QStringLiteral("snippet"), snippet}, {QStringLiteral("authorDetails"), details}};
}

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

class YouTubeItems : public ::testing::Test {
 protected:
  // Turkish is needed for the expected labels; the destructor switches to English so that later
  // tests do not inherit it.
  YouTubeItems() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  ~YouTubeItems() override { forTesting::setRunningLanguage(QStringLiteral("en")); }
};

// Runs one item per row through parseItem and compares kind, text and support, then the common
// fields that no row changes.
TEST_F(YouTubeItems, KindsTextsAndSupport) {
  using S = ChatMessage::Support;
  using U = S::Unit;
  struct Case {
    QJsonObject item;
    ChatMessage::Kind kind;
    QString text;
    std::optional<S> support;
  };
  // The rows cover amounts as text and as a number: "5000000" gives 5 and 2000000 gives 2. The
  // displayed "₺50,00" and the counted 5 come from separate fields, and neither is derived from
  // the other. A zero amount keeps the Super Chat but drops its support, and rows without details
  // show the fall-backs: no month, and one gifted membership.
  const Case cases[] = {
      {item(QStringLiteral("textMessageEvent")), ChatMessage::Message{}, QStringLiteral("görünen"), std::nullopt},
      {item(QStringLiteral("superChatEvent"), json(R"({"superChatDetails":{"userComment":"helal","amountDisplayString":"₺50,00","amountMicros":"5000000","currency":"TRY"}})")),
       ChatMessage::SuperChat{QStringLiteral("₺50,00")}, QStringLiteral("helal"), S{U::money, 5, QStringLiteral("TRY"), 1}},
      {item(QStringLiteral("superChatEvent"), json(R"({"superChatDetails":{"amountMicros":"0","amountDisplayString":"$0"}})")),
       ChatMessage::SuperChat{QStringLiteral("$0")}, QString(), std::nullopt},
      {item(QStringLiteral("superStickerEvent"), json(R"({"superStickerDetails":{"amountMicros":2000000}})")),
       ChatMessage::SuperChat{QString()}, QStringLiteral("Süper Çıkartma"), S{U::money, 2, std::nullopt, 1}},
      {item(QStringLiteral("newSponsorEvent")), ChatMessage::Member{QStringLiteral("Yeni üye")}, QStringLiteral("görünen"),
       S{U::membership, 1, std::nullopt, 1}},
      {item(QStringLiteral("memberMilestoneChatEvent"), json(R"({"memberMilestoneChatDetails":{"memberMonth":"6","userComment":"altı ay"}})")),
       ChatMessage::Member{QStringLiteral("Üyelik · 6. ay")}, QStringLiteral("altı ay"), S{U::membership, 1, std::nullopt, 1}},
      {item(QStringLiteral("memberMilestoneChatEvent")), ChatMessage::Member{QStringLiteral("Üyelik")}, QString(),
       S{U::membership, 1, std::nullopt, 1}},
      {item(QStringLiteral("membershipGiftingEvent")), ChatMessage::Gift{QStringLiteral("1 üyelik hediye etti")}, QString(),
       S{U::membership, 1, std::nullopt, 1}},
      {item(QStringLiteral("membershipGiftingEvent"), json(R"({"membershipGiftingDetails":{"giftMembershipsCount":5}})")),
       ChatMessage::Gift{QStringLiteral("5 üyelik hediye etti")}, QString(), S{U::membership, 5, std::nullopt, 1}},
  };
  for (const Case& c : cases) {
    const auto m = youtube::parseItem(c.item, kItemsNow);
    ASSERT_TRUE(m);
    // The rows share the checks below, so the trace adds the snippet type to a failure message.
    SCOPED_TRACE(c.item.value(QStringLiteral("snippet")).toObject().value(QStringLiteral("type")).toString().toStdString());
    EXPECT_EQ(m->kind, c.kind);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->support, c.support);
    EXPECT_EQ(m->id, QStringLiteral("yt-i1"));
    EXPECT_EQ(m->sender, QStringLiteral("UC1"));
    // The fraction .123 has to survive as milliseconds; kItemsNow here would mean that the date
    // was not read.
    EXPECT_EQ(m->time, QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5, 123), Qt::UTC));
  }
}

TEST_F(YouTubeItems, FallBacksAndUnknownTypes) {
  // This item has no authorDetails and a date that is plain text, so each fall-back is used at
  // once.
  QJsonObject bare{{QStringLiteral("id"), QStringLiteral("i2")},
                   {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("type"), QStringLiteral("textMessageEvent")},
                                                           {QStringLiteral("publishedAt"), QStringLiteral("dün")}}}};
  const auto m = youtube::parseItem(bare, kItemsNow);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->author, QStringLiteral("?"));
  EXPECT_EQ(m->time, kItemsNow);
  EXPECT_FALSE(m->owner || m->mod || m->sender || m->avatar);
  // Everything but the type is valid, so the unknown type alone causes the refusal.
  EXPECT_FALSE(youtube::parseItem(item(QStringLiteral("pollEvent")), kItemsNow));
  QJsonObject noID = item(QStringLiteral("textMessageEvent"));
  // The id is removed from an otherwise good item, to show that it is required.
  noID.remove(QStringLiteral("id"));
  EXPECT_FALSE(youtube::parseItem(noID, kItemsNow));

  EXPECT_EQ(youtube::youtubeDate(QStringLiteral("2026-03-01T12:00:05Z")), QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5), Qt::UTC));
  // The offset is applied: 15:00:05.5 at +03:00 is 12:00:05.500 in UTC.
  EXPECT_EQ(youtube::youtubeDate(QStringLiteral("2026-03-01T15:00:05.5+03:00")),
            QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5, 500), Qt::UTC));
}

TEST_F(YouTubeItems, AvatarsOnlyOverHttpsToOutsideHosts) {
  // The addresses fail for different reasons: a scheme other than https, a loopback or private
  // host in name, IPv4 or IPv6 form, and a user name before the host.
  for (const char* bad : {"file:///etc/passwd", "http://yt3.ggpht.com/a.jpg", "https://127.0.0.1/a.jpg", "https://localhost/a.jpg",
                          "https://192.168.1.2/a.jpg", "https://[::1]/a.jpg", "https://user@yt3.ggpht.com/a.jpg"}) {
    const auto m = youtube::parseItem(item(QStringLiteral("textMessageEvent"), {},
                                           QJsonObject{{QStringLiteral("profileImageUrl"), QString::fromLatin1(bad)}}),
                                      kItemsNow);
    // The message itself is still made; a refused address costs only the picture.
    EXPECT_FALSE(m->avatar) << bad;
  }
  // The default address is the counterpart: the same host over https and without a user name is
  // kept unchanged.
  const auto good = youtube::parseItem(item(QStringLiteral("textMessageEvent")), kItemsNow);
  EXPECT_EQ(good->avatar, QUrl(QStringLiteral("https://yt3.ggpht.com/a.jpg")));
}

// One item of each sort: a message, a deletion with id and type, and a ban with neither.
TEST_F(YouTubeItems, DeletionsAndBansAreReadFromEveryItem) {
  const QList<QJsonObject> items{
      item(QStringLiteral("textMessageEvent")),
      json(R"({"id":"d","snippet":{"type":"messageDeletedEvent","messageDeletedDetails":{"deletedMessageId":"i0"}}})"),
      json(R"({"snippet":{"userBannedDetails":{"bannedUserDetails":{"channelId":"UC9"}}}})"),
  };
  const youtube::Batch batch = youtube::parseItems(items, kItemsNow);
  // The deletion has an id and a type but is no message type, so only the first item counts.
  EXPECT_EQ(batch.messages.size(), 1);
  // The id is YouTube's own, without the yt- prefix that parsed messages carry.
  EXPECT_EQ(batch.deleted, QStringList{QStringLiteral("i0")});
  EXPECT_EQ(batch.banned, QStringList{QStringLiteral("UC9")});
  // An empty list gives an empty batch, not a failure.
  EXPECT_EQ(youtube::parseItems({}, kItemsNow), youtube::Batch{});
}

TEST(YouTubeQuota, OnlyA403ThatSpeaksOfTheQuota) {
  // The capital Q shows that letter case does not matter.
  EXPECT_TRUE(youtube::isQuotaError(API::Failure{403, QStringLiteral("You have exceeded your Quota."), std::nullopt}.toFailure()));
  // The right status without the word is not enough, and in the next line neither is the word with
  // status 429.
  EXPECT_FALSE(youtube::isQuotaError(API::Failure{403, QStringLiteral("forbidden"), std::nullopt}.toFailure()));
  EXPECT_FALSE(youtube::isQuotaError(API::Failure{429, QStringLiteral("quota"), std::nullopt}.toFailure()));
  // This failure holds both the word and 403 but was not made from an API::Failure, so it does not
  // count.
  EXPECT_FALSE(youtube::isQuotaError(makeFailure(QStringLiteral("quota"), QStringLiteral("transport"), {}, 403)));
}

}  // namespace
}  // namespace pellavo
