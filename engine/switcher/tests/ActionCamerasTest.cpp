// Action cameras added and removed, their drivers' reports, Wi-Fi, and the
// simulated cameras that stand in for them.

#include "engine/switcher/tests/SwitcherFixture.h"

#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <thread>

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kActionBuiltIn{"av:built", "built", "Dahili", CameraDevice::Kind::builtIn};

QStringList actionIDs(const std::vector<CameraInfo>& cards) {
  QStringList list;
  for (const CameraInfo& card : cards) list.push_back(card.id);
  return list;
}

const CameraInfo& card(Switcher& s, const QString& id) {
  for (const CameraInfo& c : s.cameraList().cameras())
    if (c.id == id) return c;
  static const CameraInfo none;
  ADD_FAILURE() << "no card " << id.toStdString();
  return none;
}

DriverReport report(CameraInfo::Status status, std::optional<int> battery = std::nullopt) {
  DriverReport r;
  r.status = std::move(status);
  r.link = CameraInfo::Link::wifi;
  r.detail = QStringLiteral("1080p30");
  r.battery = battery;
  return r;
}

}  // namespace

class ActionCamerasTest : public SwitcherTest {};

TEST_F(ActionCamerasTest, AddingPlacesCamerasAheadOfTheSystemOnesInTheOrderAdded) {
  cameras.connected = {kActionBuiltIn};
  Switcher& s = start();
  s.cameraList().addCamera("gopro");
  s.cameraList().addCamera("sony");
  s.cameraList().addCamera("gopro");   // a second add does nothing
  s.cameraList().addCamera("webcam");  // not a kind
  EXPECT_EQ(actionIDs(s.cameraList().cameras()), QStringList({"gopro", "sony", "av:built"}));
  EXPECT_EQ(s.cameraList().addedCameras(), QStringList({"gopro", "sony"}));
  EXPECT_EQ(services.started, std::vector<QString>({"gopro", "sony"}));
  EXPECT_EQ(defaults->stringList("cameras.added").value_or(QStringList()), QStringList({"gopro", "sony"}));

  s.cameraList().startDriver("webcam");  // an unknown word starts nothing
  EXPECT_EQ(services.started.size(), 2u);

  s.cameraList().removeCamera("gopro");
  EXPECT_EQ(actionIDs(s.cameraList().cameras()), QStringList({"sony", "av:built"}));
  EXPECT_EQ(services.stopped, std::vector<QString>({"gopro"}));
  EXPECT_EQ(defaults->stringList("cameras.added").value_or(QStringList()), QStringList({"sony"}));
}

TEST_F(ActionCamerasTest, ReportsBecomeTheCardUnlessTheCameraIsOff) {
  Switcher& s = start();
  s.cameraList().addCamera("insta");
  s.cameraList().applyDriverReport(report(CameraInfo::Status::connecting(), 55), "insta");
  EXPECT_EQ(card(s, "insta").status, CameraInfo::Status::connecting());
  EXPECT_EQ(card(s, "insta").battery, 55);
  EXPECT_EQ(card(s, "insta").name, QStringLiteral("Insta360 GO"));

  // Off: the plain catalogue card with "Kapalı"; a report still in flight changes nothing.
  s.cameraList().setCameraOff("insta", false);
  EXPECT_EQ(card(s, "insta").status, CameraInfo::Status::standby("Kapalı"));
  s.cameraList().applyDriverReport(report(CameraInfo::Status::live(), 80), "insta");
  EXPECT_EQ(card(s, "insta").status, CameraInfo::Status::standby("Kapalı"));
  EXPECT_FALSE(card(s, "insta").battery);

  // Removed while off, added again: driver runs, card stays the catalogue card, reports ignored.
  s.cameraList().removeCamera("insta");
  EXPECT_TRUE(s.cameraList().offCameras().contains("insta"));
  services.started.clear();
  s.cameraList().addCamera("insta");
  EXPECT_EQ(services.started, std::vector<QString>({"insta"}));
  s.cameraList().applyDriverReport(report(CameraInfo::Status::live()), "insta");
  EXPECT_EQ(card(s, "insta"), CameraInfo::catalogue()[2]);

  // A report for a camera with no card is ignored.
  s.cameraList().applyDriverReport(report(CameraInfo::Status::live()), "pocket");
  EXPECT_EQ(actionIDs(s.cameraList().cameras()), QStringList({"insta"}));
}

TEST_F(ActionCamerasTest, ReportsReachTheMainThreadOnlyWhileTheSwitcherLives) {
  Switcher& s = start();
  s.cameraList().addCamera("sony");
  auto sink = s.cameraList().reportSink("sony");
  std::thread([&] { sink(report(CameraInfo::Status::live(), 70)); }).join();
  EXPECT_TRUE(waitUntil([&] { return card(s, "sony").status.isLive(); }));
  EXPECT_EQ(card(s, "sony").battery, 70);
  switcher.reset();
  sink(report(CameraInfo::Status::offline()));
  QCoreApplication::processEvents();  // must not touch the gone switcher
}

TEST_F(ActionCamerasTest, WiFiIsSavedAndHandedOnButThePasswordNeverLogged) {
  Switcher& s = start();
  LogCapture log;
  s.cameraList().sendWiFi("Ev", "gizli-parola", "insta");  // no Insta360 driver took it
  EXPECT_FALSE(defaults->contains("insta.network"));
  services.driversTakingWiFi.insert("insta", 1);
  s.cameraList().sendWiFi("Ev", "gizli-parola", "insta");
  EXPECT_EQ(defaults->string("insta.network"), QStringLiteral("Ev"));
  s.cameraList().sendWiFi("Ofis", "ikinci", "gopro");
  EXPECT_EQ(services.savedNetworks.size(), 3u);
  EXPECT_EQ(services.savedNetworks.back(), std::make_pair(QString("Ofis"), QString("ikinci")));
  EXPECT_TRUE(log.text().contains("[kamera] insta: Wi-Fi ağı gönderiliyor (Ev)"));
  EXPECT_FALSE(log.text().contains("gizli-parola"));
  EXPECT_FALSE(log.text().contains("ikinci"));
}

TEST_F(ActionCamerasTest, SimulationShowsPatternsForActionCamerasOnly) {
  cameras.connected = {kActionBuiltIn};
  cameras.statuses.insert(kActionBuiltIn.id, {true, false, 0, 0});
  Switcher& s = start();
  for (const char* kind : {"gopro", "pocket", "insta", "sony"}) s.cameraList().addCamera(kind);
  s.cameraList().applyDriverReport(report(CameraInfo::Status::connecting(), 41), "insta");
  s.cameraList().setSimulationMode(true);

  struct Case {
    const char* id;
    double hue;
    int battery;
    CameraInfo::Link link;
  };
  // Positions 0 to 3; the Insta360 keeps its real battery.
  for (const Case& c : {Case{"gopro", 0.57, 92, CameraInfo::Link::usb}, Case{"pocket", 0.06, 78, CameraInfo::Link::wifi},
                        Case{"insta", 0.77, 41, CameraInfo::Link::wifi}, Case{"sony", 0.39, 64, CameraInfo::Link::wifi}}) {
    SCOPED_TRACE(c.id);
    const CameraInfo& shown = card(s, c.id);
    EXPECT_TRUE(shown.status.isLive());
    EXPECT_TRUE(shown.isSimulated);
    EXPECT_EQ(shown.detail, QStringLiteral("Simülasyon · 720p30"));
    EXPECT_EQ(shown.battery, c.battery);
    EXPECT_EQ(shown.link, c.link);
    ASSERT_TRUE(services.patterns.contains(c.id));
    EXPECT_DOUBLE_EQ(services.patterns.value(c.id).hue, c.hue);
  }
  EXPECT_EQ(services.patterns.value("gopro").title, QStringLiteral("GoPro"));
  EXPECT_TRUE(services.patterns.value("gopro").subtitle.endsWith(QStringLiteral(" · SİMÜLASYON")));
  EXPECT_FALSE(services.patterns.contains(kActionBuiltIn.id));  // system cameras never
  EXPECT_FALSE(card(s, kActionBuiltIn.id).isSimulated);

  // A live report ends the pattern at once; a later report that is not live starts a new one.
  const int starts = services.patternStarts;
  s.cameraList().applyDriverReport(report(CameraInfo::Status::live(), 90), "gopro");
  EXPECT_FALSE(services.patterns.contains("gopro"));
  EXPECT_FALSE(card(s, "gopro").isSimulated);
  s.cameraList().applyDriverReport(report(CameraInfo::Status::connecting()), "gopro");
  EXPECT_TRUE(card(s, "gopro").isSimulated);
  EXPECT_EQ(services.patternStarts, starts + 1);

  // Off: never simulated; simulation off: every card back to its real one, no pattern left.
  s.cameraList().setCameraOff("sony", false);
  EXPECT_FALSE(services.patterns.contains("sony"));
  EXPECT_EQ(card(s, "sony").status, CameraInfo::Status::standby("Kapalı"));
  s.cameraList().setSimulationMode(false);
  EXPECT_TRUE(services.patterns.isEmpty());
  EXPECT_EQ(card(s, "insta").battery, 41);
  EXPECT_EQ(card(s, "insta").status, CameraInfo::Status::connecting());
  EXPECT_FALSE(card(s, "pocket").isSimulated);

  // The patterns draw into the frame store on their own threads: a switcher
  // that goes away (the studio quitting) stops every one it started.
  s.cameraList().setSimulationMode(true);
  ASSERT_FALSE(services.patterns.isEmpty());
  switcher.reset();
  EXPECT_TRUE(services.patterns.isEmpty());
}
