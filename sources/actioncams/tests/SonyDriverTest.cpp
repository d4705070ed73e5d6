#include "sources/actioncams/SonyDriver.h"
#include "engine/frames/FrameStore.h"
#include "sources/cameras/CameraFormat.h"
#include "sources/actioncams/testing/SonyAlphaStandIn.h"

#include "platform/MediaClock.h"
#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"
#include "sources/cameras/testing/FakeCameraBackend.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>
#include <mutex>

namespace pellavo {
namespace {

using test::SonyAlphaStandIn;

// A Sony driver over the fake Bluetooth stack and, when asked, a fake USB
// camera; its SRT listener on a free port of this machine.
struct SonyRun {
  // Everything the options point to must exist before the driver is made and outlive it. The
  // member order below sees to the second part, since members are destroyed in reverse.
  explicit SonyRun(bool withUsb = false) {
    auto backend = std::make_unique<test::FakeBleBackend>();
    // The hub takes ownership of the backend, so the plain pointer is taken before the move and is
    // valid only as long as the hub.
    fake = backend.get();
    hub = std::make_unique<BLEHub>(std::move(backend));
    camera = std::make_unique<SonyAlphaStandIn>(*fake, *hub);
    SonyDriver::Options options;
    options.store = &store;
    options.hub = hub.get();
    // Port 0 lets the system pick a free one; publish() asks the driver which it became.
    options.srtPort = 0;
    if (withUsb) {
      usb.devices = {testing::fakeCamera(QStringLiteral("sony-usb"), QStringLiteral("ILCE-7M4"))};
      options.usbBackend = &usb;
      options.usbNotices = &notices;
    }
    driver = std::make_unique<SonyDriver>(QStringLiteral("sony.test"), options);
    // Reports can arrive while the test thread reads them, hence the lock here and in last() and
    // count().
    driver->onReport = [this](const DriverReport& r) {
      std::lock_guard guard(lock);
      reports.push_back(r);
    };
  }
  ~SonyRun() {
    // The driver is stopped while lock and reports still exist. Both are declared after it and so
    // are destroyed before it, yet onReport uses them.
    driver->stop();
    if (ffmpeg.state() != QProcess::NotRunning) {
      ffmpeg.kill();
      ffmpeg.waitForFinished(3000);
    }
  }
  // Gives a default report before the first one has come, so polling may begin at once.
  DriverReport last() {
    std::lock_guard guard(lock);
    return reports.empty() ? DriverReport{} : reports.back();
  }
  size_t count() {
    std::lock_guard guard(lock);
    return reports.size();
  }
  void publish() {
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child before ffmpeg starts: the kernel kills it if the test dies without
    // reaching the destructor.
    ffmpeg.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The driver listens and ffmpeg calls. -re sends at real speed, and -g 30 at 30 frames a
    // second gives a key frame each second, so a receiver that joins late can soon decode. ffmpeg
    // takes the latency in microseconds, here 200 ms.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30",
                                            "-c:v", "libx264", "-g", "30", "-f", "mpegts",
                                            QStringLiteral("srt://127.0.0.1:%1?mode=caller&latency=200000").arg(driver->srtPort())});
  }

  CameraFormatNotices notices;
  testing::FakeCameraBackend usb;
  test::FakeBleBackend* fake = nullptr;
  std::unique_ptr<BLEHub> hub;
  std::unique_ptr<SonyAlphaStandIn> camera;
  FrameStore store;  // where the driver's pictures go, ended after it
  std::unique_ptr<SonyDriver> driver;
  std::mutex lock;
  std::vector<DriverReport> reports;
  QProcess ffmpeg;
};

// Five more calls after the first would give six reports if nothing were filtered; the repeated
// one is dropped and each change of link or standby text adds one.
TEST(SonyDriver, ReportsOnlyWhatChangedAndLogsOnlyANewDetail) {
  test::LogCapture log;
  SonyRun run;
  SonyDriver& d = *run.driver;
  const QString off = localized("Kamera kapalı");
  d.report(CameraInfo::Status::offline(), off, CameraInfo::Link::none);
  EXPECT_EQ(run.count(), 1u);
  d.report(CameraInfo::Status::offline(), off, CameraInfo::Link::none);
  EXPECT_EQ(run.count(), 1u);
  d.report(CameraInfo::Status::offline(), off, CameraInfo::Link::usb);  // the link alone: a report, no line
  EXPECT_EQ(run.count(), 2u);
  EXPECT_EQ(log.count(QStringLiteral("[sony] offline · ") + off), 1);
  d.report(CameraInfo::Status::standby("a"), off, CameraInfo::Link::usb);  // another standby text is another status
  d.report(CameraInfo::Status::standby("b"), off, CameraInfo::Link::usb);
  EXPECT_EQ(run.count(), 4u);
}

TEST(SonyDriver, BatteryAndCardValuesFollowTheCamerasLayout) {
  SonyRun run;
  SonyDriver& d = *run.driver;
  struct Battery {
    const char* what;
    QByteArray value;
    std::optional<int> battery;
    bool charging;
  };
  // A value is at least 18 bytes with 0x02 in byte 3. Byte 5 set to 1 marks the second field as
  // present, and its level is big-endian, so 55 goes in byte 17.
  QByteArray second(18, '\0');  // only the second field: level 14-17, status 9
  second[3] = 0x02;
  second[5] = 0x01;
  second[9] = 7;
  second[17] = 55;
  QByteArray neither = second;
  neither[5] = 0;
  neither[9] = 2;
  QByteArray unmarked = SonyAlphaStandIn::batteryValue(10, 7);
  unmarked[3] = 0x01;
  // The rows share one driver and depend on their order: a level that is refused must leave the
  // one before it. So 101 still shows 43, and the ignored values of 10 still show 55. With 19
  // bytes, status 1 is the same in both rows and byte 18 decides about charging.
  const Battery batteries[] = {
      {"18 bytes, status 5", SonyAlphaStandIn::batteryValue(40, 5), 40, false},
      {"18 bytes, status 6", SonyAlphaStandIn::batteryValue(41, 6), 41, true},
      {"19 bytes, byte 18 = 2", SonyAlphaStandIn::batteryValue(42, 1, 2), 42, true},
      {"19 bytes, byte 18 = 0", SonyAlphaStandIn::batteryValue(43, 1, 0), 43, false},
      {"level 101 keeps the last", SonyAlphaStandIn::batteryValue(101, 1), 43, false},
      {"second field", second, 55, true},
      {"no field: status from byte 9", neither, 55, false},
      {"17 bytes ignored", SonyAlphaStandIn::batteryValue(10, 7).left(17), 55, false},
      {"no marker ignored", unmarked, 55, false},
  };
  for (const Battery& b : batteries) {
    SCOPED_TRACE(b.what);
    d.parseBattery(b.value);
    EXPECT_EQ(d.currentReport().battery, b.battery);
    EXPECT_EQ(d.currentReport().charging, b.charging);
  }
  struct Card {
    const char* what;
    QByteArray value;
    std::optional<int> minutes;
    std::optional<QString> note;
  };
  // These rows build on each other too. Minutes are rounded down, so 3599 s gives 59, and an
  // invalid time clears the minutes instead of keeping the old ones.
  const Card cards[] = {
      {"3599 s left", SonyAlphaStandIn::cardValue(1, 3599), 59, std::nullopt},
      {"full", SonyAlphaStandIn::cardValue(1, 0), 0, localized("SD dolu")},
      {"time not valid", SonyAlphaStandIn::cardValue(1, 600, false), std::nullopt, std::nullopt},
      {"no card", SonyAlphaStandIn::cardValue(2, 600), std::nullopt, localized("SD yok")},
      {"card error", SonyAlphaStandIn::cardValue(3, 600), std::nullopt, localized("SD hatası")},
      {"state 5 changes nothing", SonyAlphaStandIn::cardValue(5, 900), std::nullopt, localized("SD hatası")},
      {"23 bytes ignored", SonyAlphaStandIn::cardValue(1, 900).left(23), std::nullopt, localized("SD hatası")},
  };
  for (const Card& c : cards) {
    SCOPED_TRACE(c.what);
    const size_t before = run.count();
    d.parseStorage(c.value);
    EXPECT_EQ(d.currentReport().recordMinutes, c.minutes);
    EXPECT_EQ(d.currentReport().storageNote, c.note);
    // A value of 24 bytes or more gives one report, even for state 5, which leaves both fields as
    // they were. A shorter one gives none.
    EXPECT_EQ(run.count(), before + (c.value.size() >= 24 ? 1 : 0));
  }
}

TEST(SonyDriver, OnlyAFreshSonyAdvertisementWithILCEInItsNameIsTheCamera) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The age is taken off a fixed now that is also passed to findCamera(), so no row depends on the
  // time the test takes.
  auto seen = [&](QString id, QString name, int rssi, QByteArray manufacturer, int age) {
    return BleSeen{id, name, rssi, {}, manufacturer, now.addSecs(-age)};
  };
  // The company id comes first, low byte first: 2D 01 is 0x012D. A single 2D is too short to hold
  // one.
  const QByteArray sony = QByteArray::fromHex("2D0103");
  struct Case {
    const char* what;
    std::vector<BleSeen> seen;
    std::optional<QString> found;
  };
  // In the last row signal strength beats freshness: -50 wins over -70 although it was seen two
  // seconds earlier.
  const Case cases[] = {
      {"fresh", {seen("a", "ILCE-7M4", -60, sony, 0)}, QStringLiteral("a")},
      {"15 s old", {seen("a", "ILCE-7M4", -60, sony, 15)}, std::nullopt},
      {"short manufacturer data", {seen("a", "ILCE-7M4", -60, QByteArray::fromHex("2D"), 0)}, std::nullopt},
      {"another company", {seen("a", "ILCE-7M4", -60, QByteArray::fromHex("4C0003"), 0)}, std::nullopt},
      {"lower case name", {seen("a", "ilce-7m4", -60, sony, 0)}, std::nullopt},
      {"strongest of two", {seen("a", "ILCE-7M4", -70, sony, 0), seen("b", "ILCE-1", -50, sony, 2)}, QStringLiteral("b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QHash<QString, BleSeen> table;
    for (const BleSeen& s : c.seen) table.insert(s.id, s);
    EXPECT_EQ(SonyDriver::findCamera(table, now), c.found);
  }
}

TEST(SonyDriver, TheBluetoothLinkReadsTheCameraAndSurvivesAForeignDisconnect) {
  test::LogCapture log;
  SonyRun run;
  run.camera->battery = SonyAlphaStandIn::batteryValue(77, 6);
  run.camera->advertise();
  run.driver->start();
  ASSERT_TRUE(test::waitUntil([&] { return run.driver->bleConnected(); }));
  EXPECT_TRUE(log.waitFor(QStringLiteral("[sony] bilgi: pil %77 şarj true · 60 dk")));
  EXPECT_TRUE(test::waitUntil([&] { return run.camera->commands() >= 1; }));
  const QString standby = localized("C3 ile yayını başlat");
  EXPECT_TRUE(test::waitUntil([&] { return run.last().status == CameraInfo::Status::standby(standby); }));
  EXPECT_EQ(run.last().link, CameraInfo::Link::bluetooth);

  // The next line checks without waiting, so it relies on the value having been handled when
  // notify() returns.
  run.camera->notify(SonyDriver::kBattery, SonyAlphaStandIn::batteryValue(76, 1));
  EXPECT_EQ(run.driver->currentReport().battery, 76);

  // The hub tells its disconnect handlers about every peripheral, so the driver has to compare the
  // identifier with its own camera's. Raising the event through sync() puts it on the hub's queue
  // and ensures it is over before the check.
  run.hub->sync([&] { run.fake->events->disconnected(QStringLiteral("AA:BB:CC:DD:EE:FF")); });
  EXPECT_TRUE(run.driver->bleConnected());
  run.camera->disconnect();
  EXPECT_FALSE(run.driver->bleConnected());
  // Exactly one line: the foreign disconnect must not have logged one.
  EXPECT_EQ(log.count(QStringLiteral("[sony] Bluetooth bağlantısı koptu")), 1);
}

TEST(SonyDriver, UnreadableBatteryAsksForPairing) {
  test::LogCapture log;
  // Declared before the run so that it outlives the driver. Each poll moves it on by one, which
  // lets waits measured on this clock pass without real time.
  FakeMediaClock clock;
  SonyRun run;
  run.camera->battery.reset();
  run.camera->advertise();
  run.driver->start();
  EXPECT_TRUE(test::waitUntil([&] {
    if (log.contains(QStringLiteral("[sony] Bluetooth bilgisi okunamadı"))) return true;
    clock.advance(1);
    return false;
  }));
  EXPECT_FALSE(run.driver->bleConnected());
}

// Pictures over SRT from the ffmpeg tool; a USB picture wins while it is
// less than a second old, and SRT takes over again after.
TEST(SonyDriver, SRTPicturesGoLiveAndUSBWinsWhileItDelivers) {
  SonyRun run(true);
  run.driver->start();
  run.publish();
  ASSERT_TRUE(run.ffmpeg.waitForStarted(5000));
  const QString srt = localized("SRT · %lldp", 360);
  ASSERT_TRUE(test::waitUntil([&] { return run.last().detail == srt; }));
  EXPECT_EQ(run.last().status, CameraInfo::Status::live());
  EXPECT_EQ(run.last().link, CameraInfo::Link::wifi);

  auto picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
  // Filled row by row, since a row in memory may be longer than its 64 * 4 bytes of pixels.
  for (int y = 0; y < 36; ++y) std::memset(picture->row(y), 0x40, 64 * 4);
  // Sent again on each poll, because a single picture counts for less than a second and might
  // expire before the report is seen.
  EXPECT_TRUE(test::waitUntil([&] {
    run.usb.send(picture);
    return run.last().link == CameraInfo::Link::usb;
  }));
  EXPECT_TRUE(run.last().detail.startsWith(QStringLiteral("USB · ")));
  // Nothing is sent over USB any more, so the driver has to return to SRT by itself.
  ASSERT_TRUE(test::waitUntil([&] { return run.last().detail == srt; }));
}

}  // namespace
}  // namespace pellavo
