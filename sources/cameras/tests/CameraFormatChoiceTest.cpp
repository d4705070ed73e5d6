/*
 * Follows a user's choice of camera format from the settings to the opened device. The choice is
 * written to the defaults as text under the camera's id and announced through CameraFormatNotices.
 * A running source hears the announcement, reads the choice back through the function it was given
 * and reopens its device. The settings live in a temporary directory, so the runs leave no trace
 * in the user's own.
 */
#include "sources/cameras/CameraFormat.h"
#include "sources/cameras/USBCameraSource.h"
#include "sources/cameras/testing/FakeCameraBackend.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using CameraFormat::Option;
using CameraFormat::Stage;

TEST(CameraFormatChoice, StoredClearedLoggedAndAnnounced) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  CameraFormatNotices announced;
  QStringList notices;
  QObject::connect(&announced, &CameraFormatNotices::preferenceChanged, [&](const QString& id) { notices << id; });
  test::LogCapture log;

  EXPECT_EQ(CameraFormat::preference("av:cam", defaults), std::nullopt);
  CameraFormat::setPreference(Option{1920, 1080, 30}, "av:cam", defaults, announced);
  EXPECT_EQ(defaults.string("camera.format.av:cam"), "1920x1080@30");
  EXPECT_EQ(CameraFormat::preference("av:cam", defaults), (Option{1920, 1080, 30}));
  EXPECT_EQ(CameraFormat::preference("av:other", defaults), std::nullopt);

  // No option means automatic: the key is removed, not set to an empty value, yet the change is
  // announced and logged like any other.
  CameraFormat::setPreference(std::nullopt, "av:cam", defaults, announced);
  EXPECT_FALSE(defaults.contains("camera.format.av:cam"));
  EXPECT_EQ(CameraFormat::preference("av:cam", defaults), std::nullopt);
  EXPECT_EQ(notices, QStringList({"av:cam", "av:cam"}));
  EXPECT_TRUE(log.contains("[kamera biçimi] av:cam: kullanıcı seçti: 1080p30\n")) << log.text().toStdString();
  EXPECT_TRUE(log.contains("[kamera biçimi] av:cam: kullanıcı seçti: otomatik\n")) << log.text().toStdString();

  // A value that does not parse counts as no choice and stays until the user chooses again.
  ASSERT_TRUE(defaults.set("camera.format.av:cam", "1920X1080@30").ok());
  EXPECT_EQ(CameraFormat::preference("av:cam", defaults), std::nullopt);
  EXPECT_EQ(defaults.string("camera.format.av:cam"), "1920X1080@30");
  // A stored number, not text, is likewise read as no choice.
  ASSERT_TRUE(defaults.set("camera.format.av:cam", 1080).ok());
  EXPECT_EQ(CameraFormat::preference("av:cam", defaults), std::nullopt);
}

// The source reads the stored choice through what it is handed and reopens when it changes.
TEST(CameraFormatChoice, ASourceReopensAtThePreferredStageWhenItsOwnChoiceChanges) {
  FakeMediaClock clock;
  FrameStore store;
  CameraFormatNotices notices;
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  pellavo::testing::FakeCameraBackend backend;  // 1080p MJPEG and 720p YUYV, both 5…30
  backend.devices = {pellavo::testing::fakeCamera("a", "A")};
  // The last argument is how the source learns the stored choice; it is called with the camera's
  // id, so the source needs no knowledge of the defaults.
  auto source = USBCameraSource::create("av:a", backend, notices, [](const CaptureDeviceInfo&) { return true; }, store,
                                        {}, [&defaults](const QString& id) { return CameraFormat::preference(id, defaults); });
  source->start();
  auto s = source->snapshot();
  ASSERT_TRUE(s.open);
  EXPECT_EQ(s.format, 0);
  // The fake has sent no picture, so once the check time is past the source gives up the preferred
  // stage for the safe one. That gives the later steps a stage to return from.
  clock.advance(USBCameraSource::kNoFrameCheck + 0.01);
  ASSERT_EQ(source->snapshot().stage, Stage::safe);
  // Counts from here on are relative, so the test doesn't depend on how many opens it took to get
  // this far.
  const size_t opens = backend.opened.size();

  // The announcement reaches the source too, but carries another camera's id; it must neither
  // reopen the device nor leave the safe stage.
  CameraFormat::setPreference(Option{1280, 720, 30}, "av:b", defaults, notices);
  s = source->snapshot();
  EXPECT_EQ(s.stage, Stage::safe);
  EXPECT_EQ(backend.opened.size(), opens);

  CameraFormat::setPreference(Option{1280, 720, 30}, "av:a", defaults, notices);
  s = source->snapshot();
  // A new choice starts over at the preferred stage, even though the source had fallen back to the
  // safe one.
  EXPECT_EQ(s.stage, Stage::preferred);
  EXPECT_EQ(s.format, 1);
  EXPECT_TRUE(s.probing);  // not the safe format: watched for a frozen picture
  EXPECT_EQ(backend.opened.size(), opens + 1);
  {
    // The handle's fields are shared with the source's side, so its lock is held while the format
    // is read.
    std::lock_guard guard(backend.last()->lock);
    EXPECT_EQ(backend.last()->format, 1);
  }

  // "Otomatik" returns to the chooser's own pick.
  CameraFormat::setPreference(std::nullopt, "av:a", defaults, notices);
  s = source->snapshot();
  EXPECT_EQ(s.format, 0);
  EXPECT_EQ(backend.opened.size(), opens + 2);

  // A size the camera does not offer leaves the choice to the chooser.
  CameraFormat::setPreference(Option{640, 480, 30}, "av:a", defaults, notices);
  // Format 0 was already open, so this line can't show a reopen; the final count of three does,
  // one for each choice made for this camera while it ran.
  EXPECT_EQ(source->snapshot().format, 0);

  source->stop();
  // A stopped source must not be brought back by a change of choice.
  CameraFormat::setPreference(Option{1280, 720, 30}, "av:a", defaults, notices);
  EXPECT_FALSE(source->snapshot().open);
  EXPECT_EQ(backend.opened.size(), opens + 3);
}
