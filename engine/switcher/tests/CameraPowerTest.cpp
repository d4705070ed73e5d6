// Cameras off, one camera off, sleep while nobody uses the picture, and the
// frame engine's demand, on a fake clock.

#include "engine/switcher/tests/SwitcherFixture.h"

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kPowerDesk{"av:desk", "desk", "Masa", CameraDevice::Kind::external};

}  // namespace

class CameraPowerTest : public SwitcherTest {
 protected:
  Switcher& startWithCamera() {
    writeScenes({makeScene("A", {sourceLayer(kPowerDesk.id)})});
    cameras.connected = {kPowerDesk};
    return start();
  }
  bool deskCaptures() const {
    return !cameras.activated.empty() && !cameras.activated.back().empty();
  }
};

TEST_F(CameraPowerTest, WithNobodyWatchingTheEngineIdlesAfter3sAndTheCamerasSleepAfter15s) {
  Switcher& s = startWithCamera();
  services.windowVisible = false;
  advance(3);  // ticks at 1 s, 2 s, 3 s after the first tick that saw nobody
  EXPECT_FALSE(s.cameraList().demand().idle);
  advance(1);
  EXPECT_TRUE(s.cameraList().demand().idle);
  // Handed over twice: the virtual camera unwatched, then idle.
  EXPECT_EQ(compositor.demands.size(), 2u);
  EXPECT_FALSE(s.cameraList().camerasAsleep());
  advance(11);
  EXPECT_FALSE(s.cameraList().camerasAsleep());
  advance(1);
  EXPECT_TRUE(s.cameraList().camerasAsleep());
  EXPECT_FALSE(deskCaptures());
  EXPECT_EQ(s.cameraList().cameras()[0].status, CameraInfo::Status::standby("Hazır"));  // used but asleep

  // The window comes back: the visibility notice wakes them at once.
  services.windowVisible = true;
  s.cameraList().visibilityChanged();
  EXPECT_FALSE(s.cameraList().camerasAsleep());
  EXPECT_TRUE(deskCaptures());
  EXPECT_FALSE(s.cameraList().demand().idle);
}

// A recording that lost its camera pictures after 15 s would be lost data;
// so would the guests' return feeds.
TEST_F(CameraPowerTest, RecordingAndGuestReturnFeedsKeepTheEngineAndTheCamerasAwake) {
  for (bool* busy : {&services.recording, &services.guestBusy}) {
    switcher.reset();
    services.recording = services.guestBusy = false;
    *busy = true;
    Switcher& s = startWithCamera();
    services.windowVisible = false;
    advance(30);
    EXPECT_FALSE(s.cameraList().demand().idle);
    EXPECT_FALSE(s.cameraList().camerasAsleep());
    EXPECT_TRUE(deskCaptures());
    *busy = false;
    advance(16);
    EXPECT_TRUE(s.cameraList().camerasAsleep());
  }
}

TEST_F(CameraPowerTest, AWatchedVirtualCameraKeepsEverythingAwake) {
  Switcher& s = startWithCamera();
  services.windowVisible = false;
  services.vcamSending = true;
  for (WatchState state : {WatchState::yes, WatchState::unknown}) {
    services.watched = state;
    advance(20);
    EXPECT_FALSE(s.cameraList().demand().idle);
    EXPECT_TRUE(s.cameraList().demand().vcam);
    EXPECT_FALSE(s.cameraList().camerasAsleep());
  }
  services.watched = WatchState::no;
  advance(20);
  EXPECT_TRUE(s.cameraList().demand().idle);
  EXPECT_FALSE(s.cameraList().demand().vcam);
  EXPECT_TRUE(s.cameraList().camerasAsleep());

  // A live broadcast and a recent look from the phone count as use too.
  services.lastThumb = MediaClock::now() - 11;
  s.secondTick();
  EXPECT_FALSE(s.cameraList().camerasAsleep());
}

TEST_F(CameraPowerTest, SwitchingAllCamerasOffAndOnStopsAndRestartsThem) {
  Switcher& s = startWithCamera();
  QSignalSpy off(&s.cameraList(), &CameraList::camerasOffChanged);
  s.cameraList().setCamerasOff(true);
  EXPECT_EQ(defaults->boolean("cameras.off"), true);
  EXPECT_FALSE(deskCaptures());
  const size_t activations = cameras.activated.size();
  s.cameraList().setCamerasOff(true);  // already off: nothing
  EXPECT_EQ(cameras.activated.size(), activations);
  s.cameraList().setCamerasOff(false);
  EXPECT_EQ(defaults->boolean("cameras.off"), false);
  EXPECT_TRUE(deskCaptures());
  EXPECT_EQ(off.count(), 2);
}

TEST_F(CameraPowerTest, OneCameraOffStopsItsDriverAndSavesOnce) {
  writeScenes({makeScene("A")});
  (void)defaults->set("cameras.added", QJsonArray{"gopro"});
  Switcher& s = start();
  ASSERT_EQ(services.started, std::vector<QString>{"gopro"});
  QSignalSpy written(defaults.get(), &Defaults::changed);
  s.cameraList().setCameraOff("gopro", false);
  s.cameraList().setCameraOff("gopro", false);
  EXPECT_EQ(written.count(), 1);
  EXPECT_EQ(defaults->stringList("cameras.offIDs"), QStringList{"gopro"});
  EXPECT_EQ(services.stopped, std::vector<QString>{"gopro"});
  EXPECT_EQ(s.cameraList().cameras()[0].status, CameraInfo::Status::standby("Kapalı"));
  putPicture(frames, "gopro", 10, 10);
  EXPECT_FALSE(frames.latest("gopro"));

  s.cameraList().setCameraOff("gopro", true);
  EXPECT_EQ(services.started, (std::vector<QString>{"gopro", "gopro"}));
  EXPECT_EQ(s.cameraList().cameras()[0].status, CameraInfo::Status::offline());
  EXPECT_TRUE(frames.latest("gopro"));
}

TEST_F(CameraPowerTest, WithAutoSleepOffTheCamerasNeverSleep) {
  Switcher& s = startWithCamera();
  services.windowVisible = false;
  advance(20);
  ASSERT_TRUE(s.cameraList().camerasAsleep());
  s.cameraList().setCamerasAutoSleep(false);  // wakes at once
  EXPECT_FALSE(s.cameraList().camerasAsleep());
  EXPECT_EQ(defaults->boolean("cameras.autosleep"), false);
  advance(60);
  EXPECT_FALSE(s.cameraList().camerasAsleep());
}
