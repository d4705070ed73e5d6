// The Avahi adapter against a stand-in daemon object on a private bus: what it
// registers, how it takes another name on a collision, that it frees its
// group, and that a bus without the daemon is reported once.

#include "net/advertise/AvahiAdvertiser.h"
#include "platform/keychain/tests/KeyringSession.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <memory>

using namespace pellavo;
using namespace pellavo::net;

namespace {

// Holds the arguments of one AddService call. The fields stand in the order of that slot's
// parameters, since the slot fills them by position.
struct AddedService {
  int interface = 0, protocol = 0;
  uint flags = 0;
  QString name, type, domain, host;
  ushort port = 0;
  QList<QByteArray> txt;
};

// One entry group of the stand-in daemon.
class FakeEntryGroup : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.EntryGroup")

 public:
  QList<AddedService> added;
  // The full history, with refused names included. Reset clears `added` but not this list.
  QStringList calls;
  QSet<QString> taken;

 public slots:
  void AddService(int interface, int protocol, uint flags, const QString& name, const QString& type,
                  const QString& domain, const QString& host, ushort port, const QList<QByteArray>& txt) {
    calls << QStringLiteral("AddService ") + name;
    if (taken.contains(name)) {
      // sendErrorReply answers the D-Bus call itself, so the slot's normal empty reply is not
      // sent. The return leaves the refused name in `calls` but out of `added`.
      sendErrorReply(QStringLiteral("org.freedesktop.Avahi.CollisionError"), QStringLiteral("Local name collision"));
      return;
    }
    added.append({interface, protocol, flags, name, type, domain, host, port, txt});
  }
  void Commit() { calls << QStringLiteral("Commit"); }
  void Reset() {
    calls << QStringLiteral("Reset");
    added.clear();
  }
  void Free() { calls << QStringLiteral("Free"); }

 signals:
  void StateChanged(int state, const QString& error);
};

// Plays the daemon's root object. It keeps each group it hands out, even after Free, so that a
// test can still read the group's calls.
class FakeAvahiServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")

 public:
  explicit FakeAvahiServer(QDBusConnection bus) : bus_(std::move(bus)) {}
  std::vector<std::unique_ptr<FakeEntryGroup>> groups;
  QSet<QString> taken;

 public slots:
  QDBusObjectPath EntryGroupNew() {
    groups.push_back(std::make_unique<FakeEntryGroup>());
    // The group gets a copy, so names must be marked as taken on the server before the client asks
    // for its group.
    groups.back()->taken = taken;
    // Counted after the push, so the first group is /Client1/EntryGroup1. The path is registered
    // before the reply names it, so the client's next call finds an object there.
    const QString path = QStringLiteral("/Client1/EntryGroup%1").arg(groups.size());
    bus_.registerObject(path, groups.back().get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    return QDBusObjectPath(path);
  }
  // Appends and does not count up: "Stüdyo" gives "Stüdyo #2", and that gives "Stüdyo #2 #2". The
  // tests can thus tell which name the client asked about.
  QString GetAlternativeServiceName(const QString& name) { return name + QStringLiteral(" #2"); }

 private:
  QDBusConnection bus_;
};

// Puts the daemon and the client on separate connections to one private bus, so calls and signals
// pass through D-Bus as they would between processes.
class AvahiAdvertiserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // QtDBus can only carry the `txt` list once its type is registered, so this precedes the
    // export of a group and the first call.
    qDBusRegisterMetaType<QList<QByteArray>>();
    QString why;
    // Without a private bus the test is skipped, not failed. TearDown still runs then, with no
    // daemon and no connections made.
    if (!session.start(&why, false)) GTEST_SKIP() << why.toStdString();
    daemonBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(session.busAddress(), QStringLiteral("fake-avahi")));
    clientBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(session.busAddress(), QStringLiteral("avahi-client")));
    ASSERT_TRUE(daemonBus->isConnected() && clientBus->isConnected());
  }
  void TearDown() override {
    // The daemon goes while its connection is still up. The connection names are process-wide:
    // left registered, they would hand the next test this session's connection instead of one to
    // its own bus.
    daemon.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-avahi"));
    QDBusConnection::disconnectFromBus(QStringLiteral("avahi-client"));
  }

  FakeAvahiServer& startDaemon() {
    daemon = std::make_unique<FakeAvahiServer>(*daemonBus);
    // The object comes before the service name, so a client that sees the name on the bus can
    // already call "/".
    EXPECT_TRUE(daemonBus->registerObject(QStringLiteral("/"), daemon.get(), QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(daemonBus->registerService(QStringLiteral("org.freedesktop.Avahi")));
    return *daemon;
  }
  // Gives the newest group, owned by the daemon, or null before the first EntryGroupNew. Fetch it
  // anew after each step, as another group may have been added.
  FakeEntryGroup* group() const { return daemon && !daemon->groups.empty() ? daemon->groups.back().get() : nullptr; }
  // Looks through the history, so it stays true after a later Reset. To wait for a second commit,
  // clear `calls` first.
  bool committed() const { return group() && group()->calls.contains(QStringLiteral("Commit")); }

  pellavo::testing::KeyringSession session;
  std::unique_ptr<QDBusConnection> daemonBus, clientBus;
  std::unique_ptr<FakeAvahiServer> daemon;
};

TEST_F(AvahiAdvertiserTest, RegistersTheServiceOnEveryInterfaceAndFreesItsGroup) {
  startDaemon();
  AvahiAdvertiser advertiser(*clientBus);
  QStringList failures;
  advertiser.advertise(QStringLiteral("Stüdyo"), QStringLiteral("_pellavo-remote._tcp"), 4242,
                       [&](const QString& why) { failures << why; });
  // Waits for either outcome, so a reported failure ends the wait early and the next check prints
  // its reason.
  ASSERT_TRUE(test::waitUntil([&] { return committed() || !failures.isEmpty(); })) << failures.join(" ").toStdString();
  ASSERT_TRUE(committed()) << failures.join(" ").toStdString() << (group() ? group()->calls.join(",").toStdString() : "no group");
  ASSERT_EQ(group()->added.size(), 1);
  const AddedService& s = group()->added.front();
  // The client leaves interface and protocol open with -1, which is how one registration covers
  // every interface.
  EXPECT_EQ(s.interface, -1);
  EXPECT_EQ(s.protocol, -1);
  EXPECT_EQ(s.flags, 0u);
  EXPECT_EQ(s.name, QStringLiteral("Stüdyo"));
  EXPECT_EQ(s.type, QStringLiteral("_pellavo-remote._tcp"));
  // An empty domain and host leave the choice to the daemon, in keeping with the default domain
  // the interface promises.
  EXPECT_TRUE(s.domain.isEmpty() && s.host.isEmpty() && s.txt.isEmpty());
  EXPECT_EQ(s.port, 4242);
  advertiser.withdraw();
  // The Free call crosses the bus, so it may not have arrived when withdraw() returns.
  ASSERT_TRUE(test::waitUntil([&] { return group()->calls.contains(QStringLiteral("Free")); }));
  EXPECT_TRUE(failures.isEmpty());
}

TEST_F(AvahiAdvertiserTest, ACollisionTakesTheNameTheDaemonOffers) {
  FakeAvahiServer& fake = startDaemon();
  // Taken by a service of this host: the daemon refuses the name at once.
  fake.taken = {QStringLiteral("Stüdyo")};
  AvahiAdvertiser advertiser(*clientBus);
  advertiser.advertise(QStringLiteral("Stüdyo"), QStringLiteral("_pellavo-remote._tcp"), 4242, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return committed(); }));
  // Both attempts show up in one list, which proves that the client resets and reuses its group. A
  // new group would start with an empty history.
  EXPECT_EQ(group()->calls, (QStringList{"AddService Stüdyo", "Reset", "AddService Stüdyo #2", "Commit"}));
  EXPECT_EQ(advertiser.announcedName(), QStringLiteral("Stüdyo #2"));

  // Taken by another host once announced: the group reports a collision.
  group()->calls.clear();
  emit group()->StateChanged(3, QString());
  ASSERT_TRUE(test::waitUntil([&] { return committed(); }));
  // The next name is built on the announced "Stüdyo #2", not on the name first asked for, which
  // would have given "Stüdyo #2" again.
  EXPECT_EQ(group()->calls, (QStringList{"Reset", "AddService Stüdyo #2 #2", "Commit"}));
}

TEST_F(AvahiAdvertiserTest, NoDaemonIsReportedOnce) {
  AvahiAdvertiser advertiser(*clientBus);
  QStringList failures;
  advertiser.advertise(QStringLiteral("Stüdyo"), QStringLiteral("_pellavo-remote._tcp"), 4242,
                       [&](const QString& why) { failures << why; });
  ASSERT_TRUE(test::waitUntil([&] { return !failures.isEmpty(); }));
  // Only the presence of a reason is checked, because its text comes from outside this test.
  EXPECT_FALSE(failures.front().isEmpty());

  // A group that fails later is reported the same way, once.
  startDaemon();
  failures.clear();
  // The same advertiser is used again: the earlier failure must not use up the one report this new
  // call is allowed.
  advertiser.advertise(QStringLiteral("Stüdyo"), QStringLiteral("_pellavo-remote._tcp"), 4242,
                       [&](const QString& why) { failures << why; });
  ASSERT_TRUE(test::waitUntil([&] { return committed(); }));
  emit group()->StateChanged(4, QStringLiteral("Not permitted"));
  emit group()->StateChanged(4, QStringLiteral("Not permitted"));
  ASSERT_TRUE(test::waitUntil([&] { return !failures.isEmpty(); }));
  // The condition never holds, so this waits out its full time and gives a second report the
  // chance to arrive before the count is checked.
  test::waitUntil([] { return false; }, 0.2);
  EXPECT_EQ(failures, QStringList{QStringLiteral("Not permitted")});

  // No connection has this name, so the object is a disconnected one. The check below does not
  // wait, so the report has to come from within advertise().
  AvahiAdvertiser offline(QDBusConnection(QStringLiteral("no-such-bus")));
  QStringList offlineFailures;
  offline.advertise(QStringLiteral("Stüdyo"), QStringLiteral("_pellavo-remote._tcp"), 4242,
                    [&](const QString& why) { offlineFailures << why; });
  EXPECT_EQ(offlineFailures.size(), 1);
}

}  // namespace

#include "AvahiAdvertiserTest.moc"
