// The camera list: cards of system cameras, missing cameras, capture and
// withholding, remembered cameras and the first-install rebind.

#include "engine/switcher/tests/SwitcherFixture.h"

#include "engine/scenes/ScenesFile.h"
#include "engine/switcher/CameraGuideAddress.h"
#include "support/Localized.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kBuiltIn{"av:in", "in", "Dahili Kamera", CameraDevice::Kind::builtIn};
const CameraDevice kUsbA{"av:a", "a", "Alfa", CameraDevice::Kind::external};
const CameraDevice kUsbB{"av:b", "b", "Beta", CameraDevice::Kind::external};
const CameraDevice kPhone{"av:p", "p", "Telefon", CameraDevice::Kind::phone};

// Keeps the order of the list, so comparing the result with a QStringList checks the order of the
// cards as well as their ids.
QStringList ids(const std::vector<CameraInfo>& cards) {
  QStringList list;
  for (const CameraInfo& c : cards) list << c.id;
  return list;
}

QStringList ids(const std::vector<CameraDevice>& devices) {
  QStringList list;
  for (const CameraDevice& d : devices) list << d.id;
  return list;
}

}  // namespace

TEST_F(SwitcherTest, CardsFollowActionCamerasThenDevicesInTheirOrder) {
  // The scene, the saved cameras and the devices are all in place before start(), as nothing
  // refreshes the list afterwards in this test.
  writeScenes({makeScene("A", {sourceLayer("av:a")})});
  (void)defaults->set("cameras.added", QJsonArray{"sony"});
  cameras.connected = {kBuiltIn, kUsbA, kUsbB};
  cameras.statuses[kUsbA.id] = CameraSourceStatus{true, true, 1920, 1080};
  cameras.formats[kUsbA.id] = CameraLiveFormat{1920, 1080, 29.97, {{1920, 1080, 30}, {1280, 720, 60}}};
  Switcher& s = start();
  EXPECT_EQ(ids(s.cameraList().cameras()), (QStringList{"sony", "av:in", "av:a", "av:b"}));
  const CameraInfo& builtIn = s.cameraList().cameras()[1];
  EXPECT_EQ(builtIn.link, CameraInfo::Link::builtIn);
  EXPECT_EQ(builtIn.status, CameraInfo::Status::standby("Hazır"));  // nobody uses it
  const CameraInfo& used = s.cameraList().cameras()[2];
  EXPECT_TRUE(used.status.isLive());
  // Matches the live format, 1920 x 1080 at 29.97, with the rate rounded to 30.
  EXPECT_EQ(used.detail, "1080p30");
  EXPECT_EQ(used.formatOptions.size(), 2u);
  EXPECT_EQ(s.cameraList().cameras()[3].status, CameraInfo::Status::standby("Hazır"));
  // The last entry of activated is the set now being captured. All three devices are connected,
  // but only the one the scene shows is in it.
  EXPECT_EQ(ids(cameras.activated.back()), QStringList{"av:a"});
}

TEST_F(SwitcherTest, TheCamerasPageOpensEveryCameraButThePhone) {
  cameras.connected = {kUsbA, kPhone};
  Switcher& s = start();
  // back() needs an entry, so start() must hand over a set even when no camera is wanted.
  EXPECT_TRUE(cameras.activated.back().empty());
  s.cameraList().setCamerasPageVisible(true);
  // The fake has no status for av:a, so the camera is wanted but not yet live.
  EXPECT_EQ(s.cameraList().cameras()[0].status, CameraInfo::Status::connecting());
  EXPECT_EQ(s.cameraList().cameras()[1].status, CameraInfo::Status::standby("Hazır"));
  EXPECT_EQ(ids(cameras.activated.back()), QStringList{"av:a"});

  cameras.accessState = CameraAccess::denied;
  s.cameraList().refreshCameras();
  EXPECT_EQ(s.cameraList().cameras()[0].status, CameraInfo::Status::standby("Kamera izni gerekli"));
  // Holds whether the refresh hands the same set over again or leaves the earlier call as the last
  // one: losing access changes the card, not the wanted set.
  EXPECT_EQ(ids(cameras.activated.back()), QStringList{"av:a"});  // still wanted
}

TEST_F(SwitcherTest, AnUnpluggedCameraInUseKeepsACardAndAnUnusedOneGoes) {
  writeScenes({makeScene("A", {sourceLayer("av:a")})});
  cameras.connected = {kUsbA, kUsbB};
  Switcher& s = start();
  cameras.connected = {};
  s.cameraList().refreshCameras();
  // av:b goes because no scene uses it; av:a stays for the layer in scene A.
  ASSERT_EQ(s.cameraList().cameras().size(), 1u);
  const CameraInfo& card = s.cameraList().cameras()[0];
  EXPECT_EQ(card.id, "av:a");
  // The device is no longer in cameras.connected, so the name has to come from what was remembered
  // while it was plugged in.
  EXPECT_EQ(card.name, "Alfa");
  EXPECT_EQ(card.model, "Bağlı değil");
  EXPECT_EQ(card.symbol, "web.camera");
  EXPECT_EQ(card.status, CameraInfo::Status::offline());
  EXPECT_EQ(card.link, CameraInfo::Link::none);
  EXPECT_EQ(s.cameraList().knownSystemCameras().size(), 2u);  // remembered for good
}

TEST_F(SwitcherTest, AllCamerasOffShowsKapaliCapturesNothingAndWithholdsEveryCamera) {
  writeScenes({makeScene("A", {sourceLayer("av:a")})});
  (void)defaults->set("cameras.added", QJsonArray{"gopro"});
  cameras.connected = {kUsbA};
  Switcher& s = start();
  putPicture(frames, "gopro", 10, 10);
  putPicture(frames, "av:a", 10, 10);
  s.cameraList().setCamerasOff(true);
  // Index 1, as the action camera's card comes first.
  EXPECT_EQ(s.cameraList().cameras()[1].status, CameraInfo::Status::standby("Kapalı"));
  EXPECT_TRUE(cameras.activated.back().empty());
  EXPECT_FALSE(frames.latest("gopro"));
  EXPECT_FALSE(frames.latest("av:a"));
  s.cameraList().setCamerasOff(false);
  // No new picture is put after the switch, so the earlier one must still be there: turning
  // cameras off hides pictures rather than erasing them.
  EXPECT_TRUE(frames.latest("gopro"));
  EXPECT_EQ(ids(cameras.activated.back()), QStringList{"av:a"});
}

TEST_F(SwitcherTest, RefreshingWithNothingChangedChangesNothing) {
  writeScenes({makeScene("A", {sourceLayer("av:a")})});
  cameras.connected = {kUsbA, kUsbB};
  Switcher& s = start();
  // Both spies are made after start(), so the changes of the start itself are not counted.
  QSignalSpy cards(&s.cameraList(), &CameraList::camerasChanged);
  QSignalSpy written(defaults.get(), &Defaults::changed);
  s.cameraList().refreshCameras();
  s.cameraList().refreshCameras();
  EXPECT_EQ(cards.count(), 0);
  EXPECT_EQ(written.count(), 0);
}

// A machine that meets many cameras must not grow the remembered list forever.
TEST_F(SwitcherTest, RememberedCamerasAreCappedDroppingTheLeastRecentlySeen) {
  writeScenes({makeScene("A", {sourceLayer("av:cam0")})});
  Switcher& s = start();
  // Each round replaces the connected camera, so every camera is seen once, in number order. Ten
  // more than the limit are met; cam0 is the oldest but in use, so the drops begin at cam1.
  for (int i = 0; i < CameraList::kKnownCameraLimit + 10; ++i) {
    cameras.connected = {CameraDevice{QString("av:cam%1").arg(i), "", QString("Kamera %1").arg(i),
                                      CameraDevice::Kind::external}};
    s.cameraList().refreshCameras();
  }
  EXPECT_EQ(s.cameraList().knownSystemCameras().size(), CameraList::kKnownCameraLimit);
  EXPECT_TRUE(s.cameraList().knownSystemCameras().contains("av:cam0"));  // used by a scene
  EXPECT_FALSE(s.cameraList().knownSystemCameras().contains("av:cam1"));
  EXPECT_TRUE(s.cameraList().knownSystemCameras().contains(QString("av:cam%1").arg(CameraList::kKnownCameraLimit + 9)));
  // The saved copy must be capped too, not just the list in memory.
  EXPECT_EQ(defaults->object("systemCameras")->size(), CameraList::kKnownCameraLimit);
}

TEST_F(SwitcherTest, TheFirstInstallRebindsOnlyUntouchedDefaultScenes) {
  Switcher& s = start();  // no file: the defaults
  ASSERT_TRUE(s.sceneList().freshInstall());
  // Only the name of the second scene changes, yet that is enough for its layers to be left alone
  // below.
  StudioScene edited = s.sceneList().scenes()[1];
  edited.name = "Benim";
  s.sceneList().updateScene(edited);
  cameras.connected = {kUsbA};
  advance(2);  // too early
  s.cameraList().refreshCameras();
  EXPECT_TRUE(s.sceneList().freshInstall());
  // The refresh at 2 s left the flag set and the one at 3.1 s finds it cleared, so the waiting
  // time ends between the two.
  advance(1.1);
  s.cameraList().refreshCameras();
  EXPECT_FALSE(s.sceneList().freshInstall());
  const auto& scenes = s.sceneList().scenes();
  EXPECT_EQ(scenes[0].layers[0].kind, LayerKind(LayerKind::Source{"av:a"}));
  EXPECT_EQ(scenes[0].layers[0].name, "Alfa");
  EXPECT_EQ(scenes[1].layers[0].kind, LayerKind(LayerKind::Source{"kamera"}));  // the user changed this one
  EXPECT_EQ(scenes[2].layers[0].kind, LayerKind(LayerKind::Source{"av:a"}));
  // Rebinding touches the camera layer only; the text layer in the same scene keeps its words.
  EXPECT_EQ(scenes[2].layers[2].kind.as<LayerKind::Text>()->text, "Adın Soyadın");
}

TEST(CameraInfo, LinksLabelsAndFormatLabels) {
  // The label checked below is localized, so the language is fixed rather than taken from the
  // machine.
  forTesting::setRunningLanguage("tr");
  // Each word is parsed and written back, and must come out unchanged. Parsing is case-sensitive,
  // so "USB" gives nothing.
  for (const char* raw : {"wifi", "usb", "bluetooth", "builtIn", "none"})
    EXPECT_EQ(toString(*cameraLinkFromString(raw)), raw);
  EXPECT_EQ(cameraLinkFromString("USB"), std::nullopt);
  EXPECT_EQ(cameraLinkFromString(""), std::nullopt);
  EXPECT_EQ(label(CameraInfo::Link::builtIn), "Dahili");

  const struct {
    double w, h, fps;
    QString label;
  } cases[] = {{3840, 2160, 30, "4K30"},  {2560, 1440, 59.94, "1440p60"}, {1920, 1080, 0, "1080p"},
               {1280, 720, 23.976, "720p24"}, {640, 480, 15, "480p15"}, {1080, 1920, 0.4, "1080p"}, {1080, 1920, 0.5, "1080p1"}};
  // The shorter side names the format, so 1080 x 1920 is 1080p like its wide twin, while 2160
  // becomes 4K. The rate is rounded and left out when it comes to 0: 0.4 gives "1080p", 0.5 gives
  // "1080p1".
  for (const auto& c : cases) EXPECT_EQ(cameraFormatLabel(c.w, c.h, c.fps), c.label) << c.label.toStdString();

  std::vector<std::pair<QString, QString>> pairs{{"1", "b"}, {"2", "a"}, {"3", "b"}, {"4", "B"}};
  sortPairsByName(pairs);
  // Capital "B" sorts ahead of "a", so names compare by character code and not alphabetically. The
  // two pairs named "b" come out as 1 then 3, the order they went in.
  EXPECT_EQ(pairs, (std::vector<std::pair<QString, QString>>{{"4", "B"}, {"2", "a"}, {"1", "b"}, {"3", "b"}}));
}

TEST(CameraInfo, SceneShowsSourceOnlyThroughAVisibleLayer) {
  // A layer that names the camera is not enough: hidden, it does not count as showing it.
  Layer hidden = sourceLayer("av:a");
  hidden.visible = false;
  EXPECT_FALSE(sceneShowsSource(makeScene("A", {hidden}), "av:a"));
  EXPECT_TRUE(sceneShowsSource(makeScene("B", {sourceLayer("av:a")}), "av:a"));
}

TEST(LocalAddress, PrefersAnAddressThatIsNotLinkLocal) {
  using List = std::vector<std::pair<QString, QString>>;
  EXPECT_EQ(pickIPv4Address(List{}), std::nullopt);
  // The link-local address is listed first and still loses to the ordinary one.
  EXPECT_EQ(pickIPv4Address(List{{"eth0", "169.254.3.4"}, {"wlan0", "192.168.1.20"}}), "192.168.1.20");
  // Between two ordinary addresses the first in the list wins.
  EXPECT_EQ(pickIPv4Address(List{{"eth0", "10.0.0.2"}, {"wlan0", "192.168.1.20"}}), "10.0.0.2");
  // A link-local address is the last resort, taken when there is nothing else.
  EXPECT_EQ(pickIPv4Address(List{{"usb0", "169.254.3.4"}}), "169.254.3.4");
  // Whatever this machine has, never the loopback address.
  EXPECT_NE(localIPv4Address(), QString("127.0.0.1"));
}
