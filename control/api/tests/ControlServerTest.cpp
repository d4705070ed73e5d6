// The control server's listener and clients over real sockets on loopback.

#include "control/api/tests/ControlFixture.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#include <unistd.h>

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

// Ports 1024 to 65535 are taken as stored; everything else, including no value, falls back to
// 4477. The setting is 64 bits wide, so the range has to be checked before narrowing: 70000 cut to
// 16 bits would be 4464 and pass as a valid port.
TEST(ControlServerRules, PortFromTheSetting) {
  const struct {
    std::optional<int64_t> stored;
    uint16_t port;
  } cases[] = {{std::nullopt, 4477}, {0, 4477}, {1023, 4477}, {70000, 4477}, {1024, 1024}, {65535, 65535}};
  // A missing value shows as -1 in a failure message, which tells it apart from the stored 0.
  for (const auto& c : cases) EXPECT_EQ(ControlServer::portFrom(c.stored), c.port) << c.stored.value_or(-1);
}

TEST(ControlServerRules, TokenComparisonAndShape) {
  const QString token = ControlServer::makeToken();
  ASSERT_EQ(token.size(), 32);
  // The alphabet leaves out I, O, 0 and 1, which are easily mistaken for one another when a token
  // is read or typed.
  for (const QChar c : token) EXPECT_TRUE(QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").contains(c));
  EXPECT_NE(ControlServer::makeToken(), token);
  EXPECT_TRUE(ControlServer::tokenMatches(token, token));
  EXPECT_FALSE(ControlServer::tokenMatches(token, token.toLower()));
  EXPECT_FALSE(ControlServer::tokenMatches(token, token.left(31)));
  // Two empty strings are equal yet must not match: token() is empty until a start has produced
  // one, and an empty hello must not pass in that state.
  EXPECT_FALSE(ControlServer::tokenMatches(QString(), QString()));
}

TEST(ControlServerRules, OwnerFromTheConnectionTable) {
  const QByteArray table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:117D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
      "   1: 0100007F:D431 0100007F:117D 01 00000000:00000000 00:00000000 00000000  1001        0 2 1\n"
      "   2: 0100007F:D432 0100007F:117D 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n";
  // Row 1 matches with D431 local and 117D remote, giving 1001. Row 0 is the listener itself, with
  // remote port 0, and its uid must not be taken for the client's.
  EXPECT_EQ(ControlServer::connectionOwner(table, 0xD431, 4477), uid_t(1001));
  EXPECT_EQ(ControlServer::connectionOwner(table, 0xD432, 4477), uid_t(1000));
  // An unknown connection gives no owner at all instead of a default number, since uid 0 would
  // mean root.
  EXPECT_EQ(ControlServer::connectionOwner(table, 0xD433, 4477), std::nullopt);
  EXPECT_EQ(ControlServer::connectionOwner("garbage\n\n", 1, 2), std::nullopt);
}

TEST(ControlServerRules, OriginHeaderWhateverItsCaseOrValue) {
  EXPECT_TRUE(ControlServer::hasOriginHeader("GET / HTTP/1.1\r\nOrigin: https://a.example\r\n\r\n"));
  EXPECT_TRUE(ControlServer::hasOriginHeader("GET / HTTP/1.1\r\norigin: null\r\n\r\n"));
  EXPECT_TRUE(ControlServer::hasOriginHeader("GET / HTTP/1.1\r\nHost: x\r\nORIGIN:\r\n\r\n"));
  // Only a whole header name at the start of a header line counts, so neither the request path nor
  // a name that merely ends in Origin may match.
  EXPECT_FALSE(ControlServer::hasOriginHeader("GET /origin: HTTP/1.1\r\nX-Origin: a\r\n\r\n"));
}

using ControlServerTest = ControlTest;

TEST_F(ControlServerTest, TokenFromTheKeychainWhenLongEnough) {
  // Fifteen characters is one short of the accepted minimum, so start makes a new 32-character
  // token and stores it over this one.
  keychainWrite(QStringLiteral("ABCDEFGHJKLMNPQ"), QStringLiteral("control.token"));  // 15
  control->start();
  EXPECT_EQ(control->token().size(), 32);
  EXPECT_EQ(keychain.stored(QStringLiteral("control.token")), control->token());
  control->stop();

  // Sixteen characters is the shortest stored token that is kept. The write replaces what the
  // first start stored, so the second server can only get this value from the keychain.
  keychainWrite(QStringLiteral("ABCDEFGHJKLMNPQR"), QStringLiteral("control.token"));  // 16
  auto second = std::make_unique<ControlServer>(*server, *defaults);
  second->anyFreePort = true;
  second->sw = fake.sw;
  second->start();
  EXPECT_EQ(second->token(), QStringLiteral("ABCDEFGHJKLMNPQR"));
  second->stop();

  // A keychain that cannot answer is no missing token: the run gets its own
  // and the one the plug-ins hold stays stored.
  keychain.setLookupsFailing(true);
  // The number of writes is compared as well as the value, because writing the same token back
  // would leave the value unchanged.
  const int writes = keychain.writes(QStringLiteral("control.token"));
  auto third = std::make_unique<ControlServer>(*server, *defaults);
  third->anyFreePort = true;
  third->sw = fake.sw;
  third->start();
  EXPECT_EQ(third->token().size(), 32);
  EXPECT_EQ(keychain.writes(QStringLiteral("control.token")), writes);
  EXPECT_EQ(keychain.stored(QStringLiteral("control.token")), QStringLiteral("ABCDEFGHJKLMNPQR"));
}

// The studio's start reads the token on the keychain's reader thread: it goes
// on while the store stands behind its prompt, the log says what waits, and
// the server listens with the stored token once it comes. A stop meanwhile
// keeps it off; a read that fails gives the run a token of its own and leaves
// the one the plug-ins hold stored.
TEST_F(ControlServerTest, AtTheStartTheTokenIsReadAsideAndTheServerListensOnceItComes) {
  const QString item = QStringLiteral("control.token");
  const QString stored = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  keychainWrite(stored, item);
  const int writes = keychain.writes(item);
  const QString waits = QStringLiteral("[api] dinlemek için anahtarın anahtarlıktan okunması bekleniyor");
  struct Case {
    const char* name;
    bool stopBeforeTheAnswer;
    bool lookupFails;
  };
  for (const Case& c : {Case{"answered", false, false}, Case{"stopped meanwhile", true, false},
                        Case{"read failed", false, true}}) {
    SCOPED_TRACE(c.name);
    auto one = std::make_unique<ControlServer>(*server, *defaults);
    one->anyFreePort = true;
    one->sw = fake.sw;
    // A fresh capture for each case keeps the count of the waiting line at one; a shared one would
    // add up over the three cases.
    LogCapture log;
    keychain.setLookupsFailing(c.lookupFails);
    // The hold has to be in place before the start, or the lookup could answer before the waiting
    // state is checked.
    keychain.holdLookups(true);
    one->startOnceTokenRead();
    EXPECT_FALSE(one->listening());
    EXPECT_TRUE(one->token().isEmpty());
    EXPECT_EQ(log.count(waits), 1);
    one->startOnceTokenRead();  // asked twice, read once
    // Waits until the lookup has reached the hold, so that the stop below falls in the middle of a
    // read and not before it.
    ASSERT_TRUE(waitUntil([&] { return keychain.heldLookups() == 1; }));
    if (c.stopBeforeTheAnswer) one->stop();
    keychain.holdLookups(false);
    // The token arrives in all three cases, even after a stop, so it marks the end of the read
    // where listening() would not.
    ASSERT_TRUE(waitUntil([&] { return !one->token().isEmpty(); }));
    EXPECT_EQ(one->listening(), !c.stopBeforeTheAnswer);
    if (c.lookupFails) EXPECT_EQ(one->token().size(), 32);
    EXPECT_EQ(one->token() == stored, !c.lookupFails);
    EXPECT_EQ(keychain.stored(item), stored);
    // The token made up for a failed read lives in memory only; storing it would lock out plug-ins
    // that hold the old one.
    EXPECT_EQ(keychain.writes(item), writes);
    // The wait above guarantees a token that is not empty, without which this search would say
    // nothing.
    EXPECT_FALSE(log.contains(one->token()));
    one->stop();
  }
  // The last case leaves lookups failing on the fixture's shared keychain.
  keychain.setLookupsFailing(false);
}

TEST_F(ControlServerTest, StartsOnceOnlyWithAStudioAndNeverLogsTheToken) {
  LogCapture log;
  control->sw = nullptr;
  // Without sw, start neither listens nor obtains a token, and it leaves no failed state behind:
  // the next start works without a stop in between.
  control->start();
  EXPECT_FALSE(control->listening());
  EXPECT_TRUE(control->token().isEmpty());
  control->sw = fake.sw;
  control->start();
  control->start();
  EXPECT_TRUE(control->listening());
  // The second start must not listen again, so the line with the address appears exactly once.
  EXPECT_EQ(log.count(QStringLiteral("[api] dinleniyor: ws://127.0.0.1:%1").arg(control->port())), 1);
  // The port the kernel picked is this run's alone: the stored one stays as it was.
  EXPECT_FALSE(defaults->integer(QStringLiteral("control.port")).has_value());
  auto t = readyTool();
  t->request(QStringLiteral(R"({"op":"hello","token":"WRONG"})").toUtf8());
  // Renewing the token drops clients that were already connected. The log is searched only after
  // the close, and token() then returns the new token.
  control->renewToken();
  EXPECT_TRUE(t->waitClosed());
  EXPECT_FALSE(log.contains(control->token()));
  EXPECT_FALSE(log.text().contains(QStringLiteral("WRONG")));
}

TEST_F(ControlServerTest, AnotherUsersConnectionIsClosed) {
  // Needs a second user to connect from: only possible where the test may switch users.
  if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    GTEST_SKIP() << "needs root and setpriv to connect as another user";
  control->start();
  LogCapture log;
  QProcess other;
  // The shell opens the connection as uid 65534 and sleeps with it open, so that the connection
  // still exists while the server looks up its owner.
  other.start(QStringLiteral("setpriv"),
              {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
               QStringLiteral("bash"), QStringLiteral("-c"),
               QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; sleep 5").arg(control->port())});
  EXPECT_TRUE(log.waitFor(QStringLiteral("[api] başka kullanıcının bağlantısı reddedildi")));
  other.kill();
  other.waitForFinished();
  // Our own user's connections still pass.
  auto mine = readyTool();
  EXPECT_EQ(control->clients(), QStringList{QStringLiteral("test")});
}

TEST_F(ControlServerTest, PortInUseIsToldAndRetriedByTurningOffAndOn) {
  QTcpServer squatter;
  // With no port given, the system picks a free one, which the squatter then holds for the server
  // to collide with.
  ASSERT_TRUE(squatter.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
  // The fixture's free choice of port has to be off, or the server would avoid the occupied port
  // and never fail.
  control->anyFreePort = false;
  ASSERT_TRUE(control->setPort(squatter.serverPort()));
  LogCapture log;
  control->start();
  EXPECT_FALSE(control->listening());
  ASSERT_TRUE(control->error().has_value());
  EXPECT_TRUE(control->error()->contains(QString::number(squatter.serverPort())));
  EXPECT_TRUE(log.contains(QStringLiteral("[api] dinlenemedi: ")));
  squatter.close();
  control->start();  // the failed listener stays until stop
  EXPECT_FALSE(control->listening());
  // Stop clears away the failed listener, so the next start tries the same port again and the
  // earlier error is gone.
  control->stop();
  control->start();
  EXPECT_TRUE(control->listening());
  EXPECT_FALSE(control->error().has_value());
}

TEST_F(ControlServerTest, BrowsersAreRefusedBeforeTheUpgrade) {
  control->start();
  // Browsers send the literal value null for opaque origins such as sandboxed frames, so it has to
  // be refused like a real address.
  for (const QByteArray& origin : {QByteArray("https://evil.example"), QByteArray("null")}) {
    LogCapture log;
    ToolClient browser(control->port(), origin);
    EXPECT_TRUE(browser.waitClosed());
    EXPECT_NE(browser.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(log.contains(QStringLiteral("[api] tarayıcıdan (Origin başlıklı) gelen bağlantı reddedildi")));
    // Without the advance, the second origin's refusal would fall in the same window and go
    // unlogged, leaving its new capture empty.
    clock.advance(net::RefusalLog::kWindowSeconds);  // one line per address in ten seconds
  }
  // The same refusal for the header name in lower case, on a raw socket.
  QTcpSocket raw;
  raw.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), control->port());
  ASSERT_TRUE(raw.waitForConnected(5000));
  raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\norigin: null\r\n\r\n");
  QByteArray answer;
  // The answer may come in pieces, so it is gathered until the blank line that ends the headers,
  // or until the server hangs up.
  waitUntil([&] {
    answer += raw.readAll();
    return answer.contains("\r\n\r\n") || raw.state() != QAbstractSocket::ConnectedState;
  });
  // Picks up bytes that arrived between the last read and the disconnect.
  answer += raw.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 403")) << answer.toStdString();
  EXPECT_EQ(control->refusals(), 0);
}

TEST_F(ControlServerTest, SilentAndSurplusClientsAreTurnedAwayInTheirProtocol) {
  control->start();
  LogCapture log;
  auto silent = tool();
  ASSERT_TRUE(silent->waitOpen());
  EXPECT_TRUE(silent->waitClosed(6));
  // 1008 is the WebSocket close code for a policy violation. The silent client got through the
  // upgrade, so it is told in a close frame and not by an HTTP status.
  EXPECT_EQ(silent->closeCode, 1008);
  // A client that never said hello was never announced, so its leaving is not logged either.
  EXPECT_FALSE(log.contains(QStringLiteral("[api] ayrıldı")));

  // The rest must not meet their hello deadline while seventeen clients connect.
  control->helloSeconds = 60;
  std::vector<std::unique_ptr<ToolClient>> waiting;
  for (int i = 0; i < ControlServer::kMostUnready; ++i) {
    waiting.push_back(tool());
    // Each client must be open before the next connects, so that the places are surely taken when
    // the surplus one arrives.
    ASSERT_TRUE(waiting.back()->waitOpen()) << i;
  }
  // The seventeenth is told in HTTP to come back; the sixteen keep their places.
  QTcpSocket raw;
  raw.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), control->port());
  ASSERT_TRUE(raw.waitForConnected(5000));
  raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  QByteArray answer;
  // Waits for the disconnect and not just the blank line, which also proves that the server closes
  // the connection after its answer.
  ASSERT_TRUE(waitUntil([&] {
    answer += raw.readAll();
    return raw.state() == QAbstractSocket::UnconnectedState;
  }));
  answer += raw.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << answer.toStdString();
  EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << answer.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("[api] bağlantı reddedildi: merhaba bekleyen çok fazla bağlantı var · 127.0.0.1")));
  auto surplus = tool();
  EXPECT_FALSE(surplus->waitOpen());
  // The surplus connections are the ones turned away; no earlier client is dropped to make room.
  for (size_t i = 0; i < waiting.size(); ++i) EXPECT_FALSE(waiting[i]->closed) << i;
  // One that says hello frees its place for the next.
  EXPECT_EQ(waiting.front()->request(QStringLiteral(R"({"op":"hello","token":"%1"})").arg(control->token()).toUtf8())
                .value(QLatin1String("op")).toString(),
            QStringLiteral("welcome"));
  // The greeted client is still connected, so its place was freed by the hello and not by a
  // disconnect: fifteen wait, and this one is the sixteenth.
  auto next = tool();
  EXPECT_TRUE(next->waitOpen());
}

TEST_F(ControlServerTest, MessagesEmptyBinaryAndOversize) {
  control->start();
  auto t = tool();
  ASSERT_TRUE(t->waitOpen());
  t->socket.sendTextMessage(QString());
  // A binary frame with the same JSON is handled like a text one.
  t->socket.sendBinaryMessage(QStringLiteral(R"({"op":"hello","token":"%1","name":"bin"})").arg(control->token()).toUtf8());
  ASSERT_TRUE(t->waitFor(QStringLiteral("welcome")).has_value());
  EXPECT_EQ(control->clients(), QStringList{QStringLiteral("bin")});
  // Nothing answered the empty message: the welcome is the first reply.
  EXPECT_EQ(t->received.front().value(QLatin1String("op")).toString(), QStringLiteral("welcome"));

  LogCapture log;
  // Ten characters over the limit ends the connection, even for a client that has been welcomed.
  t->socket.sendTextMessage(QString(ControlServer::kMaxMessageBytes + 10, QLatin1Char('x')));
  EXPECT_TRUE(t->waitClosed());
  // The client can see the close before the server has finished with it, so the log line is
  // awaited before the client list is checked.
  EXPECT_TRUE(log.waitFor(QStringLiteral("[api] ayrıldı: bin")));
  EXPECT_TRUE(control->clients().isEmpty());
}

TEST_F(ControlServerTest, StopReleasesHoldsAndDropsEveryone) {
  control->start();
  auto a = readyTool(QStringLiteral("a"));
  control->stop();
  EXPECT_TRUE(a->waitClosed());
  // One client was connected, so exactly one release is expected, under an owner name that begins
  // with api:.
  EXPECT_EQ(fake.released.size(), 1);
  EXPECT_TRUE(fake.released.front().startsWith(QLatin1String("api:")));
  EXPECT_FALSE(control->listening());
}

}  // namespace
}  // namespace pellavo::test
