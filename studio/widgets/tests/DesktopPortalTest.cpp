/*
 * Checks the portal client against a fake settings service on a private message bus, so the
 * desktop's own settings play no part. Calls go from the client connection over the bus to the
 * service's thread, and the answer or an error comes back the same way; a change signal takes that
 * route without a request. The second test uses a connection that was never made. The order of
 * setup and teardown matters, because the service object changes threads twice.
 */
#include "studio/widgets/DesktopPortal.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

using namespace pellavo;

namespace {

// Answers like the desktop portal: Read wraps the value in a second variant.
class FakePortalService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // Held as an unsigned number, which must come through both variant wrappers unchanged.
  QVariant scheme = 2u;

 public slots:
  QDBusVariant Read(const QString& group, const QString& key) {
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
      return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    // Sending the error reply also marks the call as answered, so the empty value returned below
    // never goes onto the bus.
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
    return {};
  }
};

// A private session bus started by the test and stopped by its process.
struct PrivateBus {
  QProcess daemon;
  QString address;
  PrivateBus() {
    // --nofork keeps the daemon as this process's child, so the destructor can stop it. The
    // address comes on standard output, where the loop below reads it.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath(),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return;
    // Waits for a whole line, not just some bytes. If the daemon exits or is silent for five
    // seconds, the loop ends, the address stays empty and the test's first assertion reports it.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
    }
    address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) daemon.kill();
  }
};

}  // namespace

TEST(DesktopPortal, ReadsAndFollowsTheColourSchemeOverTheBus) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  // Two separately named connections make the messages cross the bus as they would between two
  // programs.
  QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("look-portal-service"));
  QDBusConnection clientSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("look-portal-client"));
  ASSERT_TRUE(serviceSide.isConnected());
  // The service answers on its own thread, as the portal would from its own process.
  QThread serviceThread;
  serviceThread.start();
  FakePortalService service;
  ASSERT_TRUE(serviceSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &service,
                                         QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(serviceSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  // Moved only after registration; Qt then runs the slots on the object's new thread, so a read
  // that blocks this thread can still be answered.
  service.moveToThread(&serviceThread);

  {
    DesktopPortal portal(clientSide);
    const auto scheme = portal.read(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
    EXPECT_TRUE(scheme.has_value());
    EXPECT_EQ(scheme.value_or(QVariant()).toUInt(), 2u);
    EXPECT_EQ(StudioAppearance::fromColorScheme(scheme), Appearance::light);
    // A key the portal does not know is no answer, not a value.
    EXPECT_FALSE(portal.read(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")));

    // The spy must listen before the signal is sent, or a fast delivery could be missed.
    QSignalSpy changed(&portal, &PortalSettings::settingChanged);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(1u));
    ASSERT_TRUE(serviceSide.send(signal));
    EXPECT_TRUE(changed.wait(pellavo::test::kTestLimitMs));
    // The expectation above does not stop the test, and at(0) on an empty spy would abort.
    if (!changed.isEmpty()) {
      EXPECT_EQ(changed.at(0).at(1).toString(), QStringLiteral("color-scheme"));
      EXPECT_EQ(changed.at(0).at(2).toUInt(), 1u);
    }
  }
  // Taken off the bus first, so no new call reaches the object while it changes threads.
  serviceSide.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
  // Back to this thread before the thread ends, so the object dies where it lives.
  QMetaObject::invokeMethod(&service, [&service] { service.moveToThread(QCoreApplication::instance()->thread()); },
                            Qt::BlockingQueuedConnection);
  serviceThread.quit();
  serviceThread.wait();
  QDBusConnection::disconnectFromBus(QStringLiteral("look-portal-client"));
  QDBusConnection::disconnectFromBus(QStringLiteral("look-portal-service"));
}

TEST(DesktopPortal, NoBusMeansNoAnswer) {
  DesktopPortal portal(QDBusConnection(QStringLiteral("never-connected")));
  EXPECT_FALSE(portal.read(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")));
}

#include "DesktopPortalTest.moc"
