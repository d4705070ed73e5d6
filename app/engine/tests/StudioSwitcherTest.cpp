// The studio's switcher made the way the application makes it, on a camera
// backend of the test's own in place of V4L2.

#include "app/engine/StudioEngine.h"

#include "sources/cameras/testing/FakeCameraBackend.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace pellavo {
namespace {

using testing::FakeCameraBackend;
using testing::fakeCamera;

constexpr uint32_t kCameraColour = 0xFF3366CCu;  // B 0xCC, G 0x66, R 0x33

PixelBufferRef cameraPicture() {
  auto p = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) std::memcpy(p->row(y) + x * 4, &kCameraColour, 4);
  return p;
}

const CameraInfo* card(const Switcher& sw, const QString& id) {
  for (const CameraInfo& c : sw.cameraList().cameras())
    if (c.id == id) return &c;
  return nullptr;
}

// A first start with a webcam plugged in: the camera is listed as a V4L2
// (USB) camera, the ready-made scenes are bound to it, it is opened because
// the program uses it, and its picture is what the running engine draws.
TEST(StudioSwitcher, AWebcamIsListedOpenedAndShownOnProgram) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
  const QString uid = QStringLiteral("usb-046d_HD_Pro_Webcam_C920_1234-video-index0");
  const QString id = QStringLiteral("av:") + uid;
  auto backend = std::make_unique<FakeCameraBackend>();
  backend->devices = {fakeCamera(uid, QStringLiteral("HD Pro Webcam C920"))};
  FakeCameraBackend& camera = *backend;
  auto opens = [&] {
    std::lock_guard g(camera.lock);
    return camera.opened.size();
  };

  FrameStore store;
  StudioSwitcherSetup setup;
  setup.switcher.frames = &store;
  setup.switcher.scenesPath = dir.filePath(QStringLiteral("scenes.json"));
  setup.switcher.watchWindows = false;
  setup.switcher.flushOnQuit = false;
  setup.cameraBackend = std::move(backend);
  setup.cameraSound = nullptr;
  CameraFormatNotices notices;
  std::unique_ptr<Switcher> sw = makeStudioSwitcher(defaults, notices, std::move(setup));
  ASSERT_NE(sw->engine(), nullptr) << "the product's frame engine, not a stand-in";

  const CameraInfo* listed = card(*sw, id);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->name, QStringLiteral("HD Pro Webcam C920"));
  EXPECT_EQ(listed->model, QStringLiteral("Web kamerası"));
  EXPECT_EQ(listed->link, CameraInfo::Link::usb);
  EXPECT_EQ(listed->status, CameraInfo::Status::standby(QStringLiteral("Hazır"))) << "not used yet: not opened";
  EXPECT_EQ(opens(), 0u);

  // The first refresh after three seconds binds the ready-made scenes to the camera.
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto program = sw->sceneList().sceneWithID(sw->program().programSceneID());
        return program && !program->layers.empty() && program->layers.front().sourceID() == id;
      }));
  ASSERT_TRUE(test::waitUntil([&] { return opens() > 0; })) << "the program's camera is opened";

  // Pictures arrive: the card goes live and the program shows the camera.
  auto programColour = [&store] {
    const auto frame = store.latest(sourceid::program);
    if (!frame || !frame->buffer || frame->buffer->width() < 100) return std::array<int, 3>{-1, -1, -1};
    const PixelBuffer& b = *frame->buffer;
    const uint8_t* p = b.row(b.height() / 2) + 4 * (b.width() / 2);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto near = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 4) return false;
    return true;
  };
  ASSERT_TRUE(test::waitUntil(
      [&] {
        camera.send(cameraPicture());
        const CameraInfo* c = card(*sw, id);
        return c && c->status.isLive() && near(programColour(), {0xCC, 0x66, 0x33});
      }))
      << "program pixel " << programColour()[0] << "," << programColour()[1] << "," << programColour()[2];

  // Switching all cameras off stops the camera and withholds its picture.
  const size_t opened = opens();
  sw->cameraList().setCamerasOff(true);
  ASSERT_TRUE(test::waitUntil([&] {
    const auto h = camera.last();
    std::lock_guard g(h->lock);
    return !h->running;
  }));
  EXPECT_EQ(card(*sw, id)->status, CameraInfo::Status::standby(QStringLiteral("Kapalı")));
  sw->cameraList().setCamerasOff(false);
  ASSERT_TRUE(test::waitUntil([&] { return opens() > opened; })) << "switched on, it opens again";
  sw.reset();
}

}  // namespace
}  // namespace pellavo
