/*
 * Runs the portal colour sampler against a throwaway D-Bus daemon, with a fake portal on a second
 * connection in the same process. The fake answers PickColor with a request path and sends the
 * result later as a signal on that path. The test walks through three cases in order: no portal on
 * the bus, a picked colour, and a cancel. Registering the fake between the first and second case
 * is what separates them.
 */
#include "studio/color/ColorSampler.h"
#include "studio/color/ColorValues.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTimer>

using namespace pellavo;
using pellavo::test::waitUntil;

namespace {

struct SrgbColor {
  double r = 0, g = 0, b = 0;
};

// Written as one structure of three doubles, D-Bus signature (ddd); the reader below has to take
// the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& arg, const SrgbColor& c) {
  arg.beginStructure();
  arg << c.r << c.g << c.b;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SrgbColor& c) {
  arg.beginStructure();
  arg >> c.r >> c.g >> c.b;
  arg.endStructure();
  return arg;
}

}  // namespace

// Has to stand at global scope, outside the unnamed namespace, because the macro specialises a Qt
// template. QVariant::fromValue relies on it.
Q_DECLARE_METATYPE(SrgbColor)

namespace {

// Answers like the desktop portal: the call returns the request's path at
// once, the colour (or a cancel) follows as the request's Response signal.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
 public:
  explicit FakeScreenshotPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
  uint response = 0;
  SrgbColor color;
  int calls = 0;

 public slots:
  QDBusObjectPath PickColor(const QString&, const QVariantMap& options) {
    ++calls;
    // A unique bus name such as ":1.42" becomes "1_42": the colon is dropped and dots are
    // replaced, since object path elements allow neither.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                         options.value(QStringLiteral("handle_token")).toString();
    // The timer fires only after the slot has returned its path, so the reply goes out before the
    // signal. The path is captured by value because the slot's local is gone by then.
    QTimer::singleShot(10, this, [this, path] {
      QDBusMessage signal =
          QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      QVariantMap results;
      if (response == 0) results.insert(QStringLiteral("color"), QVariant::fromValue(color));
      signal << response << results;
      bus_.send(signal);
    });
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_;
};

struct PrivateBus {
  QProcess daemon;
  QString address;
  PrivateBus() {
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return;
    // Waits for a whole line, not just some bytes; five seconds without new output end the wait.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
    }
    address = QString::fromUtf8(daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) daemon.kill();
  }
};

struct Outcome {
  bool done = false;
  std::optional<RGBA> color;
};

Outcome sample(const QDBusConnection& bus) {
  auto sampler = makePortalColorSampler(bus);
  Outcome outcome;
  // The callback writes to outcome by reference, so both locals stay in scope through the wait
  // below.
  sampler->start([&](std::optional<RGBA> c) {
    outcome.done = true;
    outcome.color = c;
  });
  EXPECT_FALSE(outcome.done) << "the answer comes on a later turn";
  EXPECT_TRUE(waitUntil([&] { return outcome.done; }));
  return outcome;
}

}  // namespace

TEST(PortalColorSampler, TakesThePortalsColourOrItsCancel) {
  qDBusRegisterMetaType<SrgbColor>();
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("color-portal-client"));
  ASSERT_TRUE(client.isConnected());
  // No portal on the bus: offscreen there is nothing else to sample, so it is a cancel.
  EXPECT_EQ(sample(client).color, std::nullopt);

  QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("color-portal-service"));
  FakeScreenshotPortal portal(service);
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  // These fractions come back as the bytes FF, 7B and 2C; with full alpha that reads FF7B2CFF.
  portal.color = {1.0, 123 / 255.0, 44 / 255.0};
  const Outcome picked = sample(client);
  ASSERT_TRUE(picked.color.has_value());
  EXPECT_EQ(hex8(*picked.color), QStringLiteral("FF7B2CFF"));
  portal.response = 1;  // the user cancelled
  EXPECT_EQ(sample(client).color, std::nullopt);
  // The first sample ran before the fake was registered, so just the pick and the cancel count.
  EXPECT_EQ(portal.calls, 2);
  // Qt keeps named connections until told otherwise; both are dropped before PrivateBus stops its
  // daemon.
  QDBusConnection::disconnectFromBus(QStringLiteral("color-portal-service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("color-portal-client"));
}

#include "ColorSamplerTest.moc"
