#include "platforms/feeds/TwitchEventSub.h"
#include "platforms/feeds/testing/EventSubStandIn.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::waitUntil;

// The reader is declared after the two servers and the clock, so it is destroyed before them.
class EventSubTest : public ::testing::Test {
 protected:
  EventSubTest() {
    http.reply("GET /oauth2/validate", 200, R"({"user_id":"1","login":"deniz","scopes":[]})");
    // The status map is read at each request, so a test can change the answer for a type between
    // two connections, as SubscriptionFailures does. A type that is not in the map is accepted
    // with 202.
    http.on("POST /helix/eventsub/subscriptions", [this](const testing::FeedRequest& r) {
      const QString type = r.json().value(QStringLiteral("type")).toString();
      if (auto it = subscriptionStatus.find(type); it != subscriptionStatus.end())
        return testing::FeedReply{*it, R"({"error":"Forbidden","status":403,"message":"missing scope"})"};
      return testing::FeedReply{202, R"({"data":[{"id":"s","status":"enabled"}]})"};
    });
  }

  // The default room equals the user id "1" that the validate reply gives, so the reader is in its
  // own channel; any other room makes it a guest there. Both callbacks are set before start(),
  // otherwise the first status could be missed.
  void make(QString room = QStringLiteral("1")) {
    TwitchEventSub::Config config{QStringLiteral("1"), room, QStringLiteral("istemci"),
                                  []() -> QCoro::Task<Result<QString>> { co_return QStringLiteral("belirtec"); },
                                  test::standInEndpoints(http.base(), ws.base())};
    reader = std::make_unique<TwitchEventSub>(config, clock);
    reader->onStatus = [this](const QString& s) { statuses.append(s); };
    reader->onEvent = [this](const twitch::Event& e) { events.append(e); };
    reader->start();
  }

  // Connects, welcomes and waits for the subscriptions of connection `index`.
  void connectAndWelcome(int index, int keepalive = 10) {
    // Indexes start at 0, so connection 1 exists once the count is 2. A failed ASSERT in this
    // helper leaves only the helper, and the calling test runs on.
    ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() > index; }));
    const int before = http.count("POST /helix/eventsub/subscriptions");
    // Taken before the welcome goes out, so the wait below ends on a status that came after it and
    // not on an older one.
    const int statusesBefore = statuses.size();
    ws.sendWelcome(index, QStringLiteral("oturum-%1").arg(index), keepalive);
    ASSERT_TRUE(waitUntil([&] { return statuses.size() > statusesBefore; }));
    (void)before;
  }

  testing::FeedStandIn http;
  testing::EventSubStandIn ws;
  FakeAccountClock clock;
  QHash<QString, int> subscriptionStatus;
  std::unique_ptr<TwitchEventSub> reader;
  QStringList statuses;
  QList<twitch::Event> events;
};

// The order of requests matters here: one token validation, then ten subscriptions. Request 0 is
// therefore the validation and request 1 the first subscription, which has to be the chat
// messages.
TEST_F(EventSubTest, WelcomeSubscribesAndDeliversNotifications) {
  make();
  connectAndWelcome(0);
  EXPECT_EQ(statuses, (QStringList{QStringLiteral("Bağlanıyor…"), QStringLiteral("Bağlı")}));
  EXPECT_EQ(ws.requestUrl(0).path(), QStringLiteral("/ws"));
  EXPECT_EQ(ws.requestUrl(0).query(), QStringLiteral("keepalive_timeout_seconds=30"));
  EXPECT_EQ(http.count("GET /oauth2/validate"), 1);
  // Read without a further wait, so the reader must report the connected status only after all ten
  // requests have gone out. It is an ASSERT because requests()[1] is indexed next.
  ASSERT_EQ(http.count("POST /helix/eventsub/subscriptions"), 10);
  const QJsonObject first = http.requests()[1].json();
  EXPECT_EQ(first.value(QStringLiteral("type")).toString(), QStringLiteral("channel.chat.message"));
  EXPECT_EQ(first.value(QStringLiteral("transport")).toObject().value(QStringLiteral("session_id")).toString(),
            QStringLiteral("oturum-0"));
  EXPECT_EQ(http.requests()[1].header("Client-Id"), "istemci");
  // The welcome announced a keepalive of 10, which gives a limit of 25 seconds;
  // SilentConnectionIsClosedAndRetried builds its timeline on that number.
  EXPECT_EQ(reader->keepaliveLimit(), 25);

  ws.sendNotification(0, QStringLiteral("channel.chat.message_delete"), QJsonObject{{QStringLiteral("message_id"), QStringLiteral("m")}});
  // A JSON array where an object is expected goes out behind the notification. The first event
  // must still be the removal, its id "m" turned into "tw-m".
  ws.sendRaw(0, QStringLiteral("[1,2]"));
  ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
  EXPECT_EQ(events.first(), twitch::Event(twitch::RemovedEvent{QStringLiteral("tw-m")}));

  reader->stop();
  ASSERT_TRUE(waitUntil([&] { return ws.closeCodeFrom(0) != 0; }));
  // 1001 is the WebSocket code for an endpoint going away; a connection replaced after a reconnect
  // message is closed with 1000 instead.
  EXPECT_EQ(ws.closeCodeFrom(0), 1001);
}

// Room "2" differs from the signed-in user "1", so five of the ten subscriptions are left out.
TEST_F(EventSubTest, AnotherRoomGetsOnlyTheChatSubscriptions) {
  make(QStringLiteral("2"));
  connectAndWelcome(0);
  EXPECT_EQ(http.count("POST /helix/eventsub/subscriptions"), 5);
}

TEST_F(EventSubTest, SilentConnectionIsClosedAndRetried) {
  make();
  connectAndWelcome(0);
  clock.advance(20);
  ws.sendKeepalive(0);
  // The keepalive has to be taken in while the clock stands at 20. Read after the next advance, it
  // would count from 40 and the times below would no longer fit.
  ASSERT_TRUE(waitUntil([&] { return clock.now() >= 20; }));
  QCoreApplication::processEvents();
  clock.advance(20);  // 20 s since the keepalive: within 25
  EXPECT_TRUE(ws.isOpen(0));
  // The clock is now at 50, 30 seconds after the keepalive and so past the limit of 25.
  clock.advance(10);
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
  EXPECT_EQ(statuses.last(), QStringLiteral("Yeniden bağlanıyor · Twitch'ten ses gelmedi"));
  clock.advance(2);
  ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() == 2; }));
  // The first retry came after 2 seconds. No welcome has arrived on the new connection, so the
  // delay for the next failure is already doubled to 4.
  EXPECT_EQ(reader->currentDelay(), 4);
}

TEST_F(EventSubTest, FollowsReconnectWithoutNewSubscriptions) {
  make();
  connectAndWelcome(0);
  const int subscriptions = http.count("POST /helix/eventsub/subscriptions");

  // Another host, or plain ws to a host that is not the configured one: ignored.
  ws.sendReconnect(0, QStringLiteral("ws://localhost:%1/ws?yeniden=1").arg(ws.base().port()));
  ws.sendReconnect(0, QStringLiteral("wss://evil.example/ws"));
  // Only this address keeps the configured scheme, host and port, so it alone may open connection
  // 1. The count is checked again at the end to show that the two before it opened nothing here.
  ws.sendReconnect(0, ws.base().toString() + QStringLiteral("/ws?yeniden=1"));
  ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() == 2; }));
  EXPECT_EQ(ws.requestUrl(1).query(), QStringLiteral("yeniden=1"));
  // The old connection must stay open until the new one is welcomed, or notifications sent in
  // between would be lost.
  EXPECT_TRUE(ws.isOpen(0));
  // Sent directly because connectAndWelcome() waits for a new status, and a followed reconnect
  // reports none: the list stays at two entries.
  ws.sendWelcome(1, QStringLiteral("oturum-1"));
  ASSERT_TRUE(waitUntil([&] { return ws.closeCodeFrom(0) != 0; }));
  EXPECT_EQ(ws.closeCodeFrom(0), 1000);
  EXPECT_EQ(http.count("POST /helix/eventsub/subscriptions"), subscriptions);
  EXPECT_EQ(statuses.size(), 2);
  EXPECT_EQ(ws.connectionCount(), 2);
}

// Two reasons, two outcomes: losing the follow subscription to "moderator_removed" is only logged
// and the connection stays, while "authorization_revoked" ends in a request to sign in again.
TEST_F(EventSubTest, RevocationOfTheAuthorizationAsksForSignIn) {
  test::LogCapture log;
  make();
  connectAndWelcome(0);
  ws.sendRevocation(0, QStringLiteral("channel.follow"), QStringLiteral("moderator_removed"));
  ASSERT_TRUE(log.waitFor(QStringLiteral("[twitch] abonelik iptal edildi: channel.follow (moderator_removed)")));
  EXPECT_TRUE(ws.isOpen(0));
  ws.sendRevocation(0, QStringLiteral("channel.chat.message"), QStringLiteral("authorization_revoked"));
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
  EXPECT_EQ(statuses.last(),
            QStringLiteral("Twitch sohbeti açılamadı: Twitch izni kaldırıldı (401). Twitch hesabını yeniden bağla."));
  // The wait is 120 seconds. Stopping at 119 and then adding 1 pins the edge, and the events
  // processed in between give an early reconnect the chance to show up in the count.
  clock.advance(119);
  QCoreApplication::processEvents();
  EXPECT_EQ(ws.connectionCount(), 1);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() == 2; }));
  EXPECT_EQ(reader->currentDelay(), 60);
}

// Refused follow and notification subscriptions leave the reader connected, and the status
// mentions the follow alerts alone. A refused "channel.chat.message" is fatal, since without it
// there is no chat to read.
TEST_F(EventSubTest, SubscriptionFailures) {
  subscriptionStatus.insert(QStringLiteral("channel.follow"), 403);
  subscriptionStatus.insert(QStringLiteral("channel.chat.notification"), 403);
  make();
  connectAndWelcome(0);
  EXPECT_EQ(statuses.last(), QStringLiteral("Bağlı · takip uyarıları için Twitch hesabını yeniden bağla"));

  subscriptionStatus.insert(QStringLiteral("channel.chat.message"), 403);
  ws.closeWith(0, 4000);
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
  EXPECT_EQ(statuses.last(), QStringLiteral("Yeniden bağlanıyor · Twitch sunucu hatası"));
  clock.advance(2);
  connectAndWelcome(1);
  EXPECT_EQ(statuses.last(),
            QStringLiteral("Twitch sohbeti açılamadı: missing scope (403). Twitch hesabını yeniden bağla."));
  // A missing permission does not mend itself quickly, so the reader waits 120 seconds here and
  // not the short back-off delay.
  EXPECT_EQ(clock.nextDelay(), 120);
}

// Each connection is closed before any welcome, so nothing resets the back-off. The delays double
// from 2 to 32, and the sixth, which would be 64, is held at 60.
TEST_F(EventSubTest, BackOffDoublesToSixty) {
  make();
  std::vector<double> waits;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() == i + 1; }));
    const int before = statuses.size();
    ws.closeWith(i, 4005);
    ASSERT_TRUE(waitUntil([&] { return statuses.size() > before; }));
    waits.push_back(*clock.nextDelay());
    // Advancing by exactly the pending delay opens the next connection, which the following round
    // waits for.
    clock.advance(*clock.nextDelay());
  }
  EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 60}));
  EXPECT_EQ(statuses.last(), QStringLiteral("Yeniden bağlanıyor · Twitch tarafında ağ hatası"));
}

// A target must match the configured address in scheme, host and port and carry no user name; the
// host's letter case and the query may differ. Port 8443 fails because the configured address uses
// the default port of wss.
TEST(EventSubRules, ReconnectAddresses) {
  const QUrl configured(QStringLiteral("wss://eventsub.example.tv/ws?keepalive_timeout_seconds=30"));
  struct Case {
    const char* target;
    bool allowed;
  } cases[] = {
      {"wss://eventsub.example.tv/ws?id=abc", true},  {"wss://EVENTSUB.example.tv/ws", true},
      {"ws://eventsub.example.tv/ws", false},         {"wss://other.example.tv/ws", false},
      {"wss://eventsub.example.tv:8443/ws", false},   {"https://eventsub.example.tv/ws", false},
      {"wss://user@eventsub.example.tv/ws", false},   {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TwitchEventSub::reconnectAllowed(QUrl(QString::fromLatin1(c.target)), configured), c.allowed) << c.target;
  // Plain ws passes for a loopback address that is itself the configured one. The same match on an
  // ordinary host name is refused.
  EXPECT_TRUE(TwitchEventSub::reconnectAllowed(QUrl(QStringLiteral("ws://127.0.0.1:9000/ws")),
                                               QUrl(QStringLiteral("ws://127.0.0.1:9000/ws"))));
  EXPECT_FALSE(TwitchEventSub::reconnectAllowed(QUrl(QStringLiteral("ws://host.example:9000/ws")),
                                                QUrl(QStringLiteral("ws://host.example:9000/ws"))));
}

}  // namespace
}  // namespace pellavo
