// The whole DJI road: the camera paired and handed the network over the fake
// Bluetooth stack, then the ffmpeg tool publishing, as the camera would, to
// the address it was given, into the studio's real ingest on loopback.

#include "app/actioncams/IngestLink.h"

#include "engine/frames/FrameStore.h"
#include "output/rtmp/testing/IngestServer.h"
#include "sources/actioncams/DJIDriver.h"
#include "sources/actioncams/testing/DJIPocketStandIn.h"
#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace pellavo {
namespace {

// Runs the full set-up: the pairing and hand-over go through the fake Bluetooth stack, the address
// the camera is told is captured, and ffmpeg then publishes to exactly that address. A wrong port,
// path or key would therefore show up as a stream that never goes live.
TEST(DJIRoad, HandedTheNetworkTheCameraPublishesAndGoesLive) {
  test::LogCapture log;
  auto server = testing::startIngestServer();
  ASSERT_TRUE(server);
  auto backend = std::make_unique<test::FakeBleBackend>();
  // The raw pointer is taken before ownership moves into the hub; it stays usable as long as the
  // hub keeps the backend.
  test::FakeBleBackend* fake = backend.get();
  BLEHub hub(std::move(backend));
  test::DJIPocketStandIn camera(*fake, hub);
  // One mutex guards both `pushAddress` and `reports`: callbacks write them while the test polls
  // them.
  std::mutex lock;
  QString pushAddress;
  camera.onPushStart = [&](const QString& address) {
    std::lock_guard guard(lock);
    pushAddress = address;
  };
  camera.advertise();

  FrameStore store;

  // The settings live in a temporary directory, so the run neither reads nor changes the user's
  // own.
  QTemporaryDir home;
  Defaults settings(home.filePath(QStringLiteral("defaults.json")), {});
  DJIDriver::Options options;
  options.settings = &settings;

  options.store = &store;
  // A fixed loopback address replaces the look-up of the machine's network address, which makes
  // the expected URL predictable and keeps the stream on this machine.
  options.ingest = ingestOf(*server, [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); });
  options.hub = &hub;
  options.credentials = [] { return std::optional<DJIDriver::Network>({QStringLiteral("Ev"), QStringLiteral("parola-1234")}); };
  options.quietStart = 0;
  DJIDriver driver(QStringLiteral("pocket"), options);
  std::vector<DriverReport> reports;
  driver.onReport = [&](const DriverReport& r) {
    std::lock_guard guard(lock);
    reports.push_back(r);
  };
  driver.start();

  // An assertion that ends the test, since without an address there is nothing for ffmpeg to
  // publish to.
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard guard(lock);
    return !pushAddress.isEmpty();
  }));
  const QString address = [&] {
    std::lock_guard guard(lock);
    return pushAddress;
  }();
  EXPECT_EQ(address, QStringLiteral("rtmp://127.0.0.1:") + QString::number(server->port()) + QStringLiteral("/live/") + driver.rtmpKey());

  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Runs in the child before ffmpeg starts: the kernel kills it if its parent dies, so an aborted
  // test leaves no publisher behind. The test source has no end of its own.
  ffmpeg.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // "-re" paces the source at its own 30 frames a second, as a camera would; without it ffmpeg
  // sends as fast as it can encode. "-g 30" puts a key frame in at least every second, so a
  // decoder that joins late soon has a place to start.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-c:v", "libx264",
                "-preset", "ultrafast", "-g", "30", "-f", "flv", address});
  ASSERT_TRUE(ffmpeg.waitForStarted(5000));

  // Gives a copy of the first live report, so the caller can examine it after the lock is
  // released.
  auto live = [&] {
    std::lock_guard guard(lock);
    for (const DriverReport& r : reports)
      if (r.status.isLive()) return std::optional<DriverReport>(r);
    return std::optional<DriverReport>();
  };
  EXPECT_TRUE(test::waitUntil([&] { return live().has_value(); }));
  if (auto r = live()) {
    // The detail carries the network's name from the credentials and the picture's height: "Ev"
    // and 360 for the 640x360 source.
    EXPECT_EQ(r->link, CameraInfo::Link::wifi);
    EXPECT_EQ(r->detail, localized("Ev ağı · %lldp", 360));
  }
  EXPECT_TRUE(log.waitFor(QStringLiteral("[dji] yayında"), 10));
  // Checked without waiting, so it relies on the first frame being logged before the live line
  // awaited above.
  EXPECT_TRUE(log.contains(QStringLiteral("[dji] ilk kare: 640×360 h264")));
  // While pictures arrive the link is kept only for the camera's information.
  EXPECT_TRUE(log.waitFor(QStringLiteral("[dji] izleme bağlantısı: açık"), 15));
  // Exactly one such request: neither going live nor opening the monitoring link may repeat this
  // step of the set-up.
  EXPECT_EQ(camera.requests().count(QStringLiteral("07/47")), 1);

  // The driver stops before its stream is cut, so the loss of pictures doesn't reach a running
  // driver. Waiting for ffmpeg keeps the QProcess from being destroyed while its program still
  // runs.
  driver.stop();
  ffmpeg.kill();
  ffmpeg.waitForFinished(3000);
}

// A camera that already publishes when the pairing completes is left as it is.
TEST(DJIRoad, PicturesAlreadyArrivingSkipTheSetUp) {
  // The order is forced from both sides: ffmpeg starts only once pairing has begun, and the
  // pairing reply is held back until frames arrive. The driver thus finds pictures already there
  // when pairing completes.
  test::LogCapture log;
  auto server = testing::startIngestServer();
  ASSERT_TRUE(server);
  auto backend = std::make_unique<test::FakeBleBackend>();
  test::FakeBleBackend* fake = backend.get();
  BLEHub hub(std::move(backend));
  test::DJIPocketStandIn camera(*fake, hub);
  std::atomic<bool> pairing{false};
  // The camera's callback needs the driver, which is constructed later; the pointer is filled in
  // before start(), ahead of any pairing.
  DJIDriver* running = nullptr;
  // The reply waits until the camera's pictures reach the driver.
  camera.onPairing = [&] {
    // Raised before the wait, because the test starts ffmpeg only on seeing it and the wait ends
    // only with ffmpeg's pictures. Swapped, each side would wait for the other until time ran out.
    pairing = true;
    test::waitUntil([&] { return running->lastFrame() > 0; }, 30);
  };
  camera.advertise();
  FrameStore store;
  QTemporaryDir home;
  Defaults settings(home.filePath(QStringLiteral("defaults.json")), {});
  DJIDriver::Options options;
  options.settings = &settings;
  options.store = &store;
  options.ingest = ingestOf(*server, [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); });
  options.hub = &hub;
  options.credentials = [] { return std::optional<DJIDriver::Network>({QStringLiteral("Ev"), QStringLiteral("parola-1234")}); };
  options.quietStart = 0;
  DJIDriver driver(QStringLiteral("pocket"), options);
  running = &driver;
  driver.start();
  ASSERT_TRUE(test::waitUntil([&] { return pairing.load(); }));

  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ffmpeg.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-c:v", "libx264",
                "-preset", "ultrafast", "-g", "30", "-f", "flv",
                QStringLiteral("rtmp://127.0.0.1:") + QString::number(server->port()) + QStringLiteral("/live/") + driver.rtmpKey()});
  ASSERT_TRUE(ffmpeg.waitForStarted(5000));
  EXPECT_TRUE(log.waitFor(QStringLiteral("[dji] yayın zaten geliyor, kurulum atlandı"), 30));
  EXPECT_TRUE(log.waitFor(QStringLiteral("[dji] yayında"), 10));
  // Neither the Wi-Fi nor the push start was touched.
  EXPECT_TRUE(camera.requests().contains(QStringLiteral("07/45")));
  // The 07/45 check above shows that requests were being recorded, which gives these two absences
  // their meaning.
  EXPECT_FALSE(camera.requests().contains(QStringLiteral("07/47")));
  EXPECT_FALSE(camera.requests().contains(QStringLiteral("08/78")));

  driver.stop();
  ffmpeg.kill();
  ffmpeg.waitForFinished(3000);
}

}  // namespace
}  // namespace pellavo
