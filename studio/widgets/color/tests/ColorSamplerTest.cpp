/*
 * Checks that the sampler from makePortalColorSampler hands exactly the picked colour, or nothing
 * on a cancel, to its callback. The first test runs a private dbus-daemon and puts a fake portal
 * on it, so the request and the later Response signal cross a real bus between two connections of
 * this process. The second needs a real X server: the parent run starts Xvfb and launches the same
 * test in a child, where an environment variable selects the branch that clicks and presses keys.
 * Both wait by running the event loop, because the answers arrive on later turns.
 */
#include "studio/widgets/color/ColorSampler.h"
#include "studio/widgets/color/ColorValues.h"
#include "test/support/ChildRun.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcess>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace pellavo;
using pellavo::test::waitUntil;

namespace {

// Travels over D-Bus as a structure of three doubles, red, green, blue, each from 0 to 1. There is
// no alpha member.
struct SrgbColor {
  double r = 0, g = 0, b = 0;
};

// Members are written in the same order as the reading operator takes them. Registering the type
// with D-Bus needs both operators, even though the portal here only sends colours.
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

// The macro specialises a Qt template and so has to stand at global scope, which is why the
// unnamed namespace closes before it and opens again after.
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
    // The caller's unique bus name becomes one path element: ":1.7" loses its colon and turns into
    // "1_7", so a handle_token of "t" gives a path ending in request/1_7/t. This is worked out
    // before the timer, since message() is valid only while the call is being handled.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                         options.value(QStringLiteral("handle_token")).toString();
    // The delay lets the method's reply leave before the signal. Having this as context drops the
    // timer if the portal is destroyed first, and the path is captured by value because the call
    // has returned by then.
    QTimer::singleShot(10, this, [this, path] {
      QDBusMessage signal =
          QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      QVariantMap results;
      // Any response other than 0 is sent with an empty result map, so a cancel carries no colour.
      if (response == 0) results.insert(QStringLiteral("color"), QVariant::fromValue(color));
      signal << response << results;
      bus_.send(signal);
    });
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_;
};

// Owns a session bus of its own for as long as it lives, so the tests never touch the desktop's
// bus. The constructor cannot report failure; address stays empty instead, and callers check that
// before connecting.
struct PrivateBus {
  QProcess daemon;
  QString address;
  PrivateBus() {
    // The daemon prints its address on standard output, which is where the constructor reads it.
    // Without --nofork it could move to the background and terminate() would no longer reach it.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath(),
                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000)) return;
    // Output may come in pieces, so this waits for a full line and gives up once a wait of five
    // seconds brings nothing or the process ends.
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

// Runs one sampling from start to answer. The sampler is held in this function until the answer is
// in, and the callback writes to a local by reference. A timeout would leave the colour empty just
// like a cancel, so the wait has its own expectation to tell the two apart.
Outcome sample(const QDBusConnection& bus) {
  auto sampler = makePortalColorSampler(bus);
  Outcome outcome;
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
  // Must come before any colour is sent: QtDBus can only marshal a custom type inside a variant
  // once it is registered.
  qDBusRegisterMetaType<SrgbColor>();
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("color-portal-client"));
  ASSERT_TRUE(client.isConnected());
  // No portal on the bus: offscreen there is nothing else to sample, so it is a cancel.
  EXPECT_EQ(sample(client).color, std::nullopt);

  // A second connection gives the portal its own unique name, so calls and signals are routed by
  // the daemon as between two programs.
  QDBusConnection service = QDBusConnection::connectToBus(bus.address, QStringLiteral("color-portal-service"));
  FakeScreenshotPortal portal(service);
  // The object is registered before the well-known name is claimed, so whoever finds the name also
  // finds the object.
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  // 123 and 44 are 7B and 2C in hex, so the expected text is FF7B2C. The final FF is full opacity,
  // as the portal sends no alpha.
  portal.color = {1.0, 123 / 255.0, 44 / 255.0};
  const Outcome picked = sample(client);
  ASSERT_TRUE(picked.color.has_value());
  EXPECT_EQ(hex8(*picked.color), QStringLiteral("FF7B2CFF"));
  portal.response = 1;  // the user cancelled
  EXPECT_EQ(sample(client).color, std::nullopt);
  // Only the pick and the cancel count; the first sampling ran before the portal was on the bus.
  EXPECT_EQ(portal.calls, 2);
  // Qt keeps named connections in a process-wide table until they are disconnected by name, so
  // letting the local copies go out of scope is not enough.
  QDBusConnection::disconnectFromBus(QStringLiteral("color-portal-service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("color-portal-client"));
}

// Under X11 without a portal the sampler shows a picture of the screen: a
// click takes that pixel, Escape cancels. The test starts Xvfb and runs itself
// again on it.
namespace {

// A plain area of known colour covering global x 100 to 299 and y 100 to 249. It bypasses the
// window manager, as none is started on the Xvfb screen, and so sits exactly where it is put.
struct Swatch : QWidget {
  Swatch() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    setGeometry(100, 100, 200, 150);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0x7B, 0x2C));
  }
};

// Finds the sampler's picture window by its stays-on-top flag, which Swatch does not set. Returns
// null while no such window is visible, which the test uses both to await its opening and its
// closing.
QWidget* grabWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return w;
  return nullptr;
}

}  // namespace

TEST(GrabColorSampler, ClickTakesThePixelEscapeCancels) {
  // Child branch, reached when the variable is set. The platform check makes sure the run is on
  // X11 and not on an offscreen platform with no real screen to grab.
  if (qEnvironmentVariableIsSet("PELLAVO_GRAB_PROBE")) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    PrivateBus bus;  // no portal on it
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("color-grab-client"));
    Swatch swatch;
    swatch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch));
    // The sampler pictures the screen as the X server holds it: the swatch's
    // pixels must have reached the server, which can be a while after the expose.
    ASSERT_TRUE(waitUntil([] {
      const QImage pixel = QGuiApplication::primaryScreen()->grabWindow(0, 180, 160, 1, 1).toImage();
      return !pixel.isNull() && pixel.pixel(0, 0) == qRgb(0xFF, 0x7B, 0x2C);
    }));
    // The click comes first, then Escape, each with a fresh sampler and outcome on the same
    // swatch.
    for (const bool click : {true, false}) {
      auto sampler = makePortalColorSampler(client);
      Outcome outcome;
      sampler->start([&](std::optional<RGBA> c) {
        outcome.done = true;
        outcome.color = c;
      });
      ASSERT_TRUE(waitUntil([] { return grabWindow() != nullptr; }));
      QWidget* grab = grabWindow();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(grab));
      // The point is given in global coordinates and mapped to the picture window, so it hits
      // swatch pixel (80, 60) wherever that window lies.
      if (click)
        QTest::mouseClick(grab, Qt::LeftButton, {}, grab->mapFromGlobal(QPoint(180, 160)));
      else
        QTest::keyClick(grab, Qt::Key_Escape);
      ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
      if (click) {
        ASSERT_TRUE(outcome.color.has_value());
        EXPECT_EQ(hex8(*outcome.color), QStringLiteral("FF7B2CFF"));
      } else {
        EXPECT_EQ(outcome.color, std::nullopt);
      }
      // The old window has to be gone before the next round, or grabWindow() could return it
      // instead of the new one.
      EXPECT_TRUE(waitUntil([] { return grabWindow() == nullptr; }));
    }
    // Ends the child here; going on would start another Xvfb and another child.
    return;
  }
  QProcess server;
  // With -displayfd 1 the server picks a free display number itself and writes it to standard
  // output, so parallel runs do not collide.
  server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("640x480x24")});
  ASSERT_TRUE(server.waitForStarted(5000));
  // The number is complete only with its newline, so the output is collected until one arrives.
  // "99\n" then becomes the display ":99".
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(10000)) number += server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
  // The name passed last is the variable the branch at the top looks for. The server has to stay
  // up until this call returns, as the child draws on it.
  const test::ChildRun run =
      test::runTestsInChild("GrabColorSampler.ClickTakesThePixelEscapeCancels", env, QStringLiteral("PELLAVO_GRAB_PROBE"));
  server.terminate();
  if (!server.waitForFinished(5000)) server.kill();
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  // An exit code of 0 can also mean that the filter matched no test, so the output must show that
  // one really ran.
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
  // The Turkish text says that there is no desktop colour picker, which ties the pass to the route
  // without a portal.
  EXPECT_TRUE(run.output.contains("masaüstü renk seçicisi yok")) << run.output.toStdString();
}

#include "ColorSamplerTest.moc"
