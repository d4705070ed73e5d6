/*
 * Tests the provider that lists the system cameras, runs the chosen ones and reports their state.
 * Plugging and pictures come from a fake backend which the provider receives as its own and the
 * tests steer through a raw pointer. Opening a device and handling its pictures take their own
 * time, so those steps are awaited, while plug notices are expected at once.
 */
#include "sources/cameras/SystemCameraProvider.h"
#include "sources/cameras/testing/FakeCameraBackend.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace pellavo;
using pellavo::testing::FakeCameraBackend;
using pellavo::testing::fakeCamera;

namespace {

PixelBufferRef solid(uint32_t bgra) {
  auto p = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) std::memcpy(p->row(y) + x * 4, &bgra, 4);
  return p;
}

// The store and the notices are declared before the provider, so they are destroyed after it and
// stay valid while it shuts down.
struct Provided {
  FakeCameraBackend* backend = nullptr;
  FrameStore store;
  CameraFormatNotices notices;
  std::unique_ptr<SystemCameraProvider> provider;

  explicit Provided(std::vector<CaptureDeviceInfo> devices) {
    auto fake = std::make_unique<FakeCameraBackend>();
    fake->devices = std::move(devices);
    // Taken before the move below, which leaves the unique_ptr empty; the provider decides how
    // long the pointer stays valid.
    backend = fake.get();
    SystemCameraProvider::Options o;
    o.backend = std::move(fake);
    o.store = &store;
    provider = std::make_unique<SystemCameraProvider>(notices, std::move(o));
  }
};

// The camera list's view of the registry: the registry's order and kinds,
// its running sources, their pictures in the frame store and their formats.
TEST(SystemCameraProvider, ListsRunsAndReportsTheSystemCameras) {
  Provided p({fakeCamera("usb-Logi_C920", "C920"), fakeCamera("int-a", "Integrated Camera", true),
              fakeCamera("pellavo", "Pellavo Camera", false, "v4l2 loopback")});
  const auto devices = p.provider->devices(false);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0], (CameraDevice{"av:int-a", "int-a", "Integrated Camera", CameraDevice::Kind::builtIn}));
  EXPECT_EQ(devices[1], (CameraDevice{"av:usb-Logi_C920", "usb-Logi_C920", "C920", CameraDevice::Kind::external}));
  EXPECT_EQ(p.provider->devices(true).size(), 3u) << "the studio's own camera only when asked for";

  EXPECT_FALSE(p.provider->status("av:usb-Logi_C920").hasSource);
  // activate() takes the complete set: the built-in camera gets no source here, and the empty set
  // further down ends the running one.
  p.provider->activate({devices[1]});
  EXPECT_TRUE(p.provider->status("av:usb-Logi_C920").hasSource);
  EXPECT_FALSE(p.provider->status("av:int-a").hasSource);
  EXPECT_FALSE(p.provider->liveFormat("av:usb-Logi_C920")) << "no picture yet";

  // The device may not be open yet, so sending is repeated until send() reports success.
  ASSERT_TRUE(test::waitUntil([&] { return p.backend->send(solid(0xFF3366CCu)); }));
  ASSERT_TRUE(test::waitUntil([&] { return p.provider->status("av:usb-Logi_C920").fresh; }));
  const CameraSourceStatus status = p.provider->status("av:usb-Logi_C920");
  EXPECT_EQ(status.width, 64);
  EXPECT_EQ(status.height, 36);
  const auto stored = p.store.latest("av:usb-Logi_C920");
  ASSERT_TRUE(stored && stored->buffer);
  EXPECT_EQ(stored->buffer->width(), 64);
  const auto format = p.provider->liveFormat("av:usb-Logi_C920");
  ASSERT_TRUE(format);
  EXPECT_EQ(format->width, 64);
  EXPECT_EQ(format->options.size(), 2u) << "the device's formats, for the cameras page";

  p.provider->activate({});
  EXPECT_FALSE(p.provider->status("av:usb-Logi_C920").hasSource);
}

TEST(SystemCameraProvider, TellsOfCamerasComingAndGoing) {
  Provided p({fakeCamera("a", "A")});
  std::atomic<int> changes{0};
  p.provider->watch([&] { ++changes; });
  // Fills the cache first, so that the counts below prove it was emptied.
  ASSERT_EQ(p.provider->devices(false).size(), 1u);
  p.backend->plug(fakeCamera("b", "B"), true);
  // The notice must have come by the time plug() returns; there is no wait here.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.provider->devices(false).size(), 2u) << "a plug empties the five-second cache";
  p.backend->plug(fakeCamera("b", "B"), false);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(p.provider->devices(false).size(), 1u);
}

}  // namespace
