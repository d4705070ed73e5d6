/*
 * Tests the camera list and the life of a camera source against a fake backend and a clock moved
 * by hand. A source opens its device with the preferred format and falls back a stage when no
 * picture comes, an error is reported or the picture stays frozen. Its pictures go to the
 * FrameStore, and its live format is found by id through the shared CameraFormatNotices. Sources
 * work on their own queues, so the tests call snapshot() after a step and rely on that step's work
 * being done when it returns.
 */
#include "sources/cameras/SystemCameras.h"
#include "sources/cameras/USBCameraSource.h"
#include "sources/cameras/testing/FakeCameraBackend.h"

#include "audio/devices/AudioInput.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace pellavo;
using CameraFormat::Stage;
using CameraFormat::fourcc;

namespace {

using FakeBackend = pellavo::testing::FakeCameraBackend;

CaptureDeviceInfo camera(const QString& uid, const QString& name, bool builtIn = false, const QString& maker = "uvcvideo") {
  return pellavo::testing::fakeCamera(uid, name, builtIn, maker);
}

// One value fills all pixels, so two pictures made from the same value are identical to the
// frozen-picture check.
PixelBufferRef picture(uint32_t value) {
  auto p = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) std::memcpy(p->row(y) + x * 4, &value, 4);
  return p;
}

// Sends the open device's pictures at 30 a second while the fake clock moves.
void deliver(FakeMediaClock& clock, USBCameraSource& source, FakeBackend& backend, double seconds, bool changing) {
  for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
    // The device is looked up anew for each picture, since a fallback opens another one halfway;
    // before the first open there is none.
    if (auto h = backend.last()) {
      CaptureDevice::Frame f;
      {
        // The callback is copied under the lock and called after its release, so it does not run
        // while this loop holds the handle's lock.
        std::lock_guard g(h->lock);
        if (h->running) f = h->onFrame;
      }
      if (f) f(picture(changing ? 0xFF000000u + i : 0xFF202020u));
    }
    clock.advance(1.0 / 30);
    (void)source.snapshot();
  }
}

}  // namespace

// Built-in cameras come first, and each group is sorted by name, not in the backend's order. Three
// external cameras are left out although the backend reports them, and so is the loopback device
// unless devices(true) asks for it.
TEST(SystemCameras, ListsBuiltInFirstByNameWithoutActionCamerasOrOurOwn) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FakeBackend backend;
  backend.devices = {camera("usb-Logi_C920", "C920"),      camera("usb-Osmo", "OsmoPocket3"),
                     camera("int-b", "Integrated B", true), camera("usb-Avermedia", "Avermedia Live"),
                     camera("pellavo", "Pellavo Camera", false, "v4l2 loopback"), camera("int-a", "Integrated A", true),
                     camera("usb-Insta", "Insta360 GO Ultra"), camera("usb-Ilce", "ILCE-7M4")};
  FrameStore store;
  SystemCameras cameras(backend, notices, store);
  QStringList ids;
  for (const auto& d : cameras.devices()) ids << d.id;
  EXPECT_EQ(ids, QStringList({"av:int-a", "av:int-b", "av:usb-Avermedia", "av:usb-Logi_C920"}));
  EXPECT_EQ(cameras.devices().front().kind, SystemCameras::Device::Kind::builtIn);

  ids.clear();
  for (const auto& d : cameras.devices(true)) ids << d.id;
  EXPECT_TRUE(ids.contains("av:pellavo"));
}

TEST(SystemCameras, CachesTheListFiveSecondsUnlessACameraIsPlugged) {
  CameraFormatNotices notices;
  // The clock is handed to nothing, yet moving it ages the cached list: it takes the place of the
  // media clock the cameras read.
  FakeMediaClock clock;
  FakeBackend backend;
  backend.devices = {camera("a", "A")};
  FrameStore store;
  SystemCameras cameras(backend, notices, store);
  int changes = 0;
  cameras.onChange = [&] { ++changes; };
  cameras.startWatching();
  cameras.devices();
  clock.advance(4.9);
  EXPECT_EQ(cameras.devices().size(), 1u);
  EXPECT_EQ(cameras.scans(), 1);
  backend.plug(camera("b", "B"), true);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cameras.devices().size(), 2u);
  EXPECT_EQ(cameras.scans(), 2);
  // The second scan was made at 4.9 seconds, after the plug; five seconds on, at 9.9, that list
  // has expired and the devices are scanned again.
  clock.advance(5.0);
  cameras.devices();
  EXPECT_EQ(cameras.scans(), 3);
  cameras.devices(true);  // another flag is another list
  EXPECT_EQ(cameras.scans(), 4);
}

TEST(SystemCameras, SyncRunsExactlyTheWantedCamerasAndReportsTheirStatus) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  backend.devices = {camera("a", "A"), camera("b", "B")};
  SystemCameras cameras(backend, notices, store);
  // sync() takes the whole set of wanted cameras: those missing from it lose their source, so the
  // empty list below stops both. A camera is known at once, but to be fresh it needs a picture.
  cameras.sync(cameras.devices());
  EXPECT_TRUE(cameras.status("av:a").known);
  EXPECT_FALSE(cameras.status("av:a").fresh);
  EXPECT_FALSE(cameras.status("av:c").known);
  // The sources open on their queues; wait for the two devices through the status.
  auto source = USBCameraSource::liveFormat(notices, "av:a");
  EXPECT_FALSE(source);  // no picture yet

  cameras.sync({});
  EXPECT_FALSE(cameras.status("av:a").known);
  EXPECT_FALSE(cameras.status("av:b").known);
}

TEST(USBCameraSource, FallsBackAStageWhenNoPictureComes) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  backend.specs = {{3840, 2160, fourcc('M', 'J', 'P', 'G'), {{5, 30}}}, {1920, 1080, fourcc('Y', 'U', 'Y', 'V'), {{5, 30}}}};
  backend.devices = {camera("a", "A")};
  auto source = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store);
  source->start();
  auto s = source->snapshot();
  ASSERT_TRUE(s.open);
  EXPECT_EQ(s.stage, Stage::preferred);
  EXPECT_EQ(s.format, 0);  // 4K MJPEG; the safe one is 1080p
  EXPECT_TRUE(s.pickedAboveSafe);
  EXPECT_TRUE(s.probing);

  // Each time limit that passes without a picture moves one stage on. The system stage is the
  // last, so the third limit leaves the stage as it is.
  const Stage expected[] = {Stage::safe, Stage::system, Stage::system};
  for (Stage stage : expected) {
    clock.advance(USBCameraSource::kNoFrameCheck + 0.01);
    s = source->snapshot();
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.stage, stage);
  }
  EXPECT_EQ(s.format, std::nullopt);  // the system stage leaves the device its own format
  // One open for the start and one each for the safe and the system stage.
  EXPECT_EQ(backend.opened.size(), 3u);  // the last stage only logs
  source->stop();
}

TEST(USBCameraSource, AFrozenPictureFallsBackOnlyWhenThePreferredFormatDiffersFromTheSafeOne) {
  CameraFormatNotices notices;
  // With two formats, the rate of 60 makes the MJPEG one preferred and the YUYV one safe. With the
  // single 720p format both stages would choose the same, so reopening could bring no other
  // picture and the stage stays.
  for (bool differ : {true, false}) {
    FakeMediaClock clock;
    FrameStore store;
    FakeBackend backend;
    backend.specs = {{1280, 720, fourcc('Y', 'U', 'Y', 'V'), {{5, 30}}}};
    // At 60 the card asks for 1080p60; the safe format is 1080p at 30.
    if (differ)
      backend.specs = {{1920, 1080, fourcc('Y', 'U', 'Y', 'V'), {{5, 30}}}, {1920, 1080, fourcc('M', 'J', 'P', 'G'), {{60, 60}}}};
    backend.devices = {camera("card", "Capture")};
    auto source = USBCameraSource::create("av:card", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store,
                                          [] { return 60; });
    source->start();
    // The verdict on a still picture comes just after three seconds, as the StillFrameProbe tests
    // show, so 3.5 seconds (105 pictures) cover it.
    deliver(clock, *source, backend, 3.5, false);
    const auto s = source->snapshot();
    EXPECT_EQ(s.stage, differ ? Stage::safe : Stage::preferred) << differ;
    EXPECT_TRUE(store.latest("av:card"));
    source->stop();
  }
  // Live video does not fall back.
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  backend.devices = {camera("cam", "Cam")};
  auto source = USBCameraSource::create("av:cam", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store);
  source->start();
  deliver(clock, *source, backend, 7, true);
  EXPECT_EQ(source->snapshot().stage, Stage::preferred);
  const auto live = USBCameraSource::liveFormat(notices, "av:cam");
  ASSERT_TRUE(live);
  // The width is that of the pictures received, not of the format chosen.
  EXPECT_EQ(live->width, 64);
  EXPECT_NEAR(live->fps, 30, 1);
  clock.advance(1.0);
  EXPECT_FALSE(USBCameraSource::liveFormat(notices, "av:cam"));  // a second old is not live
  source->stop();
}

TEST(USBCameraSource, ErrorsOfAnEarlierOpenAreIgnored) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  backend.devices = {camera("a", "A")};
  auto source = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store);
  source->start();
  (void)source->snapshot();
  // Kept so that its callbacks can be called after the fallback has opened another device;
  // backend.last() would then return the newer one.
  const auto first = backend.last();
  first->onError("EIO");
  auto s = source->snapshot();
  EXPECT_EQ(s.stage, Stage::safe);
  // The first open's callbacks still exist; what they report is stale now.
  first->onError("EIO");
  first->onFrame(picture(1));
  s = source->snapshot();
  // A stale error must not push the stage on to system, and a stale picture must not reach the
  // store.
  EXPECT_EQ(s.stage, Stage::safe);
  EXPECT_FALSE(store.latest("av:a"));
  source->stop();
}

TEST(USBCameraSource, ReopensFromThePreferredStageOnARateChangeAndAfterReplugging) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  const auto cam = camera("a", "A");
  backend.devices = {cam};
  // The source's rate function captures this by reference, so the 60 set below is what it reads
  // when reopen() chooses a format.
  int fps = 30;
  auto source = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo& d) { return d.uid == "a"; },
                                        store, [&] { return fps; });
  source->start();
  (void)source->snapshot();
  // Falls back first: only then does the preferred stage after reopen() show that the choice
  // starts over.
  clock.advance(USBCameraSource::kNoFrameCheck + 0.01);
  ASSERT_EQ(source->snapshot().stage, Stage::safe);
  fps = 60;
  source->reopen();
  auto s = source->snapshot();
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.stage, Stage::preferred);

  // The device leaves the backend before the source is told, and is back in it before
  // deviceAdded(), so the source finds the list as it is after each change.
  backend.plug(cam, false);
  source->deviceRemoved("a", true);
  EXPECT_FALSE(source->snapshot().open);
  source->reopen();  // a closed source stays closed
  EXPECT_FALSE(source->snapshot().open);
  backend.plug(cam, true);
  source->deviceAdded();
  s = source->snapshot();
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.stage, Stage::preferred);
  source->stop();
  EXPECT_FALSE(source->snapshot().open);
}

TEST(USBCameraSource, StoppingAnOlderSourceKeepsTheNewerRegistration) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  backend.devices = {camera("a", "A")};
  // Both sources use the id av:a and the same notices, so they compete for one registration. The
  // one made by the newer source must survive the older one's stop().
  auto older = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store);
  auto newer = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store);
  older->start();
  (void)older->snapshot();
  newer->start();
  (void)newer->snapshot();
  older->stop();
  (void)newer->snapshot();
  // The newer source opened last, so last() is its device.
  backend.last()->onFrame(picture(7));
  (void)newer->snapshot();
  EXPECT_TRUE(USBCameraSource::liveFormat(notices, "av:a"));
  newer->stop();
}

TEST(USBCameraSource, CapturesThePairedMicrophoneAsAMixerChannelWhileOpen) {
  CameraFormatNotices notices;
  FakeMediaClock clock;
  FrameStore store;
  FakeBackend backend;
  auto cam = camera("a", "A");
  // The microphone's sysfs path lies below port 1-2, so it pairs with camera A and not with B on
  // port 1-3.
  cam.usbPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
  auto other = camera("b", "B");
  other.usbPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-3";
  backend.devices = {cam, other};

  AudioDevice mic;
  mic.uid = "alsa_input.usb-A.mono";
  mic.name = "A Mono";
  mic.inputs = 1;
  mic.sysfsPath = cam.usbPath + "/1-2:1.3/sound/card2";
  std::mutex lock;  // the hooks run on the sources' queues
  // The capture hook sees this by reference: setting it to false later makes capture fail for the
  // next source.
  bool captures = true;
  QStringList calls;
  USBCameraSource::Sound sound;
  sound.devices = [&] { return std::vector<AudioDevice>{mic}; };
  sound.capture = [&](AudioInput&, const AudioDevice& d) {
    std::lock_guard g(lock);
    calls << "capture " + d.uid;
    return captures;
  };
  sound.add = [&](const QString& id, const QString& name, std::shared_ptr<AudioInput> input) {
    std::lock_guard g(lock);
    calls << "add " + id + " " + name + (input ? "" : " without input");
  };
  sound.remove = [&](const QString& id) {
    std::lock_guard g(lock);
    calls << "remove " + id;
  };
  // Hands over the calls recorded since the last time and empties the list, so each check covers
  // one step.
  auto called = [&] {
    std::lock_guard g(lock);
    return std::exchange(calls, {});
  };

  auto source = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo& d) { return d.uid == "a"; }, store);
  source->setSound(sound);
  source->start();
  EXPECT_EQ(source->snapshot().microphone, mic.uid);
  EXPECT_EQ(called(), QStringList({"capture " + mic.uid, "add av:a " + localized("%1 sesi").arg("A")}));
  // A fallback reopens the camera and its sound with it.
  clock.advance(USBCameraSource::kNoFrameCheck + 0.01);
  EXPECT_EQ(source->snapshot().microphone, mic.uid);
  // The old channel goes before the new one comes, as both use the id av:a.
  EXPECT_EQ(called(), QStringList({"remove av:a", "capture " + mic.uid, "add av:a " + localized("%1 sesi").arg("A")}));
  source->deviceRemoved("a", true);
  EXPECT_EQ(source->snapshot().microphone, std::nullopt);
  EXPECT_EQ(called(), QStringList({"remove av:a"}));
  source->stop();
  EXPECT_TRUE(called().isEmpty());  // removed once only

  // A camera without a microphone of its own, and one whose sound cannot be opened, have no channel.
  auto silent = USBCameraSource::create("av:b", backend, notices, [](const CaptureDeviceInfo& d) { return d.uid == "b"; }, store);
  silent->setSound(sound);
  silent->start();
  EXPECT_TRUE(silent->snapshot().open);
  EXPECT_EQ(silent->snapshot().microphone, std::nullopt);
  // B has no sound device below its USB path, so capture is not even tried.
  EXPECT_TRUE(called().isEmpty());
  silent->stop();
  captures = false;
  source = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo& d) { return d.uid == "a"; }, store);
  source->setSound(sound);
  source->start();
  EXPECT_TRUE(source->snapshot().open);
  EXPECT_EQ(source->snapshot().microphone, std::nullopt);
  // Capture failed, so no channel was added and stop() has none to remove.
  EXPECT_EQ(called(), QStringList({"capture " + mic.uid}));
  source->stop();
  EXPECT_TRUE(called().isEmpty());
}
