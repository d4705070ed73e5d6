// Pictures of the cameras page for checking by eye, dark and light: two live
// cameras (one on air, one hovered), a connecting action camera with its
// guide open, a simulated one and the add-camera tile; the tile's menu and a
// card's context menu.

#include "engine/frames/FrameStore.h"
#include "sources/cameras/CameraFormat.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "sources/cameras/page/AddCameraTile.h"
#include "sources/cameras/page/CamerasView.h"
#include "sources/testpattern/TestPatternSource.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kSnapDesk{"av:desk", "desk", "Logitech C920", CameraDevice::Kind::external};
const CameraDevice kSnapSide{"av:side", "side", "Elgato Cam Link 4K", CameraDevice::Kind::external};

// Set PELLAVO_SNAPSHOTS to collect the pictures in one folder; otherwise they land in the
// directory the test runs from.
QString snapshotDir() {
  return qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") : QDir::currentPath();
}

// Paints the page's background itself, in the colour of its own appearance, so a dark and a light
// host can be made in one run.
struct Host : QWidget {
  explicit Host(Appearance a) : appearance(a) { setWindowAppearance(this, a); }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::window.in(appearance)); }
  Appearance appearance;
};

}  // namespace

class CamerasSnapshots : public SwitcherTest {};

TEST_F(CamerasSnapshots, WritesThePageAndItsMenusInBothAppearances) {
  StudioMotion::setInstant(true);
  // The application takes ownership of the style. Style and font are set before the first widget
  // so that each one is laid out with them.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  // Pictures in the switcher's store, where the cards' monitors look.
  TestPatternSource desk(kSnapDesk.id, QStringLiteral("C920"), QStringLiteral("USB"), 0.6, frames);
  TestPatternSource side(kSnapSide.id, QStringLiteral("Cam Link"), QStringLiteral("HDMI"), 0.1, frames);
  // Both sources must run before the loop, which waits until the cards show their pictures.
  desk.start();
  side.start();
  cameras.connected = {kSnapDesk, kSnapSide};
  cameras.statuses.insert(kSnapDesk.id, {true, true, 1920, 1080});
  cameras.statuses.insert(kSnapSide.id, {true, true, 1920, 1080});
  cameras.formats.insert(kSnapDesk.id, CameraLiveFormat{1920, 1080, 30, {{1920, 1080, 30}, {1280, 720, 60}}});
  // "Masa" comes first, so the program starts on it and the desk is the camera on air.
  writeScenes({makeScene("Masa", {sourceLayer(kSnapDesk.id)}), makeScene("Yan", {sourceLayer(kSnapSide.id)})});
  Switcher& s = start();
  s.cameraList().refreshCameras();
  // The cards have to be in the list before the reports below can be applied to them.
  s.cameraList().addCamera("gopro");
  s.cameraList().addCamera("insta");
  // Reports are applied by hand in place of a running driver, so the card stays at "connecting"
  // while the pictures are taken.
  DriverReport connecting;
  connecting.status = CameraInfo::Status::connecting();
  connecting.link = CameraInfo::Link::usb;
  connecting.battery = 64;
  s.cameraList().applyDriverReport(connecting, "gopro");
  DriverReport network;
  network.status = CameraInfo::Status::standby(QStringLiteral("Wi-Fi ağı gerekli"));
  network.needsNetwork = true;
  s.cameraList().applyDriverReport(network, "insta");

  CameraFormatNotices notices;
  CameraPageServices hooks;
  hooks.defaults = defaults.get();
  hooks.formatNotices = &notices;
  hooks.localAddress = [] { return std::optional<QString>("192.168.1.20"); };
  // Each round builds its own host and page over the same switcher, so both sets of pictures show
  // the same cameras.
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    SCOPED_TRACE(suffix);
    Host host(appearance);
    host.resize(1000, 760);
    // Owned by the host, which deletes it at the end of the round.
    auto* view = new CamerasView(s, hooks, &host);
    view->setGeometry(host.rect());
    host.show();
    view->openGuide(QStringLiteral("gopro"));
    view->relayout();
    // The live cards show their pictures before the snapshot.
    ASSERT_TRUE(waitUntil([&] { return view->card(kSnapDesk.id)->showsPicture() && view->card(kSnapSide.id)->showsPicture(); }));
    // Hover is set by hand, as no pointer is over the window. The refresh and relayout after it
    // bring the cards up to date before the picture is written.
    view->card(kSnapSide.id)->setHovered(true);
    for (CameraCard* c : view->cards()) c->refresh();
    view->relayout();
    QApplication::processEvents();
    const auto page = gfx::writeWidgetPng(&host, snapshotDir() + QStringLiteral("/kameralar-%1.png").arg(suffix));
    ASSERT_TRUE(page.ok()) << page.failure().message.toStdString();
    // The picture has two pixels for each unit of the host's width: 1000 becomes 2000. Reading the
    // file back also proves that it was written, since an image that can't be loaded has width 0.
    EXPECT_EQ(QImage(page.value()).width(), 2000);

    // There is a tile because only gopro and insta were added, which leaves two kinds to offer.
    std::unique_ptr<QMenu> tileMenu(view->tile()->buildMenu(&host));
    // A menu is a window of its own, so it is given the appearance separately.
    setWindowAppearance(tileMenu.get(), appearance);
    // The menu is never popped up, so it has to be sized here before it is drawn.
    tileMenu->adjustSize();
    const auto tile = gfx::writeWidgetPng(tileMenu.get(), snapshotDir() + QStringLiteral("/kameralar-ekle-menusu-%1.png").arg(suffix));
    ASSERT_TRUE(tile.ok());

    // The host is its parent, but the unique_ptr, declared later, deletes it first, which also
    // takes it off the host's child list.
    std::unique_ptr<QMenu> cardMenu(view->card(kSnapDesk.id)->buildContextMenu(&host));
    setWindowAppearance(cardMenu.get(), appearance);
    cardMenu->adjustSize();
    const auto menu = gfx::writeWidgetPng(cardMenu.get(), snapshotDir() + QStringLiteral("/kameralar-kart-menusu-%1.png").arg(suffix));
    ASSERT_TRUE(menu.ok());
  }
  // Stopped while the frame store they write to still exists.
  desk.stop();
  side.stop();
}
