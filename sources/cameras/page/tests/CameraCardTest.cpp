// A camera card's words, dot, actions by state and context menu.

#include "sources/cameras/page/CameraCard.h"
#include "sources/cameras/CameraFormat.h"
#include "sources/cameras/page/CameraOperations.h"
#include "sources/wifi/WiFiNetworks.h"
#include "sources/wifi/WiFiSendSheet.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Localized.h"

#include <QLineEdit>
#include <QMenu>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// The one connected device of these tests; its id keys the fixture's statuses and formats and,
// through stableUUID, its own scene.
const CameraDevice kCardDesk{"av:desk", "desk", "Masa Kamerası", CameraDevice::Kind::external};

// Sets only what the status tests need; detail and isSimulated are filled in by the caller.
CameraInfo camera(const QString& id, CameraInfo::Status status) {
  CameraInfo c;
  c.id = id;
  c.name = id;
  c.status = std::move(status);
  return c;
}

// Separators become "—", so a comparison covers the grouping of the menu as well as its words.
QStringList menuTexts(QMenu& menu) {
  QStringList texts;
  for (QAction* a : menu.actions()) texts.push_back(a->isSeparator() ? QStringLiteral("—") : a->text());
  return texts;
}

}  // namespace

class CameraCardTest : public SwitcherTest {
 protected:
  // The tests check a card right after changing its state, without running the event loop for an
  // animation.
  CameraCardTest() { StudioMotion::setInstant(true); }
  // What a card needs from outside the camera list: the format menu's choices are kept in the test's settings.
  CameraPageServices cardServices() {
    CameraPageServices hooks;
    hooks.defaults = defaults.get();
    hooks.formatNotices = &notices;
    return hooks;
  }
  // Cards keep a pointer to this through the services. It outlives them, since each card is a
  // local of a test body.
  CameraFormatNotices notices;
};

// Needs no switcher: the line and the dot come from the CameraInfo alone.
TEST(CameraStatus, LineAndDotByState) {
  using S = CameraInfo::Status;
  using D = cameras::Dot;
  struct Case {
    CameraInfo::Status status;
    QString detail;
    bool simulated;
    QString line;
    D dot;
  };
  // The cases pin the priorities: simulated beats a detail, a standby text beats the detail
  // "1080p30", and a detail beats the standard words. The fourth shows that line and dot are
  // chosen apart, with a simulated line beside a waiting dot.
  const std::vector<Case> cases{
      {S::live(), "", false, "Bağlı · görüntü geliyor", D::live},
      {S::live(), "1080p60", false, "1080p60", D::live},
      {S::live(), "Simülasyon · 720p30", true, "Örnek görüntü", D::simulated},
      {S::connecting(), "", true, "Örnek görüntü", D::waiting},
      {S::connecting(), "Wi-Fi aranıyor", false, "Wi-Fi aranıyor", D::waiting},
      {S::connecting(), "", false, "Bağlanıyor…", D::waiting},
      {S::standby("Hazır"), "1080p30", false, "Hazır", D::waiting},
      {S::offline(), "", false, "Kapalı", D::off},
  };
  // The lines are compared as the Turkish texts; the English table would answer otherwise.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  for (const Case& c : cases) {
    CameraInfo cam = camera("gopro", c.status);
    cam.detail = c.detail;
    cam.isSimulated = c.simulated;
    EXPECT_EQ(cameras::statusLine(cam), c.line);
    EXPECT_EQ(cameras::statusDot(cam), c.dot) << c.line.toStdString();
  }
  const QColor primary(Qt::white);
  // The tolerance leaves room for rounding in QColor's integer channels.
  EXPECT_NEAR(cameras::dotColor(D::off, primary).alphaF(), 0.28, 0.01);
  EXPECT_NE(cameras::dotColor(D::live, primary), cameras::dotColor(D::simulated, primary));
}

// Takes one card through hover, program, stage and status changes in turn; each step builds on the
// state left by the one before.
TEST_F(CameraCardTest, HoverActionsPinAndFormatMenuByState) {
  cameras.connected = {kCardDesk};
  cameras.statuses.insert(kCardDesk.id, {true, true, 1280, 720});
  // One offered format is given, so that the live card has a format menu to show.
  cameras.formats.insert(kCardDesk.id, CameraLiveFormat{1280, 720, 30, {{1280, 720, 30}}});
  Switcher& s = start();
  s.cameraList().refreshCameras();
  // A copy, because it is altered below and the switcher's list may change meanwhile.
  CameraInfo live = s.cameraList().cameras()[0];
  ASSERT_TRUE(live.status.isLive());

  CameraCard card(s, live, cardServices());
  EXPECT_FALSE(card.bringShown());
  EXPECT_FALSE(card.pinShown());
  EXPECT_TRUE(card.formatMenuShown());
  card.setHovered(true);
  EXPECT_TRUE(card.bringShown());
  EXPECT_TRUE(card.makeSceneShown());
  EXPECT_TRUE(card.pinShown());

  // Its own scene on program: only "Sahne Oluştur".
  s.program().setProgramSceneID(stableUUID(kCardDesk.id));
  EXPECT_FALSE(card.bringShown());
  EXPECT_TRUE(card.makeSceneShown());

  // Hidden on the stage: the pin shows without hover, off.
  card.setHovered(false);
  // False means not shown, so this hides the camera on the stage.
  s.setStageHidden(QStringLiteral("cam:") + kCardDesk.id, false);
  EXPECT_TRUE(card.pinShown());

  // Connecting with a detail: placeholder, no actions, no pin, no format menu.
  CameraInfo connecting = live;
  connecting.status = CameraInfo::Status::connecting();
  // The detail reads like that of a live camera; the status alone must decide that the actions are
  // missing.
  connecting.detail = QStringLiteral("1080p60");
  card.setCamera(connecting);
  // Hovering again rules out that the actions are missing merely for want of the pointer.
  card.setHovered(true);
  EXPECT_EQ(card.statusText(), QStringLiteral("1080p60"));
  EXPECT_FALSE(card.bringShown());
  EXPECT_FALSE(card.makeSceneShown());
  EXPECT_FALSE(card.pinShown());
  EXPECT_FALSE(card.formatMenuShown());

  // The studio-wide switch off greys the card's switch.
  EXPECT_TRUE(card.switchEnabled());
  // The card was given no new camera, so the greyed switch must come from the switcher's own
  // signal.
  s.cameraList().setCamerasOff(true);
  EXPECT_FALSE(card.switchEnabled());
  EXPECT_EQ(card.switchHelp(), QStringLiteral("Bütün kameralar kapalı (üstteki anahtar)"));

  // The guide button's words and the guide's address.
  EXPECT_EQ(card.guideButtonText(), QStringLiteral("Kurulum"));
  card.setGuideOpen(true);
  EXPECT_EQ(card.guideButtonText(), QStringLiteral("Gizle"));
  // The guide widget must exist once the guide is open.
  ASSERT_TRUE(card.guide());
}

// Runs two menu items for real and checks their effect on the camera list, first removing the
// camera and then turning it off.
TEST_F(CameraCardTest, TheSwitchTurnsTheCameraOff) {
  Switcher& s = start();
  s.cameraList().addCamera("gopro");
  CameraCard card(s, s.cameraList().cameras()[0], cardServices());
  EXPECT_TRUE(card.switchOn());
  // Built without a parent, so the test owns the menu and has to delete it.
  std::unique_ptr<QMenu> menu(card.buildContextMenu(nullptr));
  menu->actions().back()->trigger();  // "Kameralardan Kaldır" is last; the power item before it
  EXPECT_TRUE(s.cameraList().addedCameras().isEmpty());
  s.cameraList().addCamera("gopro");
  // A new card for the camera added again; the first still holds the removed one.
  CameraCard again(s, s.cameraList().cameras()[0], cardServices());
  std::unique_ptr<QMenu> second(again.buildContextMenu(nullptr));
  second->actions()[0]->trigger();  // "Kamerayı Kapat"
  EXPECT_TRUE(s.cameraList().offCameras().contains("gopro"));
  // A card works on its own copy of the camera, so the new status must be handed over, as the page
  // does in its rebuild.
  again.setCamera(s.cameraList().cameras()[0]);
  EXPECT_FALSE(again.switchOn());
  EXPECT_EQ(again.statusText(), QStringLiteral("Kapalı"));
}

// Compares the whole menu, order and separators included, for a live device, a camera that can be
// sent a Wi-Fi network and one that can't. The last two cases differ only in the studio-wide
// switch.
TEST_F(CameraCardTest, ContextMenuByState) {
  cameras.connected = {kCardDesk};
  cameras.statuses.insert(kCardDesk.id, {true, true, 1280, 720});
  Switcher& s = start();
  s.cameraList().refreshCameras();
  s.cameraList().addCamera("insta");
  s.cameraList().addCamera("gopro");
  struct Case {
    QString id;
    bool allOff;
    QStringList texts;
  };
  const std::vector<Case> cases{
      {kCardDesk.id, false, {"Ekrana Getir", "Bu Kameradan Sahne Oluştur…", "—", "Önizleme'den Kaldır", "—", "Kamerayı Kapat"}},
      {"insta", false, {"Kameraya Wi-Fi Gönder…", "—", "Kamerayı Kapat", "—", "Kameralardan Kaldır"}},
      {"gopro", false, {"Kamerayı Kapat", "—", "Kameralardan Kaldır"}},
      {"gopro", true, {"Kamerayı Kapat", "—", "Kameralardan Kaldır"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    // Set in every round, so no case depends on the one before it.
    s.cameraList().setCamerasOff(c.allOff);
    // Looked up by id, so the test does not rest on the order of the list.
    const auto found = std::find_if(s.cameraList().cameras().begin(), s.cameraList().cameras().end(), [&](const CameraInfo& i) { return i.id == c.id; });
    ASSERT_NE(found, s.cameraList().cameras().end());
    CameraInfo shown = *found;
    if (c.id == kCardDesk.id) shown.status = CameraInfo::Status::live();  // all off makes it standby
    CameraCard card(s, shown, cardServices());
    std::unique_ptr<QMenu> menu(card.buildContextMenu(nullptr));
    EXPECT_EQ(menuTexts(*menu), c.texts);
    QAction* power = nullptr;
    // The prefix ends in a dotless ı, so it matches the power item but neither "Kameraya Wi-Fi
    // Gönder…" nor "Kameralardan Kaldır".
    for (QAction* a : menu->actions())
      if (a->text().startsWith(QStringLiteral("Kamerayı"))) power = a;
    ASSERT_TRUE(power);
    // With all cameras off the item keeps its place and words but can't be chosen.
    EXPECT_EQ(power->isEnabled(), !c.allOff);
  }
}

// Both cameras need a network, so the kind of camera alone makes the difference.
TEST_F(CameraCardTest, AnOfflineInstaNeedingANetworkOffersWiFiAndAGoProDoesNot) {
  Switcher& s = start();
  // Picked by position: index 2 and, below, index 0 must stay these two kinds if the catalogue is
  // reordered.
  CameraInfo insta = CameraInfo::catalogue()[2];
  insta.needsNetwork = true;
  CameraCard card(s, insta, cardServices());
  EXPECT_TRUE(card.wifiActionShown());
  CameraInfo gopro = CameraInfo::catalogue()[0];
  gopro.needsNetwork = true;
  CameraCard other(s, gopro, cardServices());
  EXPECT_FALSE(other.wifiActionShown());
}

// The network goes to the switcher; the password does not stay in the sheet.
TEST_F(CameraCardTest, TheWiFiSheetSendsAndForgetsThePassword) {
  Switcher& s = start();
  s.cameraList().addCamera("insta");
  // Declared before the card, which keeps only a pointer to it, so it is destroyed after the card.
  WiFiNetworks networks(*defaults);
  CameraPageServices hooks = cardServices();
  hooks.networks = &networks;
  CameraCard card(s, s.cameraList().cameras()[0], hooks);
  card.openWiFiSheet();
  // The sheet is found among the card's children; without one the steps below would have nothing
  // to work on, hence the assertion.
  auto* sheet = card.findChild<WiFiSendSheet*>();
  ASSERT_TRUE(sheet);
  sheet->ssidField()->setText(QStringLiteral("Stüdyo"));
  sheet->passwordField()->setText(QStringLiteral("parola-123"));
  sheet->sendNow();
  // Asserted first, because the next line reads the first entry; exactly one also shows the
  // network was not sent twice.
  ASSERT_EQ(services.savedNetworks.size(), 1u);
  EXPECT_EQ(services.savedNetworks[0], std::make_pair(QString("Stüdyo"), QString("parola-123")));
  EXPECT_TRUE(sheet->passwordField()->text().isEmpty());
}
