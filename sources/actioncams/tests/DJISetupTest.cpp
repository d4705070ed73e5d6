/*
 * Drives the real DJI driver through its setup against a scripted camera, from finding it over
 * pairing and Wi-Fi to the push start. PocketRun wires the driver, hub, fake backend and camera
 * together and collects the driver's reports. A test sets the script first, then advertises and
 * starts, and until() moves the fake clock while it waits for a report or request. The ingest
 * never delivers a picture, so a successful setup ends in the "no picture" report. The last two
 * tests feed the link directly and check the choice of camera.
 */
#include "sources/actioncams/DJIDriver.h"
#include "engine/frames/FrameStore.h"
#include "sources/actioncams/testing/DJIPocketStandIn.h"

#include "platform/MediaClock.h"
#include "sources/ble/BLEHub.h"
#include "sources/ble/testing/FakeBleBackend.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>

namespace pellavo {
namespace {

// The space and quotes show that the name reaches the camera without any escaping.
const QString kNetwork = QStringLiteral("Ev \"5G\"");
const QString kPassword = QStringLiteral("gizli-parola-123");

// A DJI driver over the fake Bluetooth stack with an "Osmo Pocket 3" in
// reach, on a clock the test moves. The ingest is a record: these tests stop
// where the camera would start pushing.
struct PocketRun {
  PocketRun() {
    auto backend = std::make_unique<test::FakeBleBackend>();
    // The hub takes ownership of the backend; this pointer stays for the script and is good as
    // long as the hub lives.
    fake = backend.get();
    hub = std::make_unique<BLEHub>(std::move(backend));
    camera = std::make_unique<test::DJIPocketStandIn>(*fake, *hub);
  }
  ~PocketRun() {
    // Members are destroyed from the last to the first, so reports and lock would go before the
    // driver. Stopping here ends its reports while both still exist.
    if (driver) driver->stop();
  }
  void start() {
    DJIDriver::Options options;
    options.store = &store;
    options.ingest.streamKey = [](const QString& name) { return name + QStringLiteral("-testkey"); };
    // Only the key is noted and the sink is dropped, so no picture can ever reach the driver.
    options.ingest.registerSink = [this](const QString& key, DJIDriver::Ingest::Sink) { registered = key; };
    options.ingest.removeKey = [](const QString&) {};
    options.ingest.start = [] {};
    options.ingest.port = [] { return uint16_t{1935}; };
    options.ingest.localAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
    options.hub = hub.get();
    // The driver asks through this call, so a test that empties the network before start() plays a
    // studio without saved Wi-Fi.
    options.credentials = [this] { return network; };
    options.pairingConstant = QStringLiteral("00112233445566778899aabbccddeeff");
    options.quietStart = 0;
    driver = std::make_unique<DJIDriver>(QStringLiteral("pocket"), std::move(options));
    driver->onReport = [this](const DriverReport& r) {
      // Reports may come from the driver's own thread while the test reads the list.
      std::lock_guard guard(lock);
      reports.push_back(r);
    };
    driver->start();
  }
  // Waits while the clock runs fast, so that the driver's waits of many
  // seconds pass in a moment.
  template <class F>
  bool until(F condition, double seconds = 20) {
    // Each failed check moves the clock by 0.05 s, so 200 checks take the driver through ten of
    // its seconds.
    return test::waitUntil([&] {
      if (condition()) return true;
      clock.advance(0.05);
      return false;
    }, seconds);
  }
  std::vector<DriverReport> copy() {
    // The callers loop over a copy, so the driver is not held up while they search.
    std::lock_guard guard(lock);
    return reports;
  }
  bool reported(const QString& detail) {
    for (const DriverReport& r : copy())
      if (r.detail == detail) return true;
    return false;
  }
  std::optional<DriverReport> failure() {
    // Standby is the status of a failed attempt; the first such report is returned, even when
    // later ones have replaced it on the card.
    for (const DriverReport& r : copy())
      if (std::holds_alternative<CameraInfo::Status::Standby>(r.status.value)) return r;
    return std::nullopt;
  }

  // Declared first, so the clock is there before the hub and driver are made and is destroyed
  // after them.
  FakeMediaClock clock{1000};
  test::FakeBleBackend* fake = nullptr;
  std::unique_ptr<BLEHub> hub;
  std::unique_ptr<test::DJIPocketStandIn> camera;
  FrameStore store;  // where the driver's pictures go, ended after it
  std::unique_ptr<DJIDriver> driver;
  std::optional<DJIDriver::Network> network = DJIDriver::Network{kNetwork, kPassword};
  QString registered;
  std::mutex lock;
  std::vector<DriverReport> reports;
};

TEST(DJISetup, PairingIsAcceptedAtOnceOrConfirmedOnTheCamera) {
  // 0001 means the camera accepts at once; 0000 means that it waits for the user to confirm on its
  // screen.
  for (const char* reply : {"0001", "0000"}) {
    SCOPED_TRACE(reply);
    PocketRun run;
    run.camera->pairingReply = QByteArray::fromHex(reply);
    run.camera->advertise();
    run.start();
    // Checked without waiting: the stream key must be registered by the time start() returns.
    EXPECT_EQ(run.registered, QStringLiteral("pocket-testkey"));
    const QString confirm = localized("Kamera ekranında eşleştirmeyi onayla");
    if (QByteArray(reply) == "0000") {
      ASSERT_TRUE(run.until([&] { return run.reported(confirm); }));
      // 02/8E is the step after pairing, so its absence shows that the driver really waits for the
      // confirmation.
      EXPECT_FALSE(run.camera->requests().contains(QStringLiteral("02/8E")));
      // Any frame from the camera is the user's confirmation.
      run.camera->push(0x00, 0x0D, 0x02, QByteArray(21, '\x40'));
    }
    ASSERT_TRUE(run.until([&] { return run.reported(localized("Yayın başlatılıyor")); }));
    EXPECT_EQ(run.reported(confirm), QByteArray(reply) == "0000");
    // The driver says it is starting the stream before it sends the start.
    ASSERT_TRUE(run.until([&] { return run.camera->requests().size() >= 5; }));
    const QStringList requests = run.camera->requests();
    // The order is fixed: 07/45 pairs, 02/8E and 02/E1 follow, 07/47 hands over the Wi-Fi and
    // 08/78 starts the push. Only the first five are compared because more requests come after
    // them.
    EXPECT_EQ(requests.mid(0, 5), (QStringList{"07/45", "02/8E", "02/E1", "07/47", "08/78"}));
    EXPECT_TRUE(run.reported(localized("%@ bulundu", "DJI Osmo Pocket 3")));
  }
}

TEST(DJISetup, WiFiHandOverLogsEachNewStatusAndNeverThePassword) {
  test::LogCapture log;
  PocketRun run;
  // Four replies to one join request: 0002 twice, then 0003, both meaning wait, and at last 0000
  // for joined.
  run.camera->wifiReplies = {QByteArray::fromHex("0002"), QByteArray::fromHex("0002"), QByteArray::fromHex("0003"),
                             QByteArray::fromHex("0000")};
  run.camera->pushReply = QByteArray::fromHex("0100");  // any reply starts the push
  run.camera->advertise();
  run.start();
  // This report comes after the whole setup, so the log checks below cover the complete exchange.
  ASSERT_TRUE(run.until([&] { return run.reported(localized("Kamera yayına başladı ama görüntü gelmedi")); }, 30));
  EXPECT_EQ(log.count(QStringLiteral("[dji] WiFi durumu 0002, bekleniyor")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[dji] WiFi durumu 0003, bekleniyor")), 1);
  // Two lines in total: the repeated 0002 and the final 0000 add none of their own.
  EXPECT_EQ(log.count(QStringLiteral("[dji] WiFi durumu")), 2);
  EXPECT_FALSE(log.contains(kPassword));
  // The network's name goes unchanged into the request and the card.
  EXPECT_EQ(run.camera->wifiJoinPayload(), lengthPrefixed(kNetwork) + lengthPrefixed(kPassword));
  EXPECT_TRUE(run.reported(localized("Kamera WiFi'a bağlanıyor (%@)", kNetwork)));
  EXPECT_TRUE(run.reported(localized("Yayın başlatılıyor")));
  // 02/8E goes again right after the push start, without waiting.
  EXPECT_EQ(run.camera->requests().mid(4, 2), (QStringList{"08/78", "02/8E"}));
}

TEST(DJISetup, EveryFailureIsShownAndDecidesWhetherTheCameraNeedsANetwork) {
  struct Case {
    const char* what;
    std::function<void(PocketRun&)> script;
    QString failure;
    bool needsNetwork;
    bool bluetoothUsed;
  };
  // Each script breaks one step. Replies 01FF and 0101 differ only in the second byte and must
  // give different messages. In the last case the name takes 8 bytes and the password 251 with
  // their length bytes; 259 is over the 242 a frame can carry, so the driver gives up before it
  // uses Bluetooth.
  const Case cases[] = {
      {"network not found", [](PocketRun& r) { r.camera->wifiReplies = {QByteArray::fromHex("01FF")}; },
       localized("Kamera '%@' ağını bulamadı", kNetwork), true, true},
      {"password refused", [](PocketRun& r) { r.camera->wifiReplies = {QByteArray::fromHex("0101")}; },
       localized("WiFi şifresi kabul edilmedi"), true, true},
      {"no Wi-Fi reply", [](PocketRun& r) { r.camera->wifiReplies = {}; }, localized("Kamera WiFi'a bağlanamadı"), true, true},
      {"no push reply", [](PocketRun& r) { r.camera->pushReply.reset(); }, localized("Kamera yayını başlatmadı"), false, true},
      {"no pairing reply", [](PocketRun& r) { r.camera->pairingReply.clear(); r.fake->peripherals[test::DJIPocketStandIn::kId].answersConnect = false; },
       localized("Kameraya Bluetooth ile bağlanılamadı"), false, true},
      {"no network saved", [](PocketRun& r) { r.network.reset(); }, localized("Kameraya Wi-Fi gönderilmeli"), true, false},
      {"password too long for a frame", [](PocketRun& r) { r.network = DJIDriver::Network{kNetwork, QString(250, 'p')}; },
       localized("Kamera WiFi'a bağlanamadı"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PocketRun run;
    // The script is changed before the camera advertises and the driver starts, so no step runs
    // with the default answers.
    c.script(run);
    run.camera->advertise();
    run.start();
    ASSERT_TRUE(run.until([&] { return run.failure().has_value(); }, 30));
    const DriverReport failed = *run.failure();
    EXPECT_EQ(failed.status, CameraInfo::Status::standby(c.failure));
    EXPECT_EQ(failed.detail, c.failure);
    EXPECT_EQ(failed.needsNetwork, c.needsNetwork);
    // A connection that is never answered leaves no request behind, so the connect call itself
    // also counts as use of Bluetooth.
    EXPECT_EQ(!run.camera->requests().isEmpty() || run.fake->calls.contains("connect " + test::DJIPocketStandIn::kId), c.bluetoothUsed);
    // The card goes on to "camera off" until the next attempt.
    ASSERT_TRUE(run.until([&] { return run.copy().back().detail == localized("Kamera kapalı"); }));
  }
}

TEST(DJISetup, NoCameraInReachIsCameraOff) {
  PocketRun run;
  // The camera exists but does not advertise, so the hub never sees it and no request may go out.
  run.start();
  ASSERT_TRUE(run.until([&] { return run.reported(localized("Kamera kapalı")); }));
  EXPECT_EQ(run.copy().back().status, CameraInfo::Status::offline());
  EXPECT_TRUE(run.camera->requests().isEmpty());
}

TEST(DJISetup, CameraInformationReachesTheReport) {
  test::LogCapture log;
  PocketRun run;
  run.start();
  // Feeds frames straight into the driver's link, so these checks need no pairing or connection.
  auto push = [&](uint8_t type, uint8_t set, uint8_t id, QByteArray payload) {
    run.clock.advance(3);  // past the 2 s between reports
    run.driver->link().feed(*DJILink::frame({0x02, 1, set, id, 0x08, type}, payload));
  };
  QByteArray battery(28, '\0');
  battery[20] = 64;
  battery[27] = 0x40;
  push(0x00, 0x0D, 0x02, battery);
  QByteArray heat(6, '\0');
  // 820 is 82.0 degrees in tenths, sent as 34 03. It counts as overheating, and 810 further down
  // does not, so the limit lies above 81 and no higher than 82.
  heat[4] = static_cast<char>(820 & 0xFF);
  heat[5] = static_cast<char>(820 >> 8);
  push(0x20, 0x00, 0x44, heat);
  // Forty bytes are just enough for a storage push, and zeros in bytes 24 to 27 say that there is
  // no card.
  push(0x00, 0x02, 0xDC, QByteArray(40, '\0'));
  DriverReport r = run.driver->currentReport();
  EXPECT_EQ(r.battery, 64);
  EXPECT_TRUE(r.charging);
  EXPECT_EQ(r.temperature, 82);
  EXPECT_TRUE(r.overheating);
  EXPECT_EQ(r.storageNote, localized("SD yok"));
  heat[4] = static_cast<char>(810 & 0xFF);
  heat[5] = static_cast<char>(810 >> 8);
  push(0x20, 0x00, 0x44, heat);
  // The overheating mark follows the latest value and is not kept once the camera has cooled.
  EXPECT_FALSE(run.driver->currentReport().overheating);
  // The summary is logged once, at the first push. Only the battery was known then, so the other
  // fields show their placeholders although heat and storage came later.
  EXPECT_EQ(log.count(QStringLiteral("[dji] bilgi: pil %64 şarj true · ısı henüz yok · boş ? · kalan ?")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[dji] bilgi:")), 1);
}

TEST(DJISetup, TheStrongestFreshDJIAdvertisementIsTheCamera) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Builds an advertisement received `age` seconds before `now`, with company and product low byte
  // first as the camera sends them.
  auto seen = [&](QString id, int rssi, uint16_t company, uint16_t product, int age) {
    QByteArray m;
    for (uint16_t v : {company, product}) m.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
    return BleSeen{id, {}, rssi, {}, m, now.addSecs(-age)};
  };
  struct Case {
    const char* what;
    std::vector<BleSeen> seen;
    std::optional<QString> peripheral;
    QString name;
  };
  // Two company numbers are accepted, 0x08AA and 0xF7AA. An unknown product still counts as a
  // camera under a general name. One second of age is fresh enough and ten is too old; of two
  // candidates, -50 is stronger than -70 and wins.
  const Case cases[] = {
      {"Pocket 4 on the second company", {seen("a", -60, 0xF7AA, 33, 0)}, "a", "DJI Osmo Pocket 4"},
      {"unknown product", {seen("a", -60, 0x08AA, 99, 0)}, "a", localized("DJI kamera")},
      {"ten seconds old", {seen("a", -60, 0x08AA, 32, 10)}, std::nullopt, {}},
      {"another maker", {seen("a", -40, 0x004C, 32, 0)}, std::nullopt, {}},
      {"strongest of two", {seen("a", -70, 0x08AA, 32, 0), seen("b", -50, 0x08AA, 20, 1)}, "b", "DJI Osmo Action 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QHash<QString, BleSeen> table;
    for (const BleSeen& s : c.seen) table.insert(s.id, s);
    const auto found = DJIDriver::findCamera(table, now);
    ASSERT_EQ(found.has_value(), c.peripheral.has_value());
    // Finding nothing is the expected result in some cases, and then there is no name to compare.
    if (!found) continue;
    EXPECT_EQ(found->peripheral, *c.peripheral);
    EXPECT_EQ(found->name, c.name);
  }
  // Text of 32 lower-case hex digits is used as it is. The same digits with capital letters do not
  // come back unchanged.
  EXPECT_EQ(DJIDriver::pairingConstantFrom(QStringLiteral("0123456789abcdef0123456789abcdef")),
            QStringLiteral("0123456789abcdef0123456789abcdef"));
  EXPECT_NE(DJIDriver::pairingConstantFrom(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")),
            QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
}

}  // namespace
}  // namespace pellavo
