// Which cameras stream, read from the system camera sources under a real
// switcher: only those a picture somebody sees shows.

#include "sources/cameras/SystemCameraProvider.h"
#include "sources/cameras/testing/FakeCameraBackend.h"

#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::FakeCameraBackend;
using pellavo::testing::fakeCamera;

namespace {

// Puts the system camera provider, fed by a fake backend with one device, under the switcher of
// the base fixture. Tests change what is on show through the switcher and then ask streams()
// whether the camera followed.
class CameraDemandTest : public SwitcherTest {
 protected:
  CameraDemandTest() {
    auto fake = std::make_unique<FakeCameraBackend>();
    fake->devices = {fakeCamera("usb-a", "Alfa")};
    // The raw pointer is taken before ownership moves into the options, and is good only while the
    // provider lives.
    backend = fake.get();
    SystemCameraProvider::Options options;
    options.backend = std::move(fake);
    options.store = &frames;
    provider = std::make_unique<SystemCameraProvider>(notices, std::move(options));
    cameraProvider = provider.get();
  }
  ~CameraDemandTest() override {
    // The switcher belongs to the base class and would outlive this class's members, so it is torn
    // down first, while the provider it was given still exists.
    switcher.reset();
    provider.reset();
  }

  // The source exists and its device runs, or neither.
  ::testing::AssertionResult streams(bool wanted) {
    // The source's existence is checked at once, without waiting: the switcher has to have decided
    // by the time the step returns. Only the device's state is polled.
    const bool source = provider->status(kCamera).hasSource;
    if (source != wanted) return ::testing::AssertionFailure() << "source " << (source ? "open" : "closed");
    // The device opens on the source's own queue: the newest one opened is the one that counts.
    const bool settled = test::waitUntil([&] {
      const auto device = backend->last();
      // With no device opened yet there is nothing running, which settles the wait just when no
      // stream is wanted.
      if (!device) return !wanted;
      std::lock_guard guard(device->lock);
      return device->running == wanted;
    });
    if (!settled) return ::testing::AssertionFailure() << "device " << (wanted ? "not running" : "still running");
    return ::testing::AssertionSuccess();
  }

  // The provider's id for the fake device: "av:" in front of its uid, usb-a.
  static inline const QString kCamera = QStringLiteral("av:usb-a");
  CameraFormatNotices notices;
  FakeCameraBackend* backend = nullptr;
  std::unique_ptr<SystemCameraProvider> provider;
};

TEST_F(CameraDemandTest, ACameraStreamsOnlyWhileAPictureSomebodySeesShowsIt) {
  const StudioScene plain = makeScene("A"), other = makeScene("C");
  const StudioScene camera = makeScene("B", {sourceLayer(kCamera)});
  writeScenes({plain, camera, other});
  Switcher& s = start();
  struct Step {
    const char* what;
    std::function<void()> act;
    bool streams;
  };
  // The steps build on each other, so their order matters: "faded out" needs the fade begun one
  // step earlier, and the tile stays hidden from the second step to the last. During the fade the
  // outgoing scene is still in the picture, so its camera must go on running until the clock has
  // passed the fade's duration.
  const std::vector<Step> steps = {
      {"its scene's tile on the stage", [] {}, true},
      {"its tile hidden", [&] { s.setStageHidden(uuidText(camera.id), false); }, false},
      {"on the program, tile hidden", [&] { s.program().goToScene(camera.id); }, true},
      {"fading out", [&] { s.program().goToScene(plain.id); }, true},
      {"faded out", [&] { advance(s.program().duration() + 1); }, false},
      {"edited", [&] { s.setEditingSceneID(camera.id); }, true},
      {"edited no more", [&] { s.setEditingSceneID(plain.id); }, false},
      {"in the studio mode's preview", [&] {
         s.program().setStudioMode(true);
         s.program().setPreviewScene(camera.id);
       }, true},
      {"out of the preview", [&] { s.program().setPreviewScene(other.id); }, false},
      {"its tile shown again", [&] { s.setStageHidden(uuidText(camera.id), true); }, true},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_TRUE(streams(step.streams)) << step.what;
  }
  // A camera nobody sees keeps its card: it is still the scene's camera.
  s.setStageHidden(uuidText(camera.id), false);
  // The last step left the tile shown, so the stream has to end again before the card is looked
  // at.
  ASSERT_TRUE(streams(false));
  const auto& cards = s.cameraList().cameras();
  const auto card = std::find_if(cards.begin(), cards.end(), [](const CameraInfo& c) { return c.id == kCamera; });
  ASSERT_NE(card, cards.end());
  EXPECT_EQ(card->status, CameraInfo::Status::standby("Hazır"));
}

}  // namespace
