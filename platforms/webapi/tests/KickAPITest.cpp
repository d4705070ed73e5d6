#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/testing/KickStandIn.h"
#include "platforms/webapi/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::testing::KickStandIn;

namespace {

class Kick : public ::testing::Test {
 protected:
  KickStandIn kick;
  pellavo::test::PointedEndpoints endpoints{QJsonObject{{QStringLiteral("kickAPI"), kick.base().toString()},
                                                        {QStringLiteral("kickWeb"), kick.base().toString()},
                                                        {QStringLiteral("kickOAuth"), kick.base().toString()}}};
  const QString token = QStringLiteral("erisim-1");

  // Needs at least one matching request in the log, because last() may not be called on an empty
  // list. The tests therefore assert that the call succeeded before they ask for its body.
  QJsonObject lastBody(const QByteArray& method, const QByteArray& path) const {
    return KickStandIn::json(kick.requestsTo(method, path).last());
  }
};

}  // namespace

TEST_F(Kick, ChannelPagesAreReadWhateverTheirStatusAndControlCharacters) {
  QByteArray raw = KickStandIn::channelPage(7, QStringLiteral("deniz"), 70, 1200);
  // JSON forbids unescaped control characters inside strings, so this page can be read only if the
  // call tolerates or cleans them. The bio check at the end shows the result: tab and carriage
  // return vanish, the line feed stays.
  raw.replace("Merhaba", "Mer\thaba\r\nyeni");  // raw control characters inside a string
  kick.pages.insert(QStringLiteral("deniz"), raw);
  // The id is a string here and still has to come out as the number 8. The follower count is found
  // under its camel-case name when followers_count is absent.
  kick.pages.insert(QStringLiteral("camel"), R"({"id":"8","chatroom":{"id":80},"followersCount":120})");
  // With both spellings present followers_count wins, so 5 is expected and not 120.
  kick.pages.insert(QStringLiteral("both"),
                    R"({"id":9,"chatroom":{"id":90},"followers_count":5,"followersCount":120})");
  // A missing follower count must stay unknown (nullopt), not turn into 0.
  kick.pages.insert(QStringLiteral("none"), R"({"id":10,"chatroom":{"id":100}})");
  // An id without a chatroom is not enough: channelInfo has to fail instead of returning a channel
  // with no chat id.
  kick.pages.insert(QStringLiteral("odasiz"), R"({"id":11})");
  kick.pages.insert(QStringLiteral("html"), "<!DOCTYPE html><html><body>Kick</body></html>");
  kick.pages.insert(QStringLiteral("a b/c"), R"({"id":12,"chatroom":{"id":120}})");
  struct Case {
    QString slug;
    std::optional<KickAPI::ChannelInfo> expected;  // none: "Kick kanal bilgisi alınamadı"
  };
  // The order counts: each lookup sends one request, and the path check after the loop picks the
  // request of "a b/c" by its index 4. A row added above it shifts that index.
  const QList<Case> cases = {
      {QStringLiteral("deniz"), KickAPI::ChannelInfo{7, 70, 1200}},
      {QStringLiteral("camel"), KickAPI::ChannelInfo{8, 80, 120}},
      {QStringLiteral("both"), KickAPI::ChannelInfo{9, 90, 5}},
      {QStringLiteral("none"), KickAPI::ChannelInfo{10, 100, std::nullopt}},
      {QStringLiteral("a b/c"), KickAPI::ChannelInfo{12, 120, std::nullopt}},
      {QStringLiteral("odasiz"), std::nullopt},
      {QStringLiteral("html"), std::nullopt},
      {QStringLiteral("yok"), std::nullopt},  // 404 with a JSON body that is no channel
  };
  for (const Case& c : cases) {
    auto info = finish(KickAPI::channelInfo(endpoints.platforms(), c.slug));
    // Fatal on mismatch, because the lines below dereference the value or read the failure
    // depending on which one is expected.
    ASSERT_EQ(info.ok(), c.expected.has_value()) << c.slug.toStdString();
    if (c.expected)
      EXPECT_EQ(*info, *c.expected) << c.slug.toStdString();
    else
      EXPECT_EQ(info.failure().reply->text, QStringLiteral("Kick kanal bilgisi alınamadı")) << c.slug.toStdString();
    const auto asked = kick.requests().last();
    // The page lookup takes no token, so it must present itself with a browser's user agent and
    // send no Authorization header.
    EXPECT_TRUE(asked.header("User-Agent").contains("Safari/605.1.15"));
    EXPECT_FALSE(asked.hasHeader("Authorization"));
  }
  // The space becomes %20 and the slash %2F. Left raw, the slash would split the slug into two
  // path segments.
  EXPECT_EQ(kick.requests()[4].path, "/api/v2/channels/a%20b%2Fc");

  auto profile = finish(KickAPI::channelProfile(endpoints.platforms(), QStringLiteral("deniz")));
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(profile->bio, QStringLiteral("Merhaba\nyeni"));
  EXPECT_EQ(profile->followers, 1200);
  EXPECT_FALSE(profile->verified);
}

// The verified field comes in several shapes: null and false mean not verified, while true or an
// object means verified. These pages have no chatroom, which channelInfo would refuse but
// channelProfile accepts.
TEST_F(Kick, ProfileVerifiedBadgeTable) {
  struct Case {
    QByteArray page;
    KickAPI::ChannelProfile expected;
  };
  // Expected values run name, picture, followers, verified, bio. Without a user object the name
  // falls back to the requested slug, "kanal"; with one, its username "Kanal" is used.
  const QList<Case> cases = {
      {R"({"id":5,"verified":null})", {QStringLiteral("kanal"), std::nullopt, std::nullopt, false, QString()}},
      {R"({"id":5,"verified":{"id":1,"channel_id":5}})",
       {QStringLiteral("kanal"), std::nullopt, std::nullopt, true, QString()}},
      {R"({"id":5,"verified":false,"followersCount":120})",
       {QStringLiteral("kanal"), std::nullopt, 120, false, QString()}},
      {R"({"id":5,"verified":true,"user":{"username":"Kanal","profile_pic":"https://p","bio":"b"}})",
       {QStringLiteral("Kanal"), QStringLiteral("https://p"), std::nullopt, true, QStringLiteral("b")}},
  };
  for (const Case& c : cases) {
    // Each round replaces the page under the same slug, so the lookup that follows sees this row's
    // page.
    kick.pages.insert(QStringLiteral("kanal"), c.page);
    auto profile = finish(KickAPI::channelProfile(endpoints.platforms(), QStringLiteral("kanal")));
    ASSERT_TRUE(profile.ok()) << c.page.toStdString();
    EXPECT_EQ(*profile, c.expected) << c.page.toStdString();
  }
}

TEST_F(Kick, OwnChannelIsReadFromThePublicAPI) {
  auto channel = finish(KickAPI::channel(endpoints.platforms(), token));
  ASSERT_TRUE(channel.ok());
  EXPECT_EQ(channel->userID, 123456);
  EXPECT_EQ(channel->slug, QStringLiteral("deniz"));
  EXPECT_EQ(channel->categoryID, 15);
  EXPECT_EQ(channel->categoryName, QStringLiteral("Just Chatting"));
  EXPECT_EQ(channel->server, QStringLiteral("rtmps://fa723fc1b171.global-contribute.live-video.net"));
  EXPECT_FALSE(channel->live);
  EXPECT_EQ(channel->subscribers, 42);

  // Category and title are optional: without them the call still succeeds, with no category id and
  // an empty title.
  kick.channel.remove(QStringLiteral("category"));
  kick.channel.remove(QStringLiteral("stream_title"));
  channel = finish(KickAPI::channel(endpoints.platforms(), token));
  ASSERT_TRUE(channel.ok());
  EXPECT_FALSE(channel->categoryID);
  EXPECT_TRUE(channel->title.isEmpty());

  // The user id is required. Without it the call fails with status 404 instead of returning a
  // channel with a made-up id.
  kick.channel.remove(QStringLiteral("broadcaster_user_id"));
  auto missing = finish(KickAPI::channel(endpoints.platforms(), token));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().status, 404);

  auto refused = finish(KickAPI::channel(endpoints.platforms(), QStringLiteral("baska")));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().status, 401);
}

TEST_F(Kick, ChannelUpdateSendsTitleCategoryAndTagsOnlyWhenGiven) {
  // A title of 200 characters is cut to 140. Comparing the whole object also proves that a missing
  // category and an empty tag list add no keys, so an update cannot wipe them by accident.
  ASSERT_TRUE(finish(KickAPI::updateChannel(endpoints.platforms(), token, QString(200, QLatin1Char('t')), std::nullopt, {})).ok());
  EXPECT_EQ(lastBody("PATCH", "/public/v1/channels"),
            (QJsonObject{{QStringLiteral("stream_title"), QString(140, QLatin1Char('t'))}}));
  ASSERT_TRUE(finish(KickAPI::updateChannel(endpoints.platforms(), token, QStringLiteral("Başlık"), 15,
                                            {QStringLiteral("türkçe"), QStringLiteral("sohbet")}))
                  .ok());
  EXPECT_EQ(
      lastBody("PATCH", "/public/v1/channels"),
      (QJsonObject{{QStringLiteral("stream_title"), QStringLiteral("Başlık")},
                   {QStringLiteral("category_id"), 15},
                   {QStringLiteral("custom_tags"), QJsonArray{QStringLiteral("türkçe"), QStringLiteral("sohbet")}}}));
  EXPECT_EQ(kick.channel.value(QLatin1String("stream_title")), QJsonValue(QStringLiteral("Başlık")));
}

TEST_F(Kick, CategorySearchKeepsOnlyNumberedNamedEntries) {
  auto found = finish(KickAPI::searchCategories(endpoints.platforms(), token, QString()));
  ASSERT_TRUE(found.ok());
  const QList<KickAPI::Category> expected{{15, QStringLiteral("Just Chatting")},
                                          {12, QStringLiteral("Counter-Strike 2")}};
  EXPECT_EQ(*found, expected);
  // Raw, the & would start a new parameter and the + could be read as a space, so both must arrive
  // percent-encoded.
  ASSERT_TRUE(finish(KickAPI::searchCategories(endpoints.platforms(), token, QStringLiteral("a&b=c+d"))).ok());
  EXPECT_EQ(kick.requests().last().query, "q=a%26b%3Dc%2Bd");
}

TEST_F(Kick, ChatAndModerationBodiesTable) {
  // A thumbs-up with a skin tone: two code points and four UTF-16 units, but one visible
  // character. After 499 letters it is the 500th character and must survive whole, while the "b"
  // behind it is cut. Counting UTF-16 units would split the emoji.
  const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");
  ASSERT_TRUE(
      finish(KickAPI::sendMessage(endpoints.platforms(), token, 123456, QString(499, QLatin1Char('a')) + emoji + QStringLiteral("b"))).ok());
  EXPECT_EQ(lastBody("POST", "/public/v1/chat"),
            (QJsonObject{{QStringLiteral("broadcaster_user_id"), 123456},
                         {QStringLiteral("content"), QString(499, QLatin1Char('a')) + emoji},
                         {QStringLiteral("type"), QStringLiteral("user")}}));
  ASSERT_TRUE(finish(KickAPI::sendMessage(endpoints.platforms(), token, 1, QString())).ok());
  EXPECT_EQ(lastBody("POST", "/public/v1/chat").value(QLatin1String("content")), QJsonValue(QString()));

  // QJsonValue::Undefined stands for a key that must be absent, since that is what
  // QJsonObject::value returns for a missing key.
  struct Ban {
    std::optional<int64_t> minutes;
    std::optional<QString> reason;
    QJsonValue duration;
    QJsonValue sentReason;
  };
  // Minutes are clamped to 1 through 10080 (seven days): 0 becomes 1 and 20000 becomes 10080. No
  // minutes means no duration key at all. An empty reason is left out, and one of 150 characters
  // is cut to 100.
  const QList<Ban> bans = {
      {0, std::nullopt, 1, QJsonValue::Undefined},
      {20000, QString(), 10080, QJsonValue::Undefined},
      {std::nullopt, QString(150, QLatin1Char('r')), QJsonValue::Undefined, QString(100, QLatin1Char('r'))},
  };
  for (const Ban& b : bans) {
    ASSERT_TRUE(finish(KickAPI::ban(endpoints.platforms(), token, 1, 2, b.minutes, b.reason)).ok());
    const QJsonObject body = lastBody("POST", "/public/v1/moderation/bans");
    EXPECT_EQ(body.value(QLatin1String("duration")), b.duration);
    EXPECT_EQ(body.value(QLatin1String("reason")), b.sentReason);
    EXPECT_EQ(body.value(QLatin1String("user_id")), QJsonValue(2));
  }
  ASSERT_TRUE(finish(KickAPI::unban(endpoints.platforms(), token, 1, 2)).ok());
  EXPECT_EQ(lastBody("DELETE", "/public/v1/moderation/bans"),
            (QJsonObject{{QStringLiteral("broadcaster_user_id"), 1}, {QStringLiteral("user_id"), 2}}));
  // With its slashes encoded the id stays one segment, so the dots inside it cannot climb the
  // path. A bare ".." has nothing to encode and would still mean the parent folder, which is why
  // it is refused.
  ASSERT_TRUE(finish(KickAPI::deleteMessage(endpoints.platforms(), token, QStringLiteral("ab/../cd"))).ok());
  EXPECT_EQ(kick.requests().last().path, "/public/v1/chat/ab%2F..%2Fcd");
  EXPECT_FALSE(finish(KickAPI::deleteMessage(endpoints.platforms(), token, QStringLiteral(".."))).ok());
}

TEST_F(Kick, TokenScopesAndProfile) {
  // The double space must not produce an empty scope between the two real ones.
  kick.scope = QStringLiteral("user:read  chat:write");
  auto scopes = finish(KickAPI::tokenScopes(endpoints.platforms(), token));
  ASSERT_TRUE(scopes.ok());
  EXPECT_EQ(*scopes, (QStringList{QStringLiteral("user:read"), QStringLiteral("chat:write")}));
  auto profile = finish(KickAPI::myProfile(endpoints.platforms(), token));
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(profile->name, QStringLiteral("Deniz"));
  EXPECT_EQ(profile->avatar, QStringLiteral("https://files.kick.com/p.webp"));
}
