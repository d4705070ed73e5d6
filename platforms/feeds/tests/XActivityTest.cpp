#include "platforms/feeds/XActivity.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::waitUntil;
using testing::FeedReply;
using testing::FeedRequest;

class XActivityTest : public ::testing::Test {
 protected:
  XActivityTest() {
    // The status is read at each request, and the body is recorded whether or not the request is
    // accepted.
    server.on("POST /2/activity/subscriptions", [this](const FeedRequest& r) {
      subscriptionBodies.append(r.json());
      return FeedReply{subscriptionStatus, subscriptionStatus == 409 ? QByteArray(R"({"title":"Conflict","detail":"Duplicate subscription"})")
                                                                         : QByteArray(R"({"data":{"id":"s1"}})")};
    });
    server.on("POST /oauth2/token", [](const FeedRequest& r) {
      // The app token is given out only for the client id and the secret "sir". Seeing "uygulama"
      // among the stream tokens thus proves that the secret was used.
      if (r.header("Authorization") != "Basic " + QByteArray("istemci:sir").toBase64()) return FeedReply{401, "{}"};
      return FeedReply{200, R"({"token_type":"bearer","access_token":"uygulama"})"};
    });
    const auto stream = [this](const FeedRequest& r) {
      // Skips the seven characters of "Bearer ".
      const QByteArray token = r.header("Authorization").mid(7);
      streamTokens.append(token);
      // A token with no entry in the map is accepted, so tests list only the ones to be refused.
      const int status = tokenStatus.value(token, 200);
      if (status != 200) return FeedReply{status, R"({"title":"Unauthorized","detail":"Unauthorized","type":"about:blank","status":401})"};
      // The third field keeps the reply open, so that server.write() can add to it and
      // server.endStream() can finish it.
      return FeedReply{200, "\r\n", true};
    };
    server.on("GET /2/activity/stream", stream);
    server.on("GET /v1/x/activity", stream);
  }

  // With relay set, the stream is read from the relay address; without it, the direct endpoint is
  // used, and appBearer and secret decide which tokens can be tried besides the user's own.
  void make(bool relay, std::optional<QString> appBearer = std::nullopt, QString secret = {}) {
    XActivity::Config config{QStringLiteral("42"),
                             [this]() -> QCoro::Task<Result<QString>> {
                               if (!userTokenWorks) co_return makeFailure(QString::fromUtf8("hesap yok"));
                               co_return QString::fromUtf8("kullanici");
                             },
                             appBearer,
                             QStringLiteral("istemci"),
                             secret,
                             relay ? std::optional<QUrl>(server.url(QStringLiteral("/v1/x/activity"))) : std::nullopt,
                             test::standInEndpoints(server.base())};
    reader = std::make_unique<XActivity>(config, Defaults::shared(), clock);
    reader->onStatus = [this](const QString& s) { statuses.append(s); };
    reader->onEvent = [this](const xstream::Event& e) { events.append(e); };
    reader->start();
  }

  testing::FeedStandIn server;
  FakeAccountClock clock;
  std::unique_ptr<XActivity> reader;
  int subscriptionStatus = 201;
  QList<QJsonObject> subscriptionBodies;
  QHash<QByteArray, int> tokenStatus;
  QList<QByteArray> streamTokens;
  bool userTokenWorks = true;
  QStringList statuses;
  QList<xstream::Event> events;
};

TEST_F(XActivityTest, RelayStreamIsFramedAndReconnects) {
  make(true);
  ASSERT_TRUE(waitUntil([&] { return statuses.contains(QStringLiteral("Bağlı")); }));
  EXPECT_EQ(streamTokens, QList<QByteArray>{"kullanici"});
  ASSERT_EQ(subscriptionBodies.size(), 2);
  EXPECT_EQ(subscriptionBodies[0].value(QStringLiteral("event_type")).toString(), QStringLiteral("broadcast.chat"));
  EXPECT_EQ(subscriptionBodies[0].value(QStringLiteral("filter")).toObject().value(QStringLiteral("user_id")).toString(),
            QStringLiteral("42"));
  // 36 hours on from the fake clock's 2026-03-01 12:00 UTC.
  EXPECT_EQ(subscriptionBodies[0].value(QStringLiteral("expires_at")).toString(), QStringLiteral("2026-03-03T00:00:00Z"));

  // One object cut across pieces, a string holding a brace, a relay status between.
  server.write(R"({"data":{"event_type":"broadcast.chat","payload":{"id":"1","mess)");
  // The cut falls inside the key "message". The line end is a separate ordinary literal because a
  // raw string would keep the backslashes as text.
  server.write(R"(age":"selam }"}}})" "\r\n");
  server.write(R"({"relay_status":"credits"})");
  ASSERT_TRUE(waitUntil([&] { return statuses.size() >= 3; }));
  EXPECT_EQ(statuses.last(), QStringLiteral("X sohbeti şu an alınamıyor (Pellavo'nun X API kredisi); kendiliğinden geri gelir"));
  // Two objects arrive in one write with nothing between them. The first brings the connected
  // status back, and the second has a number as its id, which becomes "x-9".
  server.write(R"({"relay_status":""}{"data":{"event_type":"broadcast.chat.remove","payload":{"message_id":9}}})");
  ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(std::get<xstream::MessageEvent>(events[0]).message.text, QStringLiteral("selam }"));
  EXPECT_EQ(events[1], xstream::Event(xstream::RemovedEvent{QStringLiteral("x-9")}));
  EXPECT_EQ(statuses.last(), QStringLiteral("Bağlı"));

  server.endStream();
  ASSERT_TRUE(waitUntil([&] { return statuses.last() == QStringLiteral("Yeniden bağlanıyor · bağlantı kapandı"); }));
  EXPECT_EQ(clock.nextDelay(), 2);
  clock.advance(2);
  // The token is recorded before the reply opens, so the open stream is checked as well; otherwise
  // endStream() could come too early.
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 2 && server.openStreams() == 1; }));
  server.endStream();
  // The status text is the same as after the first break, so its occurrences are counted; looking
  // at the last entry could not tell the two apart.
  ASSERT_TRUE(waitUntil([&] { return statuses.count(QStringLiteral("Yeniden bağlanıyor · bağlantı kapandı")) == 2; }));
  // The reopened stream ended without delivering an object, and the wait went from 2 to 4 seconds.
  EXPECT_EQ(clock.nextDelay(), 4);

  reader->stop();
  // Stopping must also cancel the pending retry, or the reader would connect again later.
  EXPECT_FALSE(clock.nextDelay());
}

TEST_F(XActivityTest, DirectModeKeepsToTheTokenThatReachedTheStream) {
  test::LogCapture log;
  tokenStatus.insert("kendi", 401);
  // The bearer token is passed with spaces and a line end, yet has to reach the server as "kendi".
  // It is tried first, and the app token obtained with the secret follows when it is refused.
  make(false, QStringLiteral("  kendi\n"), QStringLiteral("sir"));
  ASSERT_TRUE(waitUntil([&] { return statuses.contains(QStringLiteral("Bağlı")); }));
  EXPECT_EQ(streamTokens, (QList<QByteArray>{"kendi", "uygulama"}));
  EXPECT_TRUE(log.contains(QStringLiteral("[x] akış bearer belirteciyle açılamadı: Unauthorized (401)")));

  // Now the token that had worked is refused too. The reader must stay with it and not start over
  // with "kendi", since it reached the stream before.
  tokenStatus.insert("uygulama", 401);
  server.endStream();
  ASSERT_TRUE(waitUntil([&] { return statuses.last() == QStringLiteral("Yeniden bağlanıyor · bağlantı kapandı"); }));
  clock.advance(2);
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 3; }));
  EXPECT_EQ(streamTokens.last(), "uygulama");
  // Rejected, but another pass with the same token follows after the usual wait.
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 4.0; }));
  clock.advance(4);
  ASSERT_TRUE(waitUntil([&] { return streamTokens.size() == 4; }));
  EXPECT_EQ(streamTokens.last(), "uygulama");
}

// No secret is given, so only the bearer token and the user's token can be tried. The status
// carries the code of the last refusal, 403, and the next attempt waits 120 seconds.
TEST_F(XActivityTest, EveryTokenRejectedAsksForTheBearerToken) {
  tokenStatus.insert("kendi", 401);
  tokenStatus.insert("kullanici", 403);
  make(false, QStringLiteral("kendi"));
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
  EXPECT_EQ(statuses.last(),
            QStringLiteral("X sohbeti açılamadı: Unauthorized (403). Canlı Yayın › X'e uygulamanın Bearer Token'ını ekle."));
  EXPECT_EQ(clock.nextDelay(), 120);
}

// Without a relay, an app token or a linked account, the reader must give up before it sends any
// subscription or stream request.
TEST_F(XActivityTest, NoTokenAtAll) {
  userTokenWorks = false;
  make(false);
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
  EXPECT_EQ(statuses.last(), QStringLiteral("X hesabı bağlı değil"));
  EXPECT_TRUE(streamTokens.isEmpty());
  EXPECT_TRUE(subscriptionBodies.isEmpty());
}

TEST_F(XActivityTest, SubscriptionsThatExistAndTheOldFollowSubscription) {
  test::LogCapture log;
  // A 409 means the subscription already exists. The reader must connect as usual and log no
  // failure.
  subscriptionStatus = 409;
  // The old follow subscription is already gone on the server. The 404 must still lead to its
  // entry being removed from the settings, while the entry "other" stays.
  server.reply("DELETE /2/activity/subscriptions/takip-1", 404, R"({"title":"Not Found"})");
  make(true);
  (void)writeSetting(Defaults::shared(), reader->subscriptionsKey(), QJsonObject{{QStringLiteral("follow.follow"), QStringLiteral("takip-1")},
                                                                      {QStringLiteral("other"), QStringLiteral("x")}});
  // The first reader served to supply the settings key. The statuses are cleared as well, so the
  // wait below can be met only by the second one, which starts with the stored entry in place.
  reader.reset();
  statuses.clear();
  make(true);
  ASSERT_TRUE(waitUntil([&] { return statuses.contains(QStringLiteral("Bağlı")); }));
  EXPECT_EQ(server.count("DELETE /2/activity/subscriptions/takip-1"), 1);
  EXPECT_EQ(findSetting(Defaults::shared(), reader->subscriptionsKey()),
            (QJsonObject{{QStringLiteral("other"), QStringLiteral("x")}}));
  EXPECT_FALSE(log.contains(QStringLiteral("abonelik oluşturulamadı")));
}

}  // namespace
}  // namespace pellavo
