// Which windows count as someone looking, and that their changes reach the
// switcher's sleep and demand rules (offscreen platform).

#include "engine/switcher/tests/SwitcherFixture.h"

#include "test/support/WaitUntil.h"

#include <QWindow>

using namespace pellavo;
using namespace pellavo::test;

TEST(WindowWatch, AShownExposedWideStudioWindowCountsAsLooking) {
  SwitcherServices services;
  EXPECT_FALSE(services.studioWindowVisible());
  QWindow window;
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
  EXPECT_TRUE(services.studioWindowVisible());

  window.resize(150, 300);
  ASSERT_TRUE(waitUntil([&] { return window.width() == 150; }));
  EXPECT_FALSE(services.studioWindowVisible());  // too narrow to be watched
  window.resize(400, 300);
  ASSERT_TRUE(waitUntil([&] { return window.width() == 400; }));

  window.setProperty("pellavoVideoEditor", true);
  EXPECT_FALSE(services.studioWindowVisible());
  window.setProperty("pellavoVideoEditor", false);
  window.hide();
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  EXPECT_FALSE(services.studioWindowVisible());
}

// Hiding and showing the window wakes sleeping cameras at once, through the
// window's own events rather than the next upkeep tick.
TEST_F(SwitcherTest, ShowingAWindowWakesSleepingCamerasAtOnce) {
  struct RealWindows final : public SwitcherServices {} real;
  cameras.connected = {CameraDevice{"av:desk", "desk", "Masa", CameraDevice::Kind::external}};
  writeScenes({makeScene("A", {sourceLayer("av:desk")})});
  SwitcherSetup setup;
  setup.compositor = &compositor;
  setup.services = &real;
  setup.cameras = &cameras;
  setup.timers = &timers;
  setup.frames = &frames;
  setup.scenesPath = scenesPath();
  switcher = std::make_unique<Switcher>(*defaults, setup);
  advance(20);
  ASSERT_TRUE(switcher->cameraList().camerasAsleep());

  QWindow window;
  window.resize(400, 300);
  window.show();
  EXPECT_TRUE(waitUntil([&] { return !switcher->cameraList().camerasAsleep(); }));
  EXPECT_FALSE(switcher->cameraList().demand().idle);
}
