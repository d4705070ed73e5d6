/*
 * Follows the driver from pure parsing to full connections over Wi-Fi, USB and Bluetooth, with
 * local servers and fake backends in place of hardware. Option replies are fed in by hand to check
 * how they merge into the report. The network tests let the driver find a camera by scanning or by
 * its saved address, then watch the reports and the log. The Bluetooth test answers the driver's
 * commands and moves a fake clock, so long waits pass quickly.
 */
#include "sources/actioncams/InstaDriver.h"
#include "engine/frames/FrameStore.h"
#include "sources/cameras/CameraFormat.h"
#include "sources/actioncams/testing/InstaStandIn.h"

#include "platform/MediaClock.h"
#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"
#include "sources/cameras/testing/FakeCameraBackend.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace pellavo {
namespace {

TEST(InstaDriver, OnlyHomeNetworksOf192And10AreScanned) {
  EXPECT_EQ(InstaDriver::localSubnets({"192.168.1.20", "192.168.1.30"}), QStringList{"192.168.1"});
  EXPECT_EQ(InstaDriver::localSubnets({"10.0.0.5"}), QStringList{"10.0.0"});
  EXPECT_EQ(InstaDriver::localSubnets({"172.16.0.2", "127.0.0.1", "fe80::1", "192.168.1"}), QStringList{});
}

TEST(InstaDriver, OptionsRepliesFillTheReport) {
  using namespace PB;
  test::LogCapture log;
  FrameStore store;
  // The driver is not started: replies go straight into applyOptions, so the plain counter below
  // needs no lock.
  InstaDriver d(QStringLiteral("insta.test"), {.store = &store});
  int reports = 0;
  d.onReport = [&](const DriverReport&) { ++reports; };
  // Wraps the options as field 2 of a reply, the place where applyOptions looks for them.
  auto apply = [&](const QByteArray& options) { d.applyOptions(bytesField(2, options)); };

  apply(test::instaOptions());
  DriverReport r = d.currentReport();
  EXPECT_EQ(r.battery, 50);
  EXPECT_TRUE(r.charging);
  EXPECT_EQ(r.temperature, 41);
  EXPECT_EQ(r.freeGB, 64.0);
  EXPECT_FALSE(r.storageNote);
  EXPECT_FALSE(r.podBattery);

  // The missing charging field also clears the charging flag: a battery message replaces the
  // earlier one as a whole.
  apply(bytesField(11, varintField(2, 130)));  // no full value: the level itself, at most 100
  EXPECT_EQ(d.currentReport().battery, 100);
  EXPECT_FALSE(d.currentReport().charging);
  apply(bytesField(11, varintField(2, 40) + varintField(3, 0)));  // 0 counts as absent
  EXPECT_EQ(d.currentReport().battery, 40);
  // Protobuf sends a negative int as its 64-bit two's complement, so -5 travels as 2^64 - 5 and
  // must be read back as signed.
  apply(varintField(77, static_cast<uint64_t>(int64_t{-5})));
  EXPECT_EQ(d.currentReport().temperature, -5);
  // The card state is 2, full, so its free space is ignored and the 64 GB from the first reply
  // stays.
  apply(bytesField(20, varintField(1, 2) + varintField(2, 1000000000)));
  EXPECT_EQ(d.currentReport().storageNote, localized("SD dolu"));
  EXPECT_EQ(d.currentReport().freeGB, 64.0);  // only a usable card tells its free space
  apply(bytesField(20, varintField(1, 4)));
  EXPECT_FALSE(d.currentReport().storageNote);
  apply(bytesField(85, varintField(1, 1) + bytesField(2, varintField(1, 1) + varintField(2, 70))));
  EXPECT_EQ(d.currentReport().podBattery, 70);
  EXPECT_TRUE(d.currentReport().podCharging);
  // A 0 in field 1 means no pod is attached and removes the level of 70 set just before.
  apply(bytesField(85, varintField(1, 0)));
  EXPECT_FALSE(d.currentReport().podBattery);
  d.applyOptions(varintField(1, 5));  // no options at all: nothing, not even a report
  // One report for each of the eight apply() calls; the direct call above adds none.
  EXPECT_EQ(reports, 8);
  EXPECT_EQ(log.count(QStringLiteral("[insta] bilgi: pil %50 şarj true · kasa yok · 41°C · boş 64 GB ")), 1);
  // The information line is logged for the first reply and not for the seven that follow.
  EXPECT_EQ(log.count(QStringLiteral("[insta] bilgi:")), 1);
}

// The scan of 127.0.0.x finds the camera at .37 and passes over another
// device at .20 that answers on the same port; the preview then goes live,
// decoded from real HEVC, until a USB picture takes over.
TEST(InstaDriver, FoundOnTheHomeNetworkItStreamsAndUSBTakesOver) {
  test::LogCapture log;
  QTemporaryDir folder;
  // Port 0 lets the system choose a free port. The other device and the driver's options then
  // reuse it, since the scan tries a single port on every host.
  test::InstaStandIn camera(QHostAddress(QStringLiteral("127.0.0.37")), 0);
  ASSERT_TRUE(camera.listening());
  test::InstaStandIn other(QHostAddress(QStringLiteral("127.0.0.20")), camera.port(), true);
  ASSERT_TRUE(other.listening());
  testing::FakeCameraBackend usb;
  usb.devices = {testing::fakeCamera(QStringLiteral("insta-usb"), QStringLiteral("Insta360 GO Ultra"))};

  FrameStore store;

  InstaDriver::Options options;
  // Settings and saved state live in the temporary folder, so a run neither reads nor changes the
  // user's own.
  Defaults settings(folder.filePath(QStringLiteral("defaults.json")), {});
  options.settings = &settings;

  options.store = &store;
  options.port = camera.port();
  options.stateFolder = folder.path();
  options.subnets = [] { return QStringList{QStringLiteral("127.0.0")}; };
  options.usbBackend = &usb;
  CameraFormatNotices notices;
  options.usbNotices = &notices;
  InstaDriver driver(QStringLiteral("insta.test"), options);
  std::mutex lock;
  DriverReport last;
  driver.onReport = [&](const DriverReport& r) {
    std::lock_guard guard(lock);
    last = r;
  };
  auto current = [&] {
    std::lock_guard guard(lock);
    return last;
  };
  driver.start();
  const QString live = localized("Ev ağı · %lldp", 360);
  // Live, and the reply to the options request of the first supervised turn read.
  EXPECT_TRUE(test::waitUntil([&] { return current().detail == live && current().battery.has_value(); }));
  EXPECT_EQ(current().link, CameraInfo::Link::wifi);
  EXPECT_EQ(current().battery, 50);
  EXPECT_TRUE(log.contains(QStringLiteral("[insta] ev ağında bulundu: 127.0.0.37")));
  QFile saved(QDir(folder.path()).filePath(QStringLiteral("insta.json")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Compared byte for byte: the address found by the scan is stored for the next start.
  EXPECT_EQ(saved.readAll(), R"({"ip":"127.0.0.37"})");
  EXPECT_TRUE(log.contains(QStringLiteral("[insta] ilk kare: 640×360")));

  auto picture = PixelBuffer::make(64, 36, PixelFormat::bgra);
  // Filled row by row, 4 bytes a pixel, because rows in a pixel buffer may be padded.
  for (int y = 0; y < 36; ++y) std::memset(picture->row(y), 0x40, 64 * 4);
  // The picture is sent again on each poll, since a single one could arrive before the driver is
  // ready to take USB pictures.
  EXPECT_TRUE(test::waitUntil([&] {
    usb.send(picture);
    return current().link == CameraInfo::Link::usb;
  }));
  EXPECT_TRUE(log.contains(QStringLiteral("[insta] USB görüntüsü geldi, WiFi önizlemesi kapatılıyor")));
  driver.stop();
}

// The saved address is tried first on every turn, and only a host that
// answers like a camera is taken.
TEST(InstaDriver, TheSavedAddressIsTakenOnlyWhenACameraAnswersThere) {
  test::LogCapture log;
  QTemporaryDir folder;
  test::InstaStandIn camera(QHostAddress(QStringLiteral("127.0.0.41")), 0);
  test::InstaStandIn other(QHostAddress(QStringLiteral("127.0.0.42")), camera.port(), true);
  ASSERT_TRUE(camera.listening() && other.listening());
  // The saved address belongs to the device that does not answer like a camera. With no subnets to
  // scan below, the driver has nowhere else to look.
  InstaDriver::saveAddress(folder.path(), QStringLiteral("127.0.0.42"));
  FrameStore store;
  InstaDriver::Options options;
  Defaults settings(folder.filePath(QStringLiteral("defaults.json")), {});
  options.settings = &settings;
  options.store = &store;
  options.port = camera.port();
  options.stateFolder = folder.path();
  options.subnets = [] { return QStringList{}; };
  InstaDriver driver(QStringLiteral("insta.test"), options);
  driver.start();
  EXPECT_TRUE(log.waitFor(QStringLiteral("[insta] offline · ") + localized("Kamera kapalı"), 10));
  EXPECT_EQ(camera.optionRequests(), 0);
  // Written while the driver is running: it reads the file again on a later turn and needs no
  // restart.
  InstaDriver::saveAddress(folder.path(), QStringLiteral("127.0.0.41"));
  EXPECT_TRUE(log.waitFor(QStringLiteral("[insta] connecting · ") + localized("Kamera bulundu, yayın başlıyor"), 10));
  EXPECT_TRUE(test::waitUntil([&] { return camera.optionRequests() >= 2; }));  // the probe's and the connection's
  driver.stop();
}

// A camera seen over Bluetooth that takes every command.
struct InstaBle {
  static inline const QString kId = QStringLiteral("E4:7A:2C:00:36:0A");
  InstaBle(test::FakeBleBackend& fake, BLEHub& hub) : fake(fake), hub(hub) {
    fake.peripherals[kId].services = {{InstaDriver::kWrite, InstaDriver::kNotify}};
    // Large enough for a command to arrive in one write, which the handler below relies on: it
    // parses each chunk as a whole command.
    fake.peripherals[kId].maxWrite = 512;
    fake.onWrite = [this](const QString& id, const QString& characteristic, const QByteArray& chunk) {
      // 23 bytes is the smallest command: 5 in front, 2 behind and a header of 16. Anything
      // shorter would make the reads below run past the end.
      if (id != kId || characteristic != InstaDriver::kWrite || chunk.size() < 23) return;
      const QByteArray inner = chunk.mid(5, chunk.size() - 7);
      // Low byte first: 112 arrives as 0x70 0x00 and 149 as 0x95 0x00.
      const uint16_t code = static_cast<uint8_t>(inner[7]) | (static_cast<uint8_t>(inner[8]) << 8);
      const uint8_t sequence = static_cast<uint8_t>(inner[10]);
      {
        // Held for the two lists and released before the reply goes out, because a reply can lead
        // the driver to write its next command.
        std::lock_guard guard(lock);
        commands << code;
        // 112 asks the camera to join a network; what follows the 16 header bytes names that
        // network.
        if (code == 112) joins << inner.mid(16);
      }
      QByteArray body;
      // 149 asks for the networks the camera has saved. The answer holds one, with its name in
      // field 1 and a second value in field 3, and the driver must send both back unchanged when
      // it asks for a join.
      if (code == 149) body = PB::bytesField(1, PB::bytesField(1, "Kamera") + PB::bytesField(3, "kayitli-1"));
      // The request's sequence number is returned so that the driver can match the answer to its
      // command.
      const QByteArray reply = InstaWire::bleCommand(200, sequence, body);
      // this-> is needed: a bare fake would name the constructor's parameter, which the lambda
      // does not capture.
      this->fake.events->valueUpdated(kId, InstaDriver::kNotify, reply, false);
    };
  }
  void advertise() {
    hub.sync([&] { fake.events->advertised({kId, QStringLiteral("GO Ultra 0A"), -50, {InstaDriver::kService}, std::nullopt, QDateTime::currentDateTimeUtc()}); });
  }
  // Hands out a copy, so a test can compare it while further commands come in.
  QList<QByteArray> joined() {
    std::lock_guard guard(lock);
    return joins;
  }
  test::FakeBleBackend& fake;
  BLEHub& hub;
  std::mutex lock;
  QList<uint16_t> commands;
  QList<QByteArray> joins;
};

TEST(InstaDriver, AHandOverThatNeverJoinsFallsBackOnceThenWaitsForTheUser) {
  // The driver's waiting times run on this clock, which moves when the test advances it.
  FakeMediaClock clock;
  QTemporaryDir folder;
  auto backend = std::make_unique<test::FakeBleBackend>();
  // Taken before the move: the hub owns the backend afterwards, and the test still needs to reach
  // it.
  test::FakeBleBackend* fake = backend.get();
  BLEHub hub(std::move(backend));
  InstaBle camera(*fake, hub);
  FrameStore store;
  InstaDriver::Options options;
  Defaults settings(folder.filePath(QStringLiteral("defaults.json")), {});
  options.settings = &settings;
  options.store = &store;
  options.hub = &hub;
  options.stateFolder = folder.path();
  options.subnets = [] { return QStringList{}; };
  options.savedNetwork = [] { return std::optional<InstaDriver::Network>({QStringLiteral("Ofis"), QStringLiteral("ofis-parola")}); };
  InstaDriver driver(QStringLiteral("insta.test"), options);
  std::mutex lock;
  QStringList details;
  DriverReport last;
  driver.onReport = [&](const DriverReport& r) {
    std::lock_guard guard(lock);
    // Repeats of the same text in a row are kept once.
    if (details.isEmpty() || details.back() != r.detail) details << r.detail;
    last = r;
  };
  auto saw = [&](const QString& detail) {
    std::lock_guard guard(lock);
    return details.contains(detail);
  };
  // Each failed check advertises the camera again and moves the clock by 0.1 s, so the 45 s wait
  // takes about 450 turns. Without the repeated advertising the camera would look as if it had
  // gone.
  auto until = [&](auto condition) {
    return test::waitUntil([&] {
      if (condition()) return true;
      camera.advertise();
      clock.advance(0.1);
      return false;
    }, 30);
  };
  driver.start();
  // No job: the camera is asked to join the network it has saved itself.
  ASSERT_TRUE(until([&] { return saw(localized("Kayıtlı Wi-Fi ağına bağlanıyor…")); }));
  // value(0) gives an empty array when nothing was joined, so the check fails instead of reading
  // past the end.
  EXPECT_EQ(camera.joined().value(0), PB::bytesField(1, PB::bytesField(1, "Kamera") + PB::bytesField(3, "kayitli-1")));
  // It never shows up: after 45 s the Mac's saved network goes, once.
  const QByteArray office = PB::bytesField(1, PB::bytesField(1, "Ofis") + PB::bytesField(3, "ofis-parola"));
  ASSERT_TRUE(until([&] { return saw(localized("%@ ağına bağlanıyor…", "Ofis")); }));
  EXPECT_EQ(camera.joined().back(), office);
  const QString gaveUp = localized("Kamera bu ağa bağlanamadı · Wi-Fi gönder ya da USB ile bağla");
  ASSERT_TRUE(until([&] { return saw(gaveUp); }));
  const QList<QByteArray> before = camera.joined();
  // The saved network was offered a single time before the driver gave up.
  EXPECT_EQ(before.count(office), 1);
  {
    std::lock_guard guard(lock);
    EXPECT_TRUE(last.needsNetwork);
  }
  // Quiet for 120 s: no hand-over until the user sends a network.
  const double quietFrom = MediaClock::now();
  // 100 s is inside the quiet time of 120 s. The camera keeps advertising throughout, so an
  // unchanged join count shows restraint and not absence.
  ASSERT_TRUE(until([&] { return MediaClock::now() - quietFrom > 100; }));
  EXPECT_EQ(camera.joined().size(), before.size());
  // A network from the user ends the quiet time at once. The quotes in its name must reach both
  // the join command and the report unaltered.
  driver.giveNetwork(QStringLiteral("Ev \"5G\""), QStringLiteral("ev-parola"));
  ASSERT_TRUE(until([&] { return camera.joined().size() == before.size() + 1; }));
  EXPECT_EQ(camera.joined().back(), PB::bytesField(1, PB::bytesField(1, "Ev \"5G\"") + PB::bytesField(3, "ev-parola")));
  ASSERT_TRUE(until([&] { return saw(localized("%@ ağına bağlanıyor…", "Ev \"5G\"")); }));
  driver.stop();
}

}  // namespace
}  // namespace pellavo
