#include "platforms/feeds/StreamSetup.h"
#include "platforms/feeds/TwitchAPI.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "net/api/Api.h"
#include "support/Defaults.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::finish;
using testing::FeedStandIn;

// The server is declared first because endpoints is initialised from its base address, and members
// are initialised in order of declaration.
class TwitchAPITest : public ::testing::Test {
 protected:
  FeedStandIn server;
  FeedEndpoints endpoints = test::standInEndpoints(server.base());
  QString token = QStringLiteral("belirtec");
  QString client = QStringLiteral("istemci");
};

TEST_F(TwitchAPITest, ReadsUserStatusTotalsAndCategories) {
  // An empty display name falls back to the login, and a missing picture gives no avatar instead
  // of failing the user.
  server.reply("GET /helix/users", 200, R"({"data":[{"id":"1","login":"deniz","display_name":""}]})");
  auto user = finish(TwitchAPI::currentUser(endpoints, token, client));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, QStringLiteral("deniz"));
  EXPECT_FALSE(user->avatar);
  const auto& request = server.requests().last();
  EXPECT_EQ(request.header("Authorization"), "Bearer belirtec");
  EXPECT_EQ(request.header("Client-Id"), "istemci");

  // The total arrives as text here and is still read as a number.
  server.reply("GET /helix/channels/followers", 200, R"({"total":"1234","data":[]})");
  EXPECT_EQ(*finish(TwitchAPI::followers(endpoints, token, client, QStringLiteral("1"))), 1234);
  EXPECT_EQ(server.requests().last().query.query(), QStringLiteral("broadcaster_id=1&first=1"));
  // A reply without a total is a success with an unknown count, which callers must keep apart from
  // zero.
  server.reply("GET /helix/subscriptions", 200, R"({"data":[]})");
  EXPECT_EQ(*finish(TwitchAPI::subscriptions(endpoints, token, client, QStringLiteral("1"))), std::nullopt);

  server.reply("GET /helix/streams", 200, R"({"data":[]})");
  // An empty list means offline, not an error, and leaves the viewer count unknown.
  auto offline = finish(TwitchAPI::streamStatus(endpoints, token, client, QStringLiteral("1")));
  EXPECT_FALSE(offline->live);
  EXPECT_FALSE(offline->viewers);
  // An entry in the list is not enough to be live: a rerun has viewers but is reported as not
  // live, with its 12 viewers kept.
  server.reply("GET /helix/streams", 200, R"({"data":[{"type":"rerun","viewer_count":12}]})");
  auto rerun = finish(TwitchAPI::streamStatus(endpoints, token, client, QStringLiteral("1")));
  EXPECT_FALSE(rerun->live);
  EXPECT_EQ(rerun->viewers, 12);

  // The second category has no name and is left out; the entries around it keep their order.
  server.reply("GET /helix/search/categories", 200, R"({"data":[{"id":"1","name":"Sohbet"},{"id":"2"},{"id":"3","name":"Müzik"}]})");
  auto found = finish(TwitchAPI::searchCategories(endpoints, token, client, QStringLiteral("a&b=c")));
  EXPECT_EQ(*found, (QList<QPair<QString, QString>>{{QStringLiteral("1"), QStringLiteral("Sohbet")},
                                                     {QStringLiteral("3"), QStringLiteral("Müzik")}}));
  // The search text stays one query value.
  EXPECT_EQ(server.requests().last().query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
}

TEST_F(TwitchAPITest, FailuresKeepStatusAndText) {
  server.reply("GET /helix/users", 401, R"({"error":"Unauthorized","status":401,"message":"Invalid OAuth token"})");
  auto user = finish(TwitchAPI::currentUser(endpoints, token, client));
  ASSERT_FALSE(user);
  // The general failure still carries the HTTP details, so a caller can recover the status and
  // Twitch's own message from it.
  auto api = API::Failure::from(user.failure());
  ASSERT_TRUE(api);
  EXPECT_EQ(api->status, 401);
  EXPECT_EQ(api->message, QStringLiteral("Invalid OAuth token"));

  // A 200 reply with an empty key counts as a failure, so an unusable key never passes for a
  // successful result.
  server.reply("GET /helix/streams/key", 200, R"({"data":[{"stream_key":""}]})");
  auto key = finish(TwitchAPI::streamKey(endpoints, token, client, QStringLiteral("1")));
  ASSERT_FALSE(key);
  EXPECT_EQ(key.failure().message, QStringLiteral("Twitch yayın anahtarı alınamadı (0)"));
}

TEST_F(TwitchAPITest, ChatMessagesAndAudience) {
  // Answers 200 either way, as a dropped message is reported in the body and not by the status.
  // The accepted reply has no is_sent at all, so absence must count as sent.
  server.on("POST /helix/chat/messages", [](const testing::FeedRequest& r) {
    const bool refused = r.json().value(QStringLiteral("message")).toString() == QStringLiteral("yasak");
    return testing::FeedReply{
        200, refused ? R"({"data":[{"is_sent":false,"drop_reason":{"message":"Msg is duplicate"}}]})" : R"({"data":[{}]})"};
  });
  // 600 letters go in and 500 are sent: a long message is cut, not refused.
  ASSERT_TRUE(finish(TwitchAPI::sendChatMessage(endpoints, token, client, QStringLiteral("1"), QString(600, QLatin1Char('a')))));
  const QJsonObject sent = server.requests().last().json();
  EXPECT_EQ(sent.value(QStringLiteral("message")).toString().size(), 500);
  EXPECT_EQ(sent.value(QStringLiteral("sender_id")).toString(), QStringLiteral("1"));
  auto refused = finish(TwitchAPI::sendChatMessage(endpoints, token, client, QStringLiteral("1"), QStringLiteral("yasak")));
  ASSERT_FALSE(refused);
  // The drop reason leads the failure text; what may follow it is left open.
  EXPECT_TRUE(refused.failure().message.startsWith(QStringLiteral("Msg is duplicate")));

  server.reply("PATCH /helix/chat/settings", 200, "{}");
  ASSERT_TRUE(finish(TwitchAPI::setChatAudience(endpoints, token, client, QStringLiteral("1"), TwitchChatAudience::unchanged)));
  // Leaving the setting unchanged succeeds without a request. The count has to be taken before the
  // next call, which does send one.
  EXPECT_EQ(server.count("PATCH /helix/chat/settings"), 0);
  ASSERT_TRUE(finish(TwitchAPI::setChatAudience(endpoints, token, client, QStringLiteral("1"), TwitchChatAudience::everyone)));
  // Opening the chat to everyone must switch both modes off explicitly, since a mode left out of
  // the request would not be changed by it.
  EXPECT_EQ(server.requests().last().json(),
            (QJsonObject{{QStringLiteral("follower_mode"), false}, {QStringLiteral("subscriber_mode"), false}}));
  // The account acts on its own channel, so one id fills both the broadcaster and the moderator.
  EXPECT_EQ(server.requests().last().query.query(), QStringLiteral("broadcaster_id=1&moderator_id=1"));
}

TEST_F(TwitchAPITest, Validation) {
  server.reply("GET /oauth2/validate", 200, R"({"user_id":"1","login":"deniz","scopes":["user:read:chat"]})");
  auto valid = finish(TwitchAPI::validate(endpoints, token));
  ASSERT_TRUE(valid);
  EXPECT_EQ(valid->scopes, QStringList{QStringLiteral("user:read:chat")});
  // Validation uses the "OAuth" scheme, unlike the "Bearer" of the Helix calls above.
  EXPECT_EQ(server.requests().last().header("Authorization"), "OAuth belirtec");

  server.reply("GET /oauth2/validate", 200, R"({"login":"deniz"})");
  auto noUser = finish(TwitchAPI::validate(endpoints, token));
  ASSERT_FALSE(noUser);
  // The HTTP status stays 200 although the result is a failure: the reply is refused for its
  // missing user_id, so a caller can't go by the status alone.
  EXPECT_EQ(API::Failure::from(noUser.failure())->status, 200);
  EXPECT_EQ(API::Failure::from(noUser.failure())->message, QStringLiteral("Twitch belirteci doğrulanamadı"));
}

TEST(FeedEndpoints, HostsAndAppIdsComeFromTheSettings) {
  QTemporaryDir folder;
  // A settings file in a temporary folder keeps this test away from the shared settings.
  Defaults d(folder.filePath(QStringLiteral("defaults.json")), {});
  (void)d.set(QStringLiteral("live.endpoint.twitchHelix"), QStringLiteral("http://127.0.0.1:9/helix"));
  (void)d.set(QStringLiteral("live.endpoint.xAPI"), QStringLiteral("kein host"));
  (void)d.set(QStringLiteral("live.twitch.clientID"), QStringLiteral(" istemci \n"));
  const FeedEndpoints e = FeedEndpoints::fromSettings(d);
  EXPECT_EQ(e.twitchHelix, QUrl(QStringLiteral("http://127.0.0.1:9/helix")));
  EXPECT_EQ(e.xAPI, QUrl(QStringLiteral("https://api.x.com")));  // not an address: the platform's own
  // Blanks and the line break around a pasted id are trimmed.
  EXPECT_EQ(e.twitchClientID, QStringLiteral("istemci"));
  // The given path is appended to the base path, so "/helix" and "/users" give "/helix/users" and
  // the prefix is not replaced.
  const QUrl url = TwitchAPI::helixURL(e, QStringLiteral("/users"), {{QStringLiteral("a b"), QStringLiteral("c+d&e")}});
  EXPECT_EQ(url.path(), QStringLiteral("/helix/users"));
  // One item whose value keeps its "+" and "&".
  EXPECT_EQ(QUrlQuery(url).queryItems(QUrl::FullyDecoded),
            (QList<QPair<QString, QString>>{{QStringLiteral("a b"), QStringLiteral("c+d&e")}}))
      << url.toString().toStdString();
}

}  // namespace
}  // namespace pellavo
