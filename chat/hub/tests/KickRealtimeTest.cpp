// The Kick reader against a local web API and chat socket: the cycle's
// requests and frames, pings, a connect reply and a publication in one frame,
// renewal before the token runs out, the back-off after failures, socket
// addresses that are refused, and stopping.

#include "chat/hub/tests/HubFixture.h"
#include "chat/hub/tests/KickSocketStandIn.h"
#include "chat/readers/KickRealtime.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/webapi/KickAPI.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonArray>

namespace pellavo {
namespace {

using chattest::KickSocketStandIn;
using test::waitUntil;

// Text that is not a JSON object yields an empty object, so a bad frame shows up as missing values
// in the checks.
QJsonObject parse(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// The event's data is encoded twice: it is compact JSON stored as a string inside the outer JSON,
// so the reader has to parse that string again.
QString publication(const QString& event, const QJsonObject& data) {
  const QJsonObject push{{QStringLiteral("channel"), QStringLiteral("chatrooms.77.v2")},
                         {QStringLiteral("pub"), QJsonObject{{QStringLiteral("data"),
                                                              QJsonObject{{QStringLiteral("event"), event},
                                                                          {QStringLiteral("data"), QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}}}}}};
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("push"), push}}).toJson(QJsonDocument::Compact));
}

// Every line comes from sender 9, which is what lets a single ban remove all of them.
QString chatLine(const char* id, const char* text) {
  return publication(QStringLiteral("App\\Events\\ChatMessageEvent"),
                     QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                                 {QStringLiteral("content"), QString::fromUtf8(text)},
                                 {QStringLiteral("sender"), QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("username"), QStringLiteral("izleyici")}}}});
}

// Plays the whole Kick side locally. A cycle looks up the channel, asks for a chat connection,
// fetches a guest token and then opens the socket. Each HTTP step leaves a trace, a counter or a
// stored body, so a test can tell how far a cycle got.
class KickReader : public chattest::HubTest {
 protected:
  KickReader() {
    http.on("GET /api/v2/channels/kanal", [this](const testing::FeedRequest& r) {
      ++lookups;
      // A lookup without the browser's user agent gets 403, so a reader that drops the header
      // cannot get the channel page here.
      if (r.header("User-Agent") != KickAPI::kBrowserAgent) return testing::FeedReply{403, "{}"};
      return testing::FeedReply{200, channelPage()};
    });
    http.on("POST /api/v1/realtime/channels/5/chat/connection", [this](const testing::FeedRequest& r) {
      connectionBodies << r.json();
      // With socketAddress reset the reply is still a 200 but names no connection, which makes the
      // cycle fail at this step.
      if (!socketAddress) return testing::FeedReply{200, R"({"data":{}})"};
      const QJsonObject reply{{QStringLiteral("data"),
                               QJsonObject{{QStringLiteral("connections"),
                                            QJsonArray{QJsonObject{{QStringLiteral("credentials"),
                                                                    QJsonObject{{QStringLiteral("url"), *socketAddress}}}}}}}}};
      return testing::FeedReply{200, QJsonDocument(reply).toJson(QJsonDocument::Compact)};
    });
    http.on("POST /api/v1/realtime/auth/connection", [this](const testing::FeedRequest& r) {
      authBodies << r.json();
      const QJsonObject data{{QStringLiteral("token"), guestToken}};
      return testing::FeedReply{200, QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson()};
    });
    ChatHub::ReaderSetup setup;
    setup.kickWebAPI = http.url(QStringLiteral("/api"));
    setup.kickOrigin = http.base();
    setup.platforms.kickWeb = http.base();
    // The reader's waits run on the fake clock, so they end only when a test advances it.
    setup.clock = &clock;
    hub->setReaderSetup(setup);
    // This connection has no context object, so it is kept in order to be cut by hand. "(yok)"
    // records that Kick has no status entry, as opposed to an empty text.
    statusSpy = QObject::connect(hub.get(), &ChatHub::statusChanged, [this] {
      statuses << hub->status().value(Platform::kick, QStringLiteral("(yok)"));
    });
  }
  ~KickReader() override {
    // The spy goes first, so that nothing the hub reports while closing is recorded.
    QObject::disconnect(statusSpy);
    // The hub belongs to the base class and would outlive the clock, the servers and the socket
    // declared here, which its reader uses. It has to be destroyed before them.
    hub.reset();
  }

  // Built anew for each request, so a test can change followers between two lookups.
  QByteArray channelPage() const {
    return QStringLiteral(R"({"id":5,"slug":"kanal","chatroom":{"id":77},"followers_count":%1,"verified":null})")
        .arg(followers)
        .toUtf8();
  }

  // Waits for connection `index` to open and send its connect frame; answers it.
  void welcome(int index, const QString& extra = {}, std::optional<int> ttl = std::nullopt) {
    // A failed ASSERT in this helper leaves only the helper; the calling test runs on.
    ASSERT_TRUE(waitUntil([&] { return socket.count() > index && !socket.received(index).isEmpty(); }));
    QJsonObject connect{{QStringLiteral("client"), QStringLiteral("c")}};
    if (ttl) connect.insert(QStringLiteral("ttl"), *ttl);
    QString frame = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("connect"), connect}})
                                          .toJson(QJsonDocument::Compact));
    // One socket frame may hold several JSON messages separated by line breaks.
    if (!extra.isEmpty()) frame += QLatin1Char('\n') + extra;
    socket.send(index, frame);
    // Five frames are the connect frame plus four subscriptions.
    ASSERT_TRUE(waitUntil([&] { return socket.received(index).size() >= 5; }));
  }

  FakeAccountClock clock;
  testing::FeedStandIn http;
  KickSocketStandIn socket;
  // Takes its value from socket, so it must stay declared after it.
  std::optional<QString> socketAddress = socket.url().toString();
  QString guestToken = QStringLiteral("misafir-1");
  int followers = 1200;
  int lookups = 0;
  QList<QJsonObject> connectionBodies, authBodies;
  QStringList statuses;
  QMetaObject::Connection statusSpy;
};

TEST_F(KickReader, ACycleSubscribesAnswersPingsAndDeliversInOrder) {
  hub->connectKick(QStringLiteral("  Kanal \t"));
  // The channel name is trimmed and lower-cased before use.
  EXPECT_EQ(hub->kickSlug(), QStringLiteral("kanal"));
  EXPECT_EQ(hub->status().value(Platform::kick), QStringLiteral("Bağlanıyor…"));
  // The connect reply and a publication in one frame: subscriptions and "Bağlı" come first.
  welcome(0, chatLine("m1", "selam [emote:3:wave]"));
  const QStringList frames = socket.received(0);
  const QString client = connectionBodies.value(0).value(QStringLiteral("client")).toObject().value(QStringLiteral("id")).toString();
  EXPECT_TRUE(client.startsWith(QStringLiteral("pellavo-")));
  // The prefix has 8 characters, which leaves 10 for the part that differs between cycles.
  EXPECT_EQ(client.size(), 18);
  EXPECT_EQ(connectionBodies[0].value(QStringLiteral("client")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("web"));
  // The token must be requested for the same client id that the connection request announced.
  EXPECT_EQ(authBodies.value(0).value(QStringLiteral("client_id")).toString(), client);
  EXPECT_EQ(socket.origin(0), http.base().toString(QUrl::StripTrailingSlash));
  EXPECT_EQ(socket.userAgent(0), KickAPI::kBrowserAgent);
  EXPECT_EQ(frames, (QStringList{R"({"id":1,"connect":{"token":"misafir-1","name":"js"}})",
                                 R"({"id":2,"subscribe":{"channel":"chatrooms.77.v2"}})",
                                 R"({"id":3,"subscribe":{"channel":"chatroom_77"}})",
                                 R"({"id":4,"subscribe":{"channel":"channel.5"}})",
                                 R"({"id":5,"subscribe":{"channel":"channel_5"}})"}));
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 1; }));
  EXPECT_EQ(statuses.last(), QStringLiteral("Bağlı"));
  // An emote token is shown by its name alone: [emote:3:wave] becomes wave.
  EXPECT_EQ(hub->messages()[0].text, QStringLiteral("selam wave"));
  EXPECT_EQ(hub->kickFollowers(), 1200);

  socket.send(0, QStringLiteral("{}\n{}"));
  // Two pings in one frame need two answers, so the count goes from 5 to 7.
  ASSERT_TRUE(waitUntil([&] { return socket.received(0).size() == 7; }));
  EXPECT_EQ(socket.received(0).mid(5), (QStringList{QStringLiteral("{}"), QStringLiteral("{}")}));

  // A repeated line, a follow, a deletion and a ban, in this order.
  socket.send(0, chatLine("m2", "ikinci"));
  socket.send(0, chatLine("m2", "ikinci"));
  socket.send(0, publication(QStringLiteral("FollowersUpdated"),
                             QJsonObject{{QStringLiteral("followersCount"), 1201}, {QStringLiteral("followed"), true}, {QStringLiteral("username"), QStringLiteral("yeni")}}));
  // Three messages are m1, m2 and the follow. With the follow at index 2, the repeated m2 cannot
  // have been added.
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 3; }));
  EXPECT_EQ(hub->messages()[2].id, QStringLiteral("kick-follow-yeni"));
  EXPECT_EQ(alerts, QStringList{QStringLiteral("kick-follow-yeni")});
  EXPECT_EQ(hub->kickFollowers(), 1201);
  // Deleting m1 leaves m2 and the follow; the ban on user 9 then takes m2.
  socket.send(0, publication(QStringLiteral("MessageDeletedEvent"), QJsonObject{{QStringLiteral("message"), QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")}}}}));
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 2; }));
  socket.send(0, publication(QStringLiteral("UserBannedEvent"), QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), 9}}}}));
  ASSERT_TRUE(waitUntil([&] { return hub->messages().size() == 1; }));
  EXPECT_EQ(hub->messages()[0].id, QStringLiteral("kick-follow-yeni"));  // events stay

  // Connecting the same channel again keeps the reader.
  hub->connectKick(QStringLiteral("kanal"));
  // A blank name is ignored: it neither stops the running reader nor starts another.
  hub->connectKick(QStringLiteral("   "));
  EXPECT_TRUE(hub->hasKickReader());
  EXPECT_EQ(socket.count(), 1);

  hub->stopKick();
  ASSERT_TRUE(waitUntil([&] { return socket.closed(0); }));
  // Stopping closes with 1001, while a renewal closes with 1000.
  EXPECT_EQ(socket.closeCode(0), 1001);
  EXPECT_FALSE(hub->status().contains(Platform::kick));
  // No timer may be left behind to start another cycle.
  EXPECT_EQ(clock.pending(), 0);
}

// The token holds a quote and a backslash, so it must be escaped when the connect frame is built.
// Exactly two members, id and connect, show that it did not spill into the frame's structure.
TEST_F(KickReader, AGuestTokenWithQuotesStaysInsideItsString) {
  guestToken = QStringLiteral(R"(a"b\c)");
  hub->connectKick(QStringLiteral("kanal"));
  ASSERT_TRUE(waitUntil([&] { return socket.count() == 1 && !socket.received(0).isEmpty(); }));
  const QJsonObject connect = parse(socket.received(0).first());
  EXPECT_EQ(connect.value(QStringLiteral("connect")).toObject().value(QStringLiteral("token")).toString(), guestToken);
  EXPECT_EQ(connect.size(), 2);
}

TEST_F(KickReader, RenewsBeforeTheTokenRunsOutAndRefreshesFollowers) {
  hub->connectKick(QStringLiteral("kanal"));
  welcome(0, {}, 30);  // a short lifetime: renewed 60 s ahead, not earlier
  clock.advance(59);
  socket.sendBinary(0);  // binary frames never renew nor refresh
  socket.send(0, QStringLiteral("{}"));
  // The sixth frame answers the ping sent after the binary one, so the reader has handled both
  // before the checks that nothing happened.
  ASSERT_TRUE(waitUntil([&] { return socket.received(0).size() == 6; }));
  EXPECT_FALSE(socket.closed(0));
  EXPECT_EQ(lookups, 1);

  clock.advance(2);
  // The clock now stands 61 s after the start, and this text frame is followed by the close. At 59
  // s the same frame got only its answer.
  socket.send(0, QStringLiteral("{}"));
  ASSERT_TRUE(waitUntil([&] { return socket.closed(0); }));
  EXPECT_EQ(socket.closeCode(0), 1000);
  // A renewal also waits 2 s before the next cycle.
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() == 2.0; }));
  clock.advance(2);
  welcome(1);
  // Frame ids start again at 1 on every socket.
  EXPECT_EQ(socket.received(1).first(), QStringLiteral(R"({"id":1,"connect":{"token":"misafir-1","name":"js"}})"));
  EXPECT_NE(connectionBodies[1], connectionBodies[0]);  // a new client id
  // Each cycle looks up its channel again, so two cycles make two lookups.
  EXPECT_EQ(lookups, 2);

  followers = 1300;
  clock.advance(61);
  socket.send(1, QStringLiteral("{}"));
  // No frame carries a follower count here, so 1300 can only come from a new lookup of the channel
  // page.
  ASSERT_TRUE(waitUntil([&] { return hub->kickFollowers() == 1300; }));
}

// The wait doubles from 2 s to 16 s; the next step would be 32 s and is held at 30 s.
TEST_F(KickReader, FailedCyclesBackOffToThirtySeconds) {
  socketAddress.reset();
  hub->connectKick(QStringLiteral("kanal"));
  const QString status = QStringLiteral("Kick sohbeti: sohbet sunucusu bulunamadı (0); yeniden bağlanılıyor");
  QList<double> waits;
  for (int i = 0; i < 6; ++i) {
    // The request is recorded before its reply goes out, so the count alone is not enough. The
    // pending delay and the status show that the reader has finished failing and is waiting.
    ASSERT_TRUE(waitUntil([&] {
      return connectionBodies.size() == i + 1 && clock.nextDelay() && hub->status().value(Platform::kick) == status;
    }));
    EXPECT_EQ(hub->status().value(Platform::kick), status);
    waits << *clock.nextDelay();
    clock.advance(*clock.nextDelay());
  }
  EXPECT_EQ(waits, (QList<double>{2, 4, 8, 16, 30, 30}));
  // Without a socket address the cycle ends before a token is requested.
  EXPECT_EQ(authBodies.size(), 0);
  hub->stopKick();
  EXPECT_EQ(clock.pending(), 0);
}

// An encrypted wss address may point anywhere. Plain ws passes only when both the socket and the
// web API are on this machine, so a remote API cannot send the reader to a local port. Other
// schemes and addresses with a user name and password are refused.
TEST_F(KickReader, SocketAddressesMustBeSecureOrThisMachine) {
  struct Case {
    const char* target;
    const char* api;
    bool allowed;
  };
  for (const Case& c : {Case{"wss://ws-us2.pusher.example/connection", "https://kick.com/api", true},
                        Case{"ws://ws-us2.pusher.example/connection", "https://kick.com/api", false},
                        Case{"ws://127.0.0.1:9/x", "https://kick.com/api", false},
                        Case{"ws://127.0.0.1:9/x", "http://127.0.0.1:8/api", true},
                        Case{"http://127.0.0.1:9/x", "http://127.0.0.1:8/api", false},
                        Case{"wss://user:pw@ws.example/x", "https://kick.com/api", false},
                        Case{"file:///tmp/sock", "https://kick.com/api", false}})
    EXPECT_EQ(KickRealtime::socketAllowed(QUrl(QString::fromLatin1(c.target)), QUrl(QString::fromLatin1(c.api))), c.allowed)
        << c.target << " via " << c.api;

  // A reply naming an address elsewhere in clear is never opened.
  test::LogCapture log;
  socketAddress = QStringLiteral("ws://192.0.2.1:80/connection/websocket");
  hub->connectKick(QStringLiteral("kanal"));
  ASSERT_TRUE(waitUntil([&] {
    return clock.nextDelay() && hub->status().value(Platform::kick) ==
                                    QStringLiteral("Kick sohbeti: sohbet sunucusu bulunamadı (0); yeniden bağlanılıyor");
  }));
  // The address is checked before the token request, so a refused one costs no token.
  EXPECT_EQ(authBodies.size(), 0);
  // The log names only scheme and host; the port and the path are left out.
  EXPECT_TRUE(log.contains(QStringLiteral("[sohbet] Kick sohbet sunucusunun adresi reddedildi (ws://192.0.2.1)")));
}

TEST_F(KickReader, StopDuringTheWaitStartsNothingAndReportsNothing) {
  socketAddress.reset();
  hub->connectKick(QStringLiteral("kanal"));
  // The two statuses are the connecting text and the failure, so the reader is now inside its
  // first wait.
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() && statuses.size() == 2; }));
  const int before = statuses.size();
  hub->stopKick();
  // Far beyond the 2 s wait, so a timer that survived the stop would fire here.
  clock.advance(60);
  // Lets queued work run first; otherwise the checks for silence could pass too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(connectionBodies.size(), 1);
  EXPECT_EQ(statuses.size(), before + 1);  // only the entry's removal
  EXPECT_EQ(statuses.last(), QStringLiteral("(yok)"));
}

// A close by the server counts as a failure: the status turns into a problem line, and after 2 s a
// full new cycle opens a second socket and reports "Bağlı" again.
TEST_F(KickReader, AServerThatDropsTheLineIsRetried) {
  hub->connectKick(QStringLiteral("kanal"));
  welcome(0);
  socket.close(0);
  ASSERT_TRUE(waitUntil([&] { return clock.nextDelay() && hub->status().value(Platform::kick) != QStringLiteral("Bağlı"); }));
  EXPECT_TRUE(hub->status().value(Platform::kick).startsWith(QStringLiteral("Kick sohbeti: ")));
  clock.advance(2);
  welcome(1);
  ASSERT_TRUE(waitUntil([&] { return hub->status().value(Platform::kick) == QStringLiteral("Bağlı"); }));
}

}  // namespace
}  // namespace pellavo
