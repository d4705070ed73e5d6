// The hub's reader connections against local stand-ins of every platform's
// chat: one reader per parameters key, Twitch's events mapped to hub
// operations and the interactions, and the chat of Kick, Twitch, YouTube and
// X merged into one list in arrival order with every repeat dropped.

#include "chat/hub/tests/HubFixture.h"
#include "chat/hub/tests/KickSocketStandIn.h"
#include "platforms/feeds/testing/EventSubStandIn.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "test/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {
namespace {

using test::waitUntil;

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Builds the event body of one chat notification. Only the id and text vary, so sending the same
// pair again gives an exact repeat. The hub lists the line as "tw-" plus the id: "t1" becomes
// "tw-t1".
QJsonObject twitchChat(const char* id, const char* text) {
  return QJsonObject{{QStringLiteral("message_id"), QString::fromLatin1(id)},
                     {QStringLiteral("chatter_user_id"), QStringLiteral("2")},
                     {QStringLiteral("chatter_user_login"), QStringLiteral("izleyici")},
                     {QStringLiteral("chatter_user_name"), QStringLiteral("izleyici")},
                     {QStringLiteral("message"), QJsonObject{{QStringLiteral("text"), QString::fromUtf8(text)}}}};
}

// Puts a hub in front of loopback servers for all four platforms: web answers the HTTP calls of
// Twitch, X and Kick, ws is Twitch's event socket, kick is Kick's chat socket and yt is YouTube.
// The replies here are enough for every reader to connect; a test then plays the platform by
// sending events.
class Readers : public chattest::HubTest {
 protected:
  Readers() {
    web.reply("GET /oauth2/validate", 200, R"({"user_id":"1","login":"kanal","scopes":[]})");
    web.reply("POST /helix/eventsub/subscriptions", 202, R"({"data":[{"id":"s","status":"enabled"}]})");
    web.reply("POST /2/activity/subscriptions", 201, R"({"data":{"id":"s1"}})");
    // The trailing true keeps the reply open as a stream, which openStreams() counts and write()
    // feeds later. The body is just an empty line, so the X status reaches "Bağlı" before any
    // event has come.
    web.on("GET /v1/x/activity", [](const testing::FeedRequest&) { return testing::FeedReply{200, "\r\n", true}; });
    // The id 5 given here is the 5 in the path of the next route, so the two must change together.
    web.reply("GET /api/v2/channels/kanal", 200, R"({"id":5,"chatroom":{"id":77},"followers_count":10})");
    web.on("POST /api/v1/realtime/channels/5/chat/connection", [this](const testing::FeedRequest&) {
      const QJsonObject credentials{{QStringLiteral("url"), kick.url().toString()}};
      const QJsonObject data{{QStringLiteral("connections"), QJsonArray{QJsonObject{{QStringLiteral("credentials"), credentials}}}}};
      return testing::FeedReply{200, QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()};
    });
    web.reply("POST /api/v1/realtime/auth/connection", 200, R"({"data":{"token":"misafir"}})");
    // Held open with no body at all, so the first chunk a test writes is also the first one the
    // reader sees, the one it treats as history.
    yt.on("GET /youtube/v3/liveChat/messages/stream", [](const testing::FeedRequest&) { return testing::FeedReply{200, "", true}; });

    ChatHub::ReaderSetup setup;
    setup.feeds.twitchHelix = web.url(QStringLiteral("/helix"));
    setup.feeds.twitchOAuth = web.base();
    setup.feeds.twitchEventSub = ws.base();
    setup.feeds.xAPI = web.base();
    setup.kickWebAPI = web.url(QStringLiteral("/api"));
    setup.kickOrigin = web.base();
    setup.platforms.kickWeb = web.base();
    setup.platforms.youtubeAPI = yt.base();
    setup.platforms.youtubeChat = yt.base();
    setup.clock = &clock;
    hub->setReaderSetup(setup);
    // Rewards and polls leave the hub through these callbacks and not through the message list, so
    // they are collected here for the tests to compare.
    hub->services().reward = [this](const ChatReward& r) { rewards << r; };
    hub->services().poll = [this](const ChatPoll& p) { polls << p; };
  }
  // The hub belongs to the base class, which is destroyed after the members of this one. Its
  // readers use the clock and the servers below, so it has to be destroyed first.
  ~Readers() override { hub.reset(); }

  // The lambda captures the pointer and not the text, so pass a string literal or something else
  // that outlives every reader using the provider.
  static ChatHub::TokenProvider token(const char* value) {
    return [value]() -> QCoro::Task<Result<QString>> { co_return QString::fromLatin1(value); };
  }
  // Waits for the connection with this index (index 0 needs a count of at least 1), greets it with
  // a session id such as "oturum-0", then waits for the connected status. A failed ASSERT returns
  // only from this helper: the failure is recorded, but the calling test goes on.
  void welcomeTwitch(int index) {
    ASSERT_TRUE(waitUntil([&] { return ws.connectionCount() > index; }));
    ws.sendWelcome(index, QStringLiteral("oturum-%1").arg(index));
    ASSERT_TRUE(waitUntil([&] { return hub->status().value(Platform::twitch) == QStringLiteral("Bağlı"); }));
  }
  // Waits until exactly n messages have been posted since the start of the test. Calling it after
  // each send fixes the order across platforms, because messages on separate sockets have no order
  // between them.
  void waitForCount(qsizetype n) {
    ASSERT_TRUE(waitUntil([&] { return posted.size() == n; })) << posted.size();
  }

  FakeAccountClock clock;
  testing::FeedStandIn web;
  testing::FeedStandIn yt;
  testing::EventSubStandIn ws;
  chattest::KickSocketStandIn kick;
  QList<ChatReward> rewards;
  QList<ChatPoll> polls;
};

// The reader's key is the user id plus the client id: the same pair keeps the socket, another
// client id replaces it. In between, the one open socket is used to check how Twitch events are
// mapped.
TEST_F(Readers, TwitchKeepsOneReaderPerUserAndClient) {
  hub->connectTwitch(QStringLiteral("1"), QStringLiteral("istemci"), token("belirtec"));
  EXPECT_EQ(hub->status().value(Platform::twitch), QStringLiteral("Bağlanıyor…"));
  welcomeTwitch(0);
  // Must open nothing: the wait for exactly two connections further down also depends on it.
  hub->connectTwitch(QStringLiteral("1"), QStringLiteral("istemci"), token("belirtec"));
  EXPECT_EQ(ws.connectionCount(), 1);

  ws.sendNotification(0, QStringLiteral("channel.chat.message"), twitchChat("t1", "selam"));
  ws.sendNotification(0, QStringLiteral("channel.channel_points_custom_reward_redemption.add"),
                      QJsonObject{{QStringLiteral("user_id"), QStringLiteral("2")},
                                  {QStringLiteral("user_login"), QStringLiteral("izleyici")},
                                  {QStringLiteral("user_name"), QStringLiteral("izleyici")},
                                  {QStringLiteral("user_input"), QStringLiteral("şarkı")},
                                  {QStringLiteral("reward"), QJsonObject{{QStringLiteral("title"), QString(70, QLatin1Char('a'))},
                                                                         {QStringLiteral("cost"), -5}}}});
  ws.sendNotification(0, QStringLiteral("channel.poll.progress"),
                      QJsonObject{{QStringLiteral("id"), QStringLiteral("anket")},
                                  {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("evet")},
                                                                                     {QStringLiteral("votes"), 3}}}}});
  // All three notifications went over one socket and are handled in order, so once the poll is
  // here the chat line and the reward have been handled too.
  ASSERT_TRUE(waitUntil([&] { return polls.size() == 1; }));
  EXPECT_EQ(hub->messages().size(), 1);  // a reward never joins the list
  ASSERT_EQ(rewards.size(), 1);
  EXPECT_TRUE(rewards[0].id.startsWith(QStringLiteral("twitch-reward-")));
  // The redemption was sent without an id, so the hub makes one. The prefix has 14 characters,
  // which leaves 8 for the generated part; only the prefix and the length can be checked.
  EXPECT_EQ(rewards[0].id.size(), 22);
  EXPECT_EQ(rewards[0].userID, QStringLiteral("twitch:2"));
  // The title was sent with 70 letters and is cut to 60, and the cost of -5 is raised to 0.
  EXPECT_EQ(rewards[0].title.size(), 60);
  EXPECT_EQ(rewards[0].cost, 0);
  EXPECT_EQ(rewards[0].text, QStringLiteral("şarkı"));
  EXPECT_EQ(polls[0], (ChatPoll{QStringLiteral("twitch"), QStringLiteral("anket"), {{QStringLiteral("evet"), 3}}, false}));
  // Only the chat line counts as an interaction; the reward and the poll add no entry.
  EXPECT_EQ(interactions, QStringList{QStringLiteral("tw-t1")});

  // Names the user and not a message. The one line in the list was written by user "2", so the
  // list becomes empty.
  ws.sendNotification(0, QStringLiteral("channel.chat.clear_user_messages"), QJsonObject{{QStringLiteral("target_user_id"), QStringLiteral("2")}});
  ASSERT_TRUE(waitUntil([&] { return hub->messages().isEmpty(); }));

  // Another client id: the first reader goes away, a new one connects.
  hub->connectTwitch(QStringLiteral("1"), QStringLiteral("baska"), token("belirtec"));
  // The old socket closing and the new one opening may happen in either order, so both are awaited
  // together.
  ASSERT_TRUE(waitUntil([&] { return ws.closeCodeFrom(0) != 0 && ws.connectionCount() == 2; }));
  // 1001 is WebSocket's "going away" code: the old reader said goodbye and did not just drop the
  // line.
  EXPECT_EQ(ws.closeCodeFrom(0), 1001);
  hub->stopTwitch();
  EXPECT_FALSE(hub->hasTwitchReader());
  EXPECT_FALSE(hub->status().contains(Platform::twitch));
}

// Here the key changes with the user id, from 42 to 43. Repeating the call with 42 must leave the
// single stream request alone.
TEST_F(Readers, XKeepsOneReaderPerKeyAndFollowsTheBroadcast) {
  const QUrl relay = web.url(QStringLiteral("/v1/x/activity"));
  hub->connectX(QStringLiteral("42"), token("kullanici"), QString(), QStringLiteral("istemci"), QString(), relay);
  ASSERT_TRUE(waitUntil([&] { return web.openStreams() == 1 && hub->status().value(Platform::x) == QStringLiteral("Bağlı"); }));
  hub->connectX(QStringLiteral("42"), token("kullanici"), QString(), QStringLiteral("istemci"), QString(), relay);
  EXPECT_EQ(web.count("GET /v1/x/activity"), 1);

  // Only the chat of the current broadcast joins.
  hub->setXBroadcast(QStringLiteral("b1"));
  // The chat of the other broadcast is written first. Once message 2 is in the list, message 1 has
  // already been passed over, so a size of 1 is not just an early reading.
  web.write(R"({"data":{"event_type":"broadcast.chat","payload":{"message_id":"1","broadcast_id":"b2","message":"başka"}}})" "\r\n"
            R"({"data":{"event_type":"broadcast.chat","payload":{"message_id":"2","broadcast_id":"b1","message":"bu"}}})" "\r\n");
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 1; }));
  EXPECT_EQ(hub->messages()[0].id, QStringLiteral("x-2"));

  hub->connectX(QStringLiteral("43"), token("kullanici"), QString(), QStringLiteral("istemci"), QString(), relay);
  // The status falls back at once, before the event loop has run and the second request has gone
  // out.
  EXPECT_EQ(hub->status().value(Platform::x), QStringLiteral("Bağlanıyor…"));
  ASSERT_TRUE(waitUntil([&] { return web.count("GET /v1/x/activity") == 2; }));
  hub->stopX();
  EXPECT_FALSE(hub->hasXReader());
  EXPECT_FALSE(hub->status().contains(Platform::x));
  EXPECT_EQ(ids(), QStringList{QStringLiteral("x-2")});
}

// All four readers are brought up before the first message, so nothing is sent to a connection
// that is not ready. After that 14 events are sent, five of them repeats, and nine must remain in
// the order they were sent.
TEST_F(Readers, EveryPlatformMergesInArrivalOrderWithoutRepeats) {
  hub->connectKick(QStringLiteral("Kanal"));
  hub->connectTwitch(QStringLiteral("1"), QStringLiteral("istemci"), token("belirtec"));
  hub->connectX(QStringLiteral("42"), token("kullanici"), QString(), QStringLiteral("istemci"), QString(),
                web.url(QStringLiteral("/v1/x/activity")));
  hub->connectYouTube({QStringLiteral("sohbet")}, token("erisim-1"));

  welcomeTwitch(0);
  // The reader speaks first on this socket. Its frame has to be in before the answer with id 1 is
  // sent below.
  ASSERT_TRUE(waitUntil([&] { return kick.count() == 1 && !kick.received(0).isEmpty(); }));
  kick.send(0, QStringLiteral(R"({"id":1,"connect":{"ttl":3600}})"));
  ASSERT_TRUE(waitUntil([&] { return hub->status().value(Platform::kick) == QStringLiteral("Bağlı"); }));
  ASSERT_TRUE(waitUntil([&] { return web.openStreams() == 1 && yt.openStreams() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return hub->status().value(Platform::x) == QStringLiteral("Bağlı"); }));
  // The first chunk is posted as not live. Spending it on an empty page makes every later YouTube
  // message live, as the loop near the end expects.
  yt.write(R"({"items":[]})");  // the history: nothing
  ASSERT_TRUE(waitUntil([&] { return hub->status().value(Platform::youtube) == QStringLiteral("Bağlı"); }));
  EXPECT_TRUE(hub->problems().isEmpty());

  // Builds a chat frame as the Kick socket delivers it, with the event nested under push, pub and
  // data. The sender is fixed, so two calls with the same id give identical frames.
  const auto kickLine = [](const char* id) {
    const QJsonObject data{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("content"), QStringLiteral("kickten")},
                           {QStringLiteral("sender"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("username"), QStringLiteral("k")}}}};
    const QJsonObject pub{{QStringLiteral("event"), QStringLiteral("App\\Events\\ChatMessageEvent")}, {QStringLiteral("data"), data}};
    return compact(QJsonObject{{QStringLiteral("push"), QJsonObject{{QStringLiteral("pub"), QJsonObject{{QStringLiteral("data"), pub}}}}}});
  };
  // Each item is dated one second after the fake clock, which this test never moves, so it counts
  // as written after the reader started.
  const auto ytChunk = [&](QStringList ids) {
    QJsonArray items;
    for (const QString& id : ids)
      items.append(QJsonObject{{QStringLiteral("id"), id},
                               {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("type"), QStringLiteral("textMessageEvent")},
                                                                       {QStringLiteral("displayMessage"), QStringLiteral("youtubedan")},
                                                                       {QStringLiteral("publishedAt"), clock.wallNow().addSecs(1).toString(Qt::ISODate)}}}});
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
  };
  // Carries no broadcast_id, and this test never sets a broadcast, so the lines join without being
  // matched to one. The id is pasted into the JSON as it is and must not need escaping.
  const auto xChat = [](const char* id) {
    return QByteArray(R"({"data":{"event_type":"broadcast.chat","payload":{"message_id":")") + id +
           R"(","message":"xten","author":{"name":"X kişi"}}}})" "\r\n";
  };
  const QString kickFollow = compact(QJsonObject{{QStringLiteral("push"), QJsonObject{{QStringLiteral("pub"), QJsonObject{{QStringLiteral("data"),
      QJsonObject{{QStringLiteral("event"), QStringLiteral("FollowersUpdated")},
                  {QStringLiteral("data"), QJsonObject{{QStringLiteral("followed"), true}, {QStringLiteral("username"), QStringLiteral("yeni")}}}}}}}}}});
  const QJsonObject twitchFollow{{QStringLiteral("user_id"), QStringLiteral("8")}, {QStringLiteral("user_login"), QStringLiteral("takipci")},
                                 {QStringLiteral("user_name"), QStringLiteral("takipci")}};

  kick.send(0, kickLine("k1"));
  waitForCount(1);
  ws.sendNotification(0, QStringLiteral("channel.chat.message"), twitchChat("t1", "twitchten"));
  waitForCount(2);
  yt.write(ytChunk({QStringLiteral("y1")}));
  waitForCount(3);
  web.write(xChat("x1"));
  waitForCount(4);
  // Each platform repeats its message, then brings one new: only the new ones join.
  kick.send(0, kickLine("k1"));
  // Sent after the repeat on the same socket, so when the follow is posted the repeat has already
  // been handled. The other platforms use the same order below.
  kick.send(0, kickFollow);
  waitForCount(5);
  ws.sendNotification(0, QStringLiteral("channel.chat.message"), twitchChat("t1", "twitchten"));
  ws.sendNotification(0, QStringLiteral("channel.follow"), twitchFollow);
  waitForCount(6);
  yt.write(ytChunk({QStringLiteral("y1"), QStringLiteral("y2")}));
  waitForCount(7);
  web.write(xChat("x1") + xChat("x2"));
  waitForCount(8);
  // The event has no id of its own; the list id is made from the user name, so this one is
  // "kick-follow-yeni" again and is dropped.
  kick.send(0, kickFollow);  // the same user following again is the same event
  ws.sendNotification(0, QStringLiteral("channel.chat.message"), twitchChat("t2", "son"));
  waitForCount(9);

  const QStringList expected{"kick-k1", "tw-t1", "yt-y1", "x-x1", "kick-follow-yeni", "tw-follow-8", "yt-y2", "x-x2", "tw-t2"};
  EXPECT_EQ(ids(), expected);
  EXPECT_EQ(feedIds(), expected);
  // Only the follows raise an alert, and the repeated one raises no second alert.
  EXPECT_EQ(alerts, (QStringList{"kick-follow-yeni", "tw-follow-8"}));
  for (const auto& [id, live] : posted) EXPECT_TRUE(live) << id.toStdString();

  hub->stopX();
  EXPECT_FALSE(hub->status().contains(Platform::x));
  hub->stopKick();
  hub->stopTwitch();
  hub->stopYouTube();
  EXPECT_TRUE(hub->status().isEmpty());
  EXPECT_EQ(ids(), expected);  // stopping readers keeps the chat
}

}  // namespace
}  // namespace pellavo
