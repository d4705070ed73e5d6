// A DJI Osmo added on the cameras page: found over the fake Bluetooth stack,
// it asks for a network; once the user sends one the card walks through the
// set-up to live, with pictures of the ffmpeg tool handed to the ingest sink
// the driver registered. Writes the page at each step for checking by eye.

#include "platform/gfx/UiFont.h"
#include "sources/cameras/CameraFormat.h"
#include "platform/gfx/WindowPng.h"
#include "sources/actioncams/ActionCameraServices.h"
#include "sources/actioncams/testing/DJIPocketStandIn.h"
#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"
#include "sources/cameras/AccessUnitAssembler.h"
#include "sources/cameras/page/CamerasView.h"
#include "sources/cameras/testing/FakeCameraBackend.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>
#include <mutex>

using namespace pellavo;
using namespace pellavo::test;

namespace {

struct DJIHost : QWidget {
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::window.in(Appearance::dark)); }
};

}  // namespace

class DJICard : public SwitcherTest {};

TEST_F(DJICard, SentANetworkTheCameraWalksThroughItsSetUpToLive) {
  StudioMotion::setInstant(true);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  Switcher& s = start();
  // A simulated card would hide the steps that the driver reports.
  s.cameraList().setSimulationMode(false);
  s.cameraList().addCamera("pocket");

  auto backend = std::make_unique<FakeBleBackend>();
  FakeBleBackend* fake = backend.get();
  BLEHub hub(std::move(backend));
  DJIPocketStandIn camera(*fake, hub);
  camera.advertise();

  // Guards sink and network, which the test body shares with the callbacks given to the driver.
  std::mutex lock;
  DJIDriver::Ingest::Sink sink;
  std::optional<DJIDriver::Network> network;
  // Stands in for the ingest server: it only keeps the sink the driver registers. Nothing listens
  // on the port below; the pictures reach the sink by a direct call.
  DJIDriver::Ingest ingest;
  ingest.streamKey = [](const QString& name) { return name + QStringLiteral("-k3y"); };
  ingest.registerSink = [&](const QString&, DJIDriver::Ingest::Sink given) {
    std::lock_guard guard(lock);
    sink = std::move(given);
  };
  ingest.removeKey = [](const QString&) {};
  ingest.start = [] {};
  ingest.port = [] { return uint16_t{1935}; };
  ingest.localAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
  pellavo::testing::FakeCameraBackend usb;
  QTemporaryDir stateFolder;
  CameraFormatNotices notices;
  // The report sink is the link from driver to card: what a driver reports for a kind goes to the
  // camera list. The temporary folder keeps state from earlier runs out.
  ActionCameraServices drivers(notices, frames, *defaults, [&s](const QString& kind) { return s.cameraList().reportSink(kind); }, stateFolder.path());
  // Ingest, Bluetooth, USB and networks are all in place before startDriver().
  drivers.setIngest(ingest);
  drivers.setBluetooth(&hub);
  drivers.setUsbCameras(&usb);
  // Read through a call, so a network filled in later is found without setting this again. Empty
  // means that none is saved.
  drivers.setNetworks([&] {
    std::lock_guard guard(lock);
    return network;
  });
  drivers.startDriver(QStringLiteral("pocket"));

  // Returns a copy, so each look is a snapshot of the card at that moment; a card that isn't
  // listed gives a default CameraInfo.
  auto card = [&] {
    for (const CameraInfo& c : s.cameraList().cameras())
      if (c.id == QLatin1String("pocket")) return c;
    return CameraInfo{};
  };
  const QElapsedTimer real = [] { QElapsedTimer t; t.start(); return t; }();
  const double origin = clock.now();
  // Wraps a condition so that each poll first moves the fixture's clock to real time: 2500 ms
  // after the start it stands at origin + 2.5. Without this the clock would stand still while the
  // test waits. The condition is captured by copy because the returned lambda outlives this call's
  // parameter.
  auto follow = [&](auto condition) {
    return [&, condition] {
      clock.set(origin + real.elapsed() / 1000.0);
      return condition();
    };
  };
  QStringList seen;
  // Adds to follow() a record of the details the card showed. Repeats in a row are kept once, but
  // a detail that comes back after another is added again.
  auto watch = [&](auto condition) {
    return follow([&, condition] {
      camera.advertise();  // a camera that is on keeps advertising
      const QString detail = card().detail;
      if (seen.isEmpty() || seen.back() != detail) seen << detail;
      return condition();
    });
  };

  CameraPageServices hooks;
  hooks.defaults = defaults.get();
  hooks.formatNotices = &notices;
  DJIHost host;
  setWindowAppearance(&host, Appearance::dark);
  host.resize(1000, 640);
  auto* view = new CamerasView(s, hooks, &host);
  view->setGeometry(host.rect());
  host.show();
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
  auto snapshot = [&](const QString& name) {
    view->relayout();
    for (CameraCard* c : view->cards()) c->refresh();
    QApplication::processEvents();
    const auto png = gfx::writeWidgetPng(&host, dir + QStringLiteral("/") + name);
    EXPECT_TRUE(png.ok()) << png.failure().message.toStdString();
  };

  // No network saved yet: the card asks for one.
  ASSERT_TRUE(waitUntil(watch([&] { return card().needsNetwork; }))) << card().detail.toStdString();
  snapshot(QStringLiteral("kameralar-dji-wifi-gerekli.png"));
  EXPECT_TRUE(camera.requests().isEmpty());  // refused before any Bluetooth traffic

  {
    // The lock is released before the network is sent: the networks callback takes the same mutex,
    // which can't be locked twice by one thread.
    std::lock_guard guard(lock);
    network = DJIDriver::Network{QStringLiteral("Ev"), QStringLiteral("ev-parola-1")};
  }
  // The list and the drivers are told separately, since the only link this test makes between them
  // is the one for reports.
  s.cameraList().sendWiFi(QStringLiteral("Ev"), QStringLiteral("ev-parola-1"), QStringLiteral("pocket"));
  EXPECT_EQ(drivers.giveWiFi(QStringLiteral("pocket"), QStringLiteral("Ev"), QStringLiteral("ev-parola-1")), 1);

  QProcess ffmpeg;
  // The pipe delivers bytes in arbitrary pieces; the assembler cuts them into whole access units
  // for the sink.
  AccessUnitAssembler units(FeedCodec::h264);
  units.onAccessUnit = [&](const QByteArray& unit) {
    DJIDriver::Ingest::Sink copy;
    {
      // The sink is copied under the lock and called outside it, so a call into the driver never
      // holds the mutex that registerSink needs. It is empty until the driver registers one.
      std::lock_guard guard(lock);
      copy = sink;
    }
    if (copy) copy(unit, std::nullopt, FeedCodec::h264);
  };
  camera.onPushStart = [&](const QString&) {
    // Runs the start in the host's thread, whichever thread the camera calls from, because a
    // QProcess must be used in the thread it belongs to.
    QMetaObject::invokeMethod(&host, [&] {
      // Runs in the child before ffmpeg itself: the kernel kills it when its parent dies, so an
      // aborted test leaves no encoder running.
      ffmpeg.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
      QObject::connect(&ffmpeg, &QProcess::readyReadStandardOutput, &host, [&] { units.feed(ffmpeg.readAllStandardOutput()); });
      // -re paces the pictures to real time, and -g 30 at 30 frames a second gives a key frame
      // each second. The raw H.264 stream goes to standard output, where the assembler picks it
      // up.
      ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30",
                                              "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-bsf:v", "h264_mp4toannexb", "-f", "h264", "-"});
    });
  };
  ASSERT_TRUE(waitUntil(watch([&] { return card().detail == localized("Yayın başlatılıyor"); }))) << card().detail.toStdString();
  snapshot(QStringLiteral("kameralar-dji-yayin-baslatiliyor.png"));
  ASSERT_TRUE(waitUntil(watch([&] { return card().status.isLive(); }))) << card().detail.toStdString();
  // 360 is the height of the 640x360 test picture, so this detail shows that the size came from
  // the stream.
  EXPECT_EQ(card().detail, localized("Ev ağı · %lldp", 360));
  EXPECT_EQ(card().link, CameraInfo::Link::wifi);
  EXPECT_FALSE(card().needsNetwork);
  // The card walked through the set-up in order on its way. The card is read
  // by polling, and a loaded machine can hand it two reports between two
  // looks, so the short Wi-Fi step is checked for its place only when seen.
  const QString found = localized("%@ bulundu", "DJI Osmo Pocket 3");
  const QString joining = localized("Kamera WiFi'a bağlanıyor (%@)", "Ev");
  const QString starting = localized("Yayın başlatılıyor");
  const QString all = seen.join(QStringLiteral(" | "));
  // The last sighting counts, since a step can appear again when the driver makes another attempt.
  const qsizetype foundAt = seen.lastIndexOf(found);
  const qsizetype startingAt = seen.lastIndexOf(starting);
  ASSERT_GE(foundAt, 0) << all.toStdString();
  // A start step that was never seen gives -1 and fails here too, as foundAt is at least 0.
  EXPECT_GT(startingAt, foundAt) << all.toStdString();
  if (const qsizetype joiningAt = seen.lastIndexOf(joining); joiningAt >= 0) {
    EXPECT_GT(joiningAt, foundAt) << all.toStdString();
    EXPECT_LT(joiningAt, startingAt) << all.toStdString();
  }
  // follow() is enough now: the set-up is over and no more details need recording.
  ASSERT_TRUE(waitUntil(follow([&] { return view->card(QStringLiteral("pocket"))->showsPicture(); })));
  snapshot(QStringLiteral("kameralar-dji-canli.png"));

  // The driver stops before its feed is killed. The bounded wait lets ffmpeg end before its
  // QProcess is destroyed.
  drivers.stopDriver(QStringLiteral("pocket"));
  ffmpeg.kill();
  ffmpeg.waitForFinished(3000);
  s.cameraList().removeCamera("pocket");
}
