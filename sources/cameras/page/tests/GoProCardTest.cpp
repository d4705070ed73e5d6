// A GoPro added on the cameras page connects to a camera on loopback (its
// HTTP paths and a real transport stream over UDP): the card goes live with
// its detail and battery and shows the camera's picture. Writes the page for
// checking by eye.

#include "platform/gfx/UiFont.h"
#include "sources/cameras/CameraFormat.h"
#include "platform/gfx/WindowPng.h"
#include "sources/actioncams/ActionCameraServices.h"
#include "sources/actioncams/testing/GoProStandIn.h"
#include "sources/cameras/page/CamerasView.h"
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
#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::test;

namespace {

struct GoProHost : QWidget {
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::window.in(Appearance::dark)); }
};

}  // namespace

class GoProCard : public SwitcherTest {};

TEST_F(GoProCard, AddedGoProGoesLiveWithItsPicture) {
  StudioMotion::setInstant(true);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  GoProStandIn camera;
  camera.status = QJsonObject{{QStringLiteral("70"), 76}, {QStringLiteral("2"), 4}, {QStringLiteral("33"), 0},
                              {QStringLiteral("35"), 5400}};
  Switcher& s = start();
  s.cameraList().setSimulationMode(false);  // a simulated card would hide the steps before live
  s.cameraList().addCamera("gopro");
  ASSERT_EQ(services.started, std::vector<QString>{QStringLiteral("gopro")});

  // The stream's port is left to the kernel: a named one could be taken first.
  const uint16_t udpPort = 0;
  GoProDriver::Options options;
  options.usbHttpPort = camera.port();
  options.usbCandidates = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
  QTemporaryDir stateFolder;  // no "gopro.json": any camera on USB is taken
  CameraFormatNotices notices;
  ActionCameraServices drivers(notices, frames, *defaults, [&s](const QString& kind) { return s.cameraList().reportSink(kind); }, stateFolder.path(), options, udpPort);
  drivers.startDriver(QStringLiteral("gopro"));

  auto card = [&] {
    for (const CameraInfo& c : s.cameraList().cameras())
      if (c.id == QLatin1String("gopro")) return c;
    return CameraInfo{};
  };
  // The fixture's media clock follows real time here: the driver waits and
  // judges its pictures on it.
  const QElapsedTimer real = [] { QElapsedTimer t; t.start(); return t; }();
  const double origin = clock.now();
  auto follow = [&](auto condition) {
    return [&, condition] {
      clock.set(origin + real.elapsed() / 1000.0);
      return condition();
    };
  };
  EXPECT_TRUE(waitUntil(follow([&] { return card().detail == localized("Kamera bulundu, yayın başlıyor"); })));
  ASSERT_TRUE(waitUntil(follow([&] { return card().status.isLive() && card().battery.has_value(); })))
      << card().detail.toStdString();
  EXPECT_EQ(card().detail, localized("USB (şarjda)") + QStringLiteral(" · 360p"));
  EXPECT_EQ(card().link, CameraInfo::Link::usb);
  EXPECT_EQ(card().battery, 76);
  EXPECT_TRUE(card().charging);
  EXPECT_EQ(card().recordMinutes, 90);

  CameraPageServices hooks;
  hooks.defaults = defaults.get();
  hooks.formatNotices = &notices;
  GoProHost host;
  setWindowAppearance(&host, Appearance::dark);
  host.resize(1000, 640);
  auto* view = new CamerasView(s, hooks, &host);
  view->setGeometry(host.rect());
  host.show();
  view->relayout();
  ASSERT_TRUE(waitUntil(follow([&] { return view->card(QStringLiteral("gopro"))->showsPicture(); })));
  for (CameraCard* c : view->cards()) c->refresh();
  QApplication::processEvents();
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
  const auto page = gfx::writeWidgetPng(&host, dir + QStringLiteral("/kameralar-gopro-bagli.png"));
  ASSERT_TRUE(page.ok()) << page.failure().message.toStdString();

  s.cameraList().removeCamera("gopro");
  drivers.stopDriver(QStringLiteral("gopro"));
  EXPECT_FALSE(drivers.running(QStringLiteral("gopro")));
}
