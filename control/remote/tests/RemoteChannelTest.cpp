// The phone server's channel and life on real TLS connections over loopback:
// who gets in, who is refused and counted, who is cut off, and what the server
// keeps between runs (code, paired devices, settings).

#include "control/remote/tests/RemoteServerFixture.h"
#include "test/support/LogCapture.h"

#include <QSslServer>
#include <QSslSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pellavo;
using namespace pellavo::test;

namespace {

TEST_F(RemoteServerTest, TheRightCodeIsWelcomedAWrongOneRefusedOnce) {
  LogCapture log;
  server->setEnabled(true);
  ASSERT_TRUE(server->listening());
  ASSERT_NE(server->port(), 0);
  EXPECT_EQ(announced.names, QStringList{RemoteServer::hostName() + QStringLiteral(" _pellavo-remote._tcp")});
  EXPECT_EQ(announced.ports, std::vector<uint16_t>{server->port()});

  // The code as a person types it from the sheet.
  auto good = phone(RemoteServer::normalizeCode(RemoteServer::displayCode(server->code()).toLower()));
  ASSERT_TRUE(good->waitEncrypted());
  good->sendLine(R"({"t":"hello"})");
  ASSERT_TRUE(good->waitFor(QStringLiteral("welcome")));
  EXPECT_EQ(good->received.front().t, QStringLiteral("welcome"));
  EXPECT_EQ(good->received.front().name, RemoteServer::hostName());
  EXPECT_EQ(good->received.front().version, 1);

  // Another code, the right code under another identity, a phone that speaks
  // only TLS 1.3: nothing of the protocol is exchanged, and each is told why
  // in its own protocol at once.
  const struct {
    QString code;
    QByteArray identity;
    QSsl::SslProtocol protocol;
    QSsl::AlertType alert;
    const char* logged;
    int counted;
  } strangers[] = {
      {QStringLiteral("ZZZZZZZZZZ"), "pellavo", QSsl::TlsV1_2, QSsl::AlertType::BadRecordMac,
       "[kumanda] bağlantı reddedildi: kod tutmuyor · 127.0.0.1\n", 1},
      {server->code(), "pellavo2", QSsl::TlsV1_2, QSsl::AlertType::UnknownPskIdentity,
       "[kumanda] bağlantı reddedildi: kod tutmuyor · 127.0.0.1\n", 1},
      {server->code(), "pellavo", QSsl::TlsV1_3, QSsl::AlertType::ProtocolVersion,
       "[kumanda] bağlantı reddedildi: desteklenmeyen TLS sürümü (yalnızca TLS 1.2) · 127.0.0.1\n", 0},
  };
  int refusals = 0;
  for (const auto& s : strangers) {
    LogCapture attempt;
    PhoneClient bad(server->port(), s.code, s.identity, s.protocol);
    EXPECT_FALSE(bad.waitEncrypted());
    EXPECT_EQ(bad.alert, std::optional(s.alert)) << s.logged;
    refusals += s.counted;
    ASSERT_TRUE(waitUntil([&] { return server->refusals() == refusals && !server->connecting(); })) << s.logged;
    bad.sendLine(R"({"t":"hello","name":"Hırsız"})");
    EXPECT_TRUE(bad.waitClosed());
    EXPECT_TRUE(bad.received.empty());
    EXPECT_EQ(attempt.count(QString::fromUtf8(s.logged)), 1) << attempt.text().toStdString();
    EXPECT_EQ(attempt.count(QStringLiteral("[kumanda] bağlantı")), 1) << attempt.text().toStdString();
    // One line per address in ten seconds; the next stranger comes later.
    clock.advance(net::RefusalLog::kWindowSeconds);
  }
  // The connection's failure and its close both report: still one refusal each.
  // The clock moved past the program picture's freshness: the one the sync
  // asks for is put again, and its answer is what ends the sync.
  putProgram();
  const size_t before = good->received.size();
  good->sync();
  ASSERT_TRUE(good->waitFor(QStringLiteral("thumb"), before));
  EXPECT_EQ(server->refusals(), 2);
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Cihaz")});
  // The secret never reaches the log.
  EXPECT_FALSE(log.text().contains(server->code()));
  EXPECT_FALSE(log.text().contains(QString::fromLatin1(PhoneClient::keyFor(server->code()).toHex())));
}

TEST_F(RemoteServerTest, AConnectionThatNeverSaysHelloIsClosedAfterSixSeconds) {
  LogCapture log;
  server->setEnabled(true);
  auto quiet = phone();
  ASSERT_TRUE(quiet->waitEncrypted());
  ASSERT_TRUE(waitUntil([&] { return server->connecting(); }));
  clock.advance(5.5);
  EXPECT_FALSE(waitUntil([&] { return quiet->socket.state() == QAbstractSocket::UnconnectedState; }, 0.5));
  clock.advance(0.5);
  ASSERT_TRUE(quiet->waitClosed());
  ASSERT_TRUE(waitUntil([&] { return !server->connecting(); }));
  EXPECT_EQ(log.count(QStringLiteral("[kumanda] bağlantı kapatıldı: şifreli kanal kuruldu, merhaba gelmedi · 127.0.0.1")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[kumanda] bağlantı")), 1);
  EXPECT_EQ(server->refusals(), 0);
}

TEST_F(RemoteServerTest, AtMostSixteenConnectionsWaitForTheirHello) {
  server->setEnabled(true);
  std::vector<std::unique_ptr<PhoneClient>> waiting;
  for (int i = 0; i < 17; ++i) {
    waiting.push_back(phone());
    ASSERT_TRUE(waiting.back()->waitEncrypted()) << i;
  }
  // The oldest goes; the others stay and may still say hello.
  EXPECT_TRUE(waiting.front()->waitClosed());
  waiting.back()->sendLine(R"({"t":"hello","name":"Son"})");
  ASSERT_TRUE(waiting.back()->waitFor(QStringLiteral("chat.reset")));
  for (size_t i = 1; i < waiting.size(); ++i)
    EXPECT_EQ(waiting[i]->socket.state(), QAbstractSocket::ConnectedState) << i;
  // A paired phone does not count: the 16th waiting one is let in, the 17th again pushes out the oldest.
  for (int i = 0; i < 2; ++i) {
    waiting.push_back(phone());
    ASSERT_TRUE(waiting.back()->waitEncrypted());
  }
  EXPECT_TRUE(waiting[1]->waitClosed());
  EXPECT_EQ(waiting[2]->socket.state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(waiting[16]->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(RemoteServerTest, AFloodOfSilentConnectionsLeavesTheDoorOpenForThePhone) {
  server->setEnabled(true);
  // Plain connections that never say a word, more than the listener takes in at once.
  std::vector<int> silent;
  for (int i = 0; i < 100; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    silent.push_back(fd);
  }
  const auto* listener = server->findChild<QSslServer*>();
  ASSERT_NE(listener, nullptr);
  const auto handshaking = [&] { return listener->findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly).size(); };
  ASSERT_TRUE(waitUntil([&] { return handshaking() >= listener->maxPendingConnections(); }));
  for (const int fd : silent) ::close(fd);
  ASSERT_TRUE(waitUntil([&] { return handshaking() == 0; }));

  auto p = pairedPhone(QStringLiteral("Telefon"));
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Telefon")});
  EXPECT_TRUE(server->listening());
}

TEST_F(RemoteServerTest, RefusalsFromOneAddressLogOneLineInTenSeconds) {
  server->setEnabled(true);
  LogCapture log;
  for (int i = 0; i < 5; ++i) {
    PhoneClient bad(server->port(), QStringLiteral("ZZZZZZZZZZ"));
    EXPECT_FALSE(bad.waitEncrypted());
    ASSERT_TRUE(waitUntil([&] { return server->refusals() == i + 1 && !server->connecting(); }));
    EXPECT_TRUE(bad.waitClosed());
  }
  clock.advance(net::RefusalLog::kWindowSeconds);
  PhoneClient late(server->port(), QStringLiteral("ZZZZZZZZZZ"));
  EXPECT_FALSE(late.waitEncrypted());
  ASSERT_TRUE(waitUntil([&] { return server->refusals() == 6; }));
  EXPECT_EQ(log.count(QStringLiteral("[kumanda] bağlantı")), 2) << log.text().toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral(
      "[kumanda] bağlantı reddedildi: kod tutmuyor · 127.0.0.1 · son satırdan beri 4 ret daha yazılmadı\n")))
      << log.text().toStdString();
}

TEST_F(RemoteServerTest, EnablingTwiceMakesOneListenerAndIsStored) {
  LogCapture log;
  EXPECT_FALSE(server->enabled());
  server->setEnabled(true);
  const uint16_t port = server->port();
  server->setEnabled(true);
  EXPECT_EQ(server->port(), port);
  EXPECT_EQ(announced.ports.size(), 1u);
  EXPECT_EQ(log.count(QStringLiteral("[kumanda] dinleniyor")), 1);
  EXPECT_EQ(defaults->boolean(QStringLiteral("remote.enabled")), true);

  server->setEnabled(false);
  EXPECT_FALSE(server->listening());
  EXPECT_EQ(server->port(), 0);
  EXPECT_GE(announced.withdrawals, 1);
  EXPECT_EQ(defaults->boolean(QStringLiteral("remote.enabled")), false);

  // The next launch reads the switch; listening is the start task's business.
  server->setEnabled(true);
  server.reset();
  makeServer();
  EXPECT_TRUE(server->enabled());
  EXPECT_FALSE(server->listening());
}

TEST_F(RemoteServerTest, RenewingTheCodeWhileOffChangesOnlyTheCode) {
  server->remember(QStringLiteral("Eski telefon"));
  const QString old = server->code();
  server->renewCode();
  EXPECT_NE(server->code(), old);
  EXPECT_EQ(RemoteServer::normalizeCode(server->code()), server->code());
  EXPECT_EQ(server->code().size(), 10);
  EXPECT_TRUE(server->known().empty());
  EXPECT_TRUE(announced.ports.empty());
  EXPECT_FALSE(server->listening());
  EXPECT_TRUE(waitUntil([&] { return keychain.stored(QStringLiteral("remote.code")) == server->code(); }));
}

TEST_F(RemoteServerTest, RenewingTheCodeWhileOnCutsEveryPhoneAndForgetsThem) {
  server->setEnabled(true);
  auto a = pairedPhone(QStringLiteral("Ayşe"));
  auto b = pairedPhone(QStringLiteral("Bora"));
  const QString old = server->code();
  server->renewCode();
  EXPECT_TRUE(a->waitClosed());
  EXPECT_TRUE(b->waitClosed());
  EXPECT_TRUE(server->known().empty());
  EXPECT_TRUE(server->devices().isEmpty());
  EXPECT_TRUE(server->listening());
  EXPECT_EQ(defaults->array(QStringLiteral("remote.known")), QJsonArray());

  PhoneClient stale(server->port(), old);
  EXPECT_FALSE(stale.waitEncrypted());
  ASSERT_TRUE(waitUntil([&] { return server->refusals() == 1; }));
  auto again = pairedPhone(QStringLiteral("Ayşe"));
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Ayşe")});
}

TEST_F(RemoteServerTest, KnownDevicesKeepTheEightLatestAndSurviveALaunch) {
  for (int i = 1; i <= 9; ++i) server->remember(QStringLiteral("Telefon %1").arg(i));
  ASSERT_EQ(server->known().size(), 8u);
  EXPECT_EQ(server->known().front().name, QStringLiteral("Telefon 9"));
  EXPECT_EQ(server->known().back().name, QStringLiteral("Telefon 2"));
  const QDateTime before = server->known()[3].seen;
  server->remember(QStringLiteral("Telefon 6"));
  ASSERT_EQ(server->known().size(), 8u);
  EXPECT_EQ(server->known().front().name, QStringLiteral("Telefon 6"));
  EXPECT_GE(server->known().front().seen, before);

  // Stored as name and seconds since 2001.
  const QJsonObject first = defaults->array(QStringLiteral("remote.known"))->first().toObject();
  EXPECT_EQ(first.value(QLatin1String("name")).toString(), QStringLiteral("Telefon 6"));
  EXPECT_NEAR(first.value(QLatin1String("seen")).toDouble(),
              double(QDateTime::currentSecsSinceEpoch()) - 978307200.0, 60);
  const std::vector<RemoteServer::Known> kept = server->known();
  server.reset();
  makeServer();
  ASSERT_EQ(server->known().size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(server->known()[i].name, kept[i].name);
    EXPECT_LE(std::abs(server->known()[i].seen.msecsTo(kept[i].seen)), 1);
  }

  // A list that does not read is empty, and replaced at the next save.
  (void)defaults->set(QStringLiteral("remote.known"), QJsonArray{QJsonObject{{"name", 3}}});
  server.reset();
  makeServer();
  EXPECT_TRUE(server->known().empty());
}

TEST_F(RemoteServerTest, AStoredCodeIsKeptOnlyWhenItHasTenLetters) {
  keychainWrite(QStringLiteral("ABCDE-FGHJ"), QStringLiteral("remote.code"));  // nine letters
  server.reset();
  makeServer();
  const QString fresh = server->code();
  EXPECT_EQ(fresh.size(), 10);
  EXPECT_NE(fresh, QStringLiteral("ABCDEFGHJ"));
  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return keychain.stored(QStringLiteral("remote.code")) == fresh; }));
  server->setEnabled(false);
  for (int launch = 0; launch < 2; ++launch) {
    server.reset();
    makeServer();
    EXPECT_EQ(server->code(), fresh);
  }
  // As the user may have typed it into another keychain tool.
  keychainWrite(QStringLiteral("abcde-fghjk"), QStringLiteral("remote.code"));
  server.reset();
  makeServer();
  EXPECT_EQ(server->code(), QStringLiteral("abcde-fghjk"));
}

// The studio's start reads the code on the keychain's reader thread: it goes
// on while the store stands behind its prompt, the log says what waits, and
// phones of the stored code pair once it comes. A stop meanwhile keeps the
// server off; a read that fails listens with a code for this run only and
// leaves the stored one, which the paired phones hold.
TEST_F(RemoteServerTest, AtTheStartTheCodeIsReadAsideAndPhonesPairOnceItComes) {
  const QString item = QStringLiteral("remote.code");
  const QString stored = QStringLiteral("ABCDEFGHJK");
  keychainWrite(stored, item);
  const int writes = keychain.writes(item);
  const QString waits = QStringLiteral("[kumanda] dinlemek için eşleşme kodunun anahtarlıktan okunması bekleniyor");
  struct Case {
    const char* name;
    bool stopBeforeTheAnswer;
    bool lookupFails;
  };
  for (const Case& c : {Case{"answered", false, false}, Case{"stopped meanwhile", true, false},
                        Case{"read failed", false, true}}) {
    SCOPED_TRACE(c.name);
    server.reset();
    makeServer();
    LogCapture log;
    int codes = 0;
    QObject::connect(server.get(), &RemoteServer::codeChanged, [&codes] { ++codes; });
    keychain.setLookupsFailing(c.lookupFails);
    keychain.holdLookups(true);
    server->startListeningOnceCodeRead();
    server->startListeningOnceCodeRead();  // asked twice, read once
    EXPECT_FALSE(server->listening());
    EXPECT_EQ(log.count(waits), 1);
    ASSERT_TRUE(waitUntil([&] { return keychain.heldLookups() == 1; }));
    if (c.stopBeforeTheAnswer) server->stopListening();
    keychain.holdLookups(false);
    ASSERT_TRUE(waitUntil([&] { return codes == 1; }));
    EXPECT_EQ(server->listening(), !c.stopBeforeTheAnswer);
    EXPECT_EQ(server->code() == stored, !c.lookupFails);
    EXPECT_EQ(server->code().size(), 10);
    if (!c.stopBeforeTheAnswer) EXPECT_NE(pairedPhone(QStringLiteral("Ayşe")), nullptr);
    EXPECT_EQ(keychain.stored(item), stored);
    EXPECT_EQ(keychain.writes(item), writes);
    server->stopListening();
  }
  keychain.setLookupsFailing(false);
}

TEST_F(RemoteServerTest, TheCodeReachesTheKeychainOnlyOnceAPhoneMayUseIt) {
  const QString item = QStringLiteral("remote.code");
  keychainWrite(std::nullopt, item);  // as on a first start
  const int before = keychain.writes(item);
  server.reset();
  makeServer();
  // Writes run in call order: once a later one is through, any the start queued is too.
  keychainStoreInBackground(QStringLiteral("x"), QStringLiteral("test.marker"));
  ASSERT_TRUE(waitUntil([&] { return keychain.stored(QStringLiteral("test.marker")).has_value(); }));
  EXPECT_EQ(keychain.writes(item), before);
  EXPECT_FALSE(keychain.stored(item));

  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return keychain.stored(item) == server->code(); }));
  EXPECT_EQ(keychain.writes(item), before + 1);
}

TEST_F(RemoteServerTest, StoppingWithTwoPhonesRemembersThemAndLetsGoOfTheirMoments) {
  server->setEnabled(true);
  auto a = pairedPhone(QStringLiteral("Ayşe"));
  auto b = pairedPhone(QStringLiteral("Bora"));
  server->remember(QStringLiteral("Cem"));
  for (auto* p : {a.get(), b.get()}) {
    p->sendLine(R"({"t":"hold","action":{"kind":"moment","target":"alkış"},"on":true})");
    p->sync();
  }
  ASSERT_EQ(fake.calls.filter(QStringLiteral("hold alkış 1 kumanda:")).size(), 2);
  fake.released.clear();
  server->setEnabled(false);
  EXPECT_TRUE(server->devices().isEmpty());
  EXPECT_FALSE(server->connecting());
  ASSERT_GE(server->known().size(), 3u);
  EXPECT_EQ(server->known()[0].name, QStringLiteral("Bora"));
  EXPECT_EQ(server->known()[1].name, QStringLiteral("Ayşe"));
  EXPECT_EQ(server->known()[2].name, QStringLiteral("Cem"));
  EXPECT_EQ(fake.released.size(), 2);
  for (const QString& holder : fake.released) EXPECT_TRUE(holder.startsWith(QStringLiteral("kumanda:")));
  EXPECT_TRUE(a->waitClosed());
  EXPECT_TRUE(b->waitClosed());
}

TEST_F(RemoteServerTest, NotesPlayAPairingWithoutAPhone) {
  server->remember(QStringLiteral("Eski"));
  server->noteJoin(QStringLiteral("Yeni"));
  EXPECT_TRUE(server->lastJoinedNew());
  EXPECT_EQ(server->lastJoined(), QStringLiteral("Yeni"));
  EXPECT_EQ(server->joins(), 1);
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Yeni")});
  server->noteJoin(QStringLiteral("Eski"));
  EXPECT_FALSE(server->lastJoinedNew());
  server->noteLeave(QStringLiteral("Yeni"));
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Eski")});
  EXPECT_EQ(server->known().front().name, QStringLiteral("Yeni"));
  server->noteRefusal();
  EXPECT_EQ(server->refusals(), 1);
  EXPECT_FALSE(server->connecting());
}

}  // namespace
