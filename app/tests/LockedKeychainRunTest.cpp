// The studio binary started against a real, locked keychain whose unlock
// prompt nobody answers: a private bus with gnome-keyring, holding the
// accounts' sign-ins and the phones' and the tools' secrets, locked before
// the start, and a stand-in for the desktop's prompter that takes the prompt
// and never answers, as a person away from the machine would not. The remote
// and the control API are switched on. The window must open all the same,
// the log must say what waits for the keychain, and neither server may
// listen with a secret of its own making while the stored one is unread.

#include "platform/keychain/Keychain.h"
#include "platform/keychain/tests/KeyringSession.h"
#include "support/Defaults.h"
#include "support/SettingKey.h"
#include "support/SettingsKeys.h"
#include "test/support/ChildRun.h"
#include "test/support/HarnessEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace pellavo {
namespace {

using pellavo::testing::KeyringSession;

const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");

// Takes every call made to the desktop's prompter and answers none: the
// prompt stays up for as long as the test runs.
class SilentPrompter : public QDBusVirtualObject {
 public:
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (message.type() == QDBusMessage::MethodCallMessage) ++calls;
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
  int calls = 0;
};

bool locked(QDBusConnection& bus) {
  QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), kLogin,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  const QDBusReply<QVariant> reply = bus.call(get, QDBus::Block, 5000);
  return reply.isValid() && reply.value().toBool();
}

// Reads the studio's output until `line` is in it, the studio ends or the
// guard runs out; the event loop runs meanwhile, so the prompter takes its calls.
bool readUntil(QProcess& studio, QByteArray& said, const QByteArray& line) {
  QEventLoop loop;
  QObject::connect(&studio, &QProcess::readyRead, &loop, &QEventLoop::quit);
  QObject::connect(&studio, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(120'000);
  said += studio.readAll();
  while (!said.contains(line) && studio.state() == QProcess::Running && guard.isActive()) {
    loop.exec();
    said += studio.readAll();
  }
  return said.contains(line);
}

bool isChild() { return !qEnvironmentVariableIsEmpty("PELLAVO_LOCKED_KEYCHAIN_CHILD"); }

const char* const kPlatforms[] = {"youtube", "twitch", "kick", "x"};

}  // namespace

// Stores the accounts' sign-ins the studio reads as it starts, through the
// studio's own keychain code. In a child: a process whose session bus is the
// keyring's must not be the test itself, as GLib ends a process whose bus
// connection closes.
TEST(LockedKeychainChild, StoreSignIns) {
  if (!isChild()) GTEST_SKIP() << "only as a child process";
  for (const char* platform : kPlatforms) {
    const QString item = QString::fromLatin1(platform) + QStringLiteral(".token");
    EXPECT_TRUE(keychainStore(QStringLiteral("{\"accessToken\":\"t\"}"), item).ok()) << qPrintable(item);
  }
  EXPECT_TRUE(keychainStore(QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), QStringLiteral("control.token")).ok());
  EXPECT_TRUE(keychainStore(QStringLiteral("ABCDEFGHJK"), QStringLiteral("remote.code")).ok());
}

namespace {

TEST(LockedKeychainStart, TheWindowOpensWhileTheUnlockPromptWaitsAndTheLogSaysWhatWaits) {
  KeyringSession keyring;
  QString why;
  if (!keyring.start(&why)) GTEST_SKIP() << qPrintable(why);

  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    keyring.applyTo(env);
    env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("on"));
    const test::ChildRun stored =
        test::runTestsInChild("LockedKeychainChild.*", env, QStringLiteral("PELLAVO_LOCKED_KEYCHAIN_CHILD"));
    ASSERT_EQ(stored.exitCode, 0) << stored.output.constData();
  }

  QDBusConnection bus = QDBusConnection::connectToBus(keyring.busAddress(), QStringLiteral("locked-start-test"));
  ASSERT_TRUE(bus.isConnected());
  SilentPrompter prompter;
  ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/gnome/keyring/Prompter"), &prompter,
                                        QDBusConnection::SubPath));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));
  QDBusMessage lock = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                     QStringLiteral("/org/freedesktop/secrets"),
                                                     QStringLiteral("org.freedesktop.Secret.Service"),
                                                     QStringLiteral("Lock"));
  lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)});
  ASSERT_EQ(bus.call(lock, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(locked(bus));

  QTemporaryDir home;
  {
    Defaults defaults(home.filePath(QStringLiteral("config/Pellavo/defaults.json")), {});
    ASSERT_TRUE(writeSetting(defaults, keys::remoteEnabled, true).ok());
    ASSERT_TRUE(writeSetting(defaults, keys::controlEnabled, true).ok());
  }
  QProcessEnvironment env = test::harnessEnvironment(home.path(), home.filePath(QStringLiteral("bench")), {});
  keyring.applyTo(env);
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("on"));
  QProcess studio;
  studio.setProcessEnvironment(env);
  studio.setProcessChannelMode(QProcess::MergedChannels);
  studio.start(QStringLiteral(PELLAVO_BINARY), {});
  ASSERT_TRUE(studio.waitForStarted(10'000));

  QByteArray said;
  const bool shown = readUntil(studio, said, "pencere görünür");
  const bool waitSaid = shown && readUntil(studio, said, "okunmak için anahtarlığın açılması bekleniyor");
  const QByteArray remoteWaits = "[kumanda] dinlemek için eşleşme kodunun anahtarlıktan okunması bekleniyor";
  const QByteArray controlWaits = "[api] dinlemek için anahtarın anahtarlıktan okunması bekleniyor";
  const bool serversSaid = shown && readUntil(studio, said, remoteWaits) && readUntil(studio, said, controlWaits);
  studio.terminate();
  if (!studio.waitForFinished(20'000)) {
    studio.kill();
    studio.waitForFinished(5000);
  }
  said += studio.readAll();

  EXPECT_TRUE(shown) << "the window never showed; the studio said:\n" << said.right(3000).constData();
  EXPECT_TRUE(waitSaid) << "no line said what waits for the keychain; the studio said:\n"
                        << said.right(3000).constData();
  EXPECT_TRUE(serversSaid) << "no line said that the remote and the control API wait; the studio said:\n"
                           << said.right(3000).constData();
  // Until the store answers, a phone or a tool would meet a code or a key
  // that is not the one it was given.
  EXPECT_FALSE(said.contains("[kumanda] dinleniyor")) << said.right(3000).constData();
  EXPECT_FALSE(said.contains("[api] dinleniyor")) << said.right(3000).constData();
  // The store really stood behind its prompt, and nobody answered it: no
  // secret reached the studio before (or after) its window showed.
  EXPECT_GT(prompter.calls, 0);
  EXPECT_TRUE(locked(bus));
  bus.unregisterService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
  bus.unregisterObject(QStringLiteral("/org/gnome/keyring/Prompter"), QDBusConnection::UnregisterTree);
}

}  // namespace
}  // namespace pellavo
