/*
 * Runs the driver against an HTTP camera server on loopback and judges it by its reports, the
 * requests the server counted and the log. Reports are appended to a list under a mutex while the
 * test thread polls that list, so progress is waited for instead of assumed. The USB tests hand
 * the driver a loopback address as its candidate, and the home network test leaves that list empty
 * and uses TLS. Address filtering and certificate parsing are checked as plain static calls.
 */
#include "sources/actioncams/GoProDriver.h"
#include "sources/actioncams/testing/GoProStandIn.h"

#include "engine/frames/FrameStore.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <mutex>

namespace pellavo {
namespace {

// The kernel picks the stream's port: one named here could be taken by
// another program before the driver binds it.
constexpr uint16_t kAnyUdpPort = 0;

// A driver aimed at the stand-in on loopback, its reports kept.
struct DriverRun {
  // The server's port and the loopback candidate replace what a cable would offer. The callback is
  // in place before a test calls start(), so the first report is kept too.
  explicit DriverRun(test::GoProStandIn& camera, std::optional<GoProCredentials> creds = std::nullopt) {
    GoProDriver::Options options;
    options.store = &store;
    options.usbHttpPort = camera.port();
    options.usbCandidates = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
    driver = std::make_unique<GoProDriver>(QStringLiteral("gopro.test"), std::move(creds), kAnyUdpPort, options);
    driver->onReport = [this](const DriverReport& r) {
      std::lock_guard guard(lock);
      reports.push_back(r);
    };
  }
  // The callback writes to lock and reports through this, so the driver is stopped while both
  // still exist.
  ~DriverRun() { driver->stop(); }
  std::optional<DriverReport> last() {
    std::lock_guard guard(lock);
    if (reports.empty()) return std::nullopt;
    return reports.back();
  }
  // Searches the whole history, so a state that was replaced before the test looked still counts.
  bool saw(const QString& detail) {
    std::lock_guard guard(lock);
    for (const DriverReport& r : reports)
      if (r.detail == detail) return true;
    return false;
  }
  FrameStore store;  // where the driver's pictures go, ended after it
  std::mutex lock;
  std::vector<DriverReport> reports;
  // Declared last and therefore destroyed first, ahead of the mutex and the list its callback
  // uses.
  std::unique_ptr<GoProDriver> driver;
};

TEST(GoProDriver, UsbCandidatesComeFromTheCableNetworkOnly) {
  struct Case {
    QStringList addresses;
    QStringList candidates;
  } cases[] = {
      {{QStringLiteral("172.19.110.5")}, {}},
      {{QStringLiteral("172.25.99.3")}, {}},
      {{QStringLiteral("172.29.199.60")}, {QStringLiteral("172.29.199.51")}},
      {{QStringLiteral("10.0.0.2"), QStringLiteral("172.20.100.7"), QStringLiteral("172.21.150.9")},
       {QStringLiteral("172.20.100.51"), QStringLiteral("172.21.150.51")}},
      {{QStringLiteral("172.20.100")}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(GoProDriver::usbCandidatesFrom(c.addresses), c.candidates) << c.addresses.join(',').toStdString();
}

TEST(GoProDriver, CertificateWithCarriageReturnsGivesNoAnchor) {
  EXPECT_FALSE(GoProDriver::certificateFromPEM(QStringLiteral("-----BEGIN CERTIFICATE-----\r\nMIIB\r\n-----END CERTIFICATE-----\r\n")));
  EXPECT_FALSE(GoProDriver::certificateFromPEM(QStringLiteral("not a certificate")));
}

TEST(GoProDriver, UsbCameraStreamsAndGoesLive) {
  test::LogCapture log;
  test::GoProStandIn camera;
  // The 0 under "55" makes the driver ask for the preset group once, and the 81 under "70" comes
  // back as the battery level.
  camera.status = QJsonObject{{QStringLiteral("55"), 0}, {QStringLiteral("70"), 81}, {QStringLiteral("2"), 4}};
  DriverRun run(camera);
  run.driver->start();
  ASSERT_TRUE(test::waitUntil([&] { return run.saw(localized("Kamera bulundu, yayın başlıyor")); }));
  ASSERT_TRUE(test::waitUntil([&] { return run.saw(localized("USB (şarjda)") + QStringLiteral(" · 360p")); }));
  // Dereferencing is fine from here on: a report has been seen and the list does not shrink.
  const DriverReport live = *run.last();
  EXPECT_TRUE(live.status.isLive());
  EXPECT_EQ(live.link, CameraInfo::Link::usb);
  EXPECT_EQ(camera.hits(QStringLiteral("gopro/camera/presets/set_group")), 1);  // status "55" was 0
  EXPECT_TRUE(run.store.latest(QStringLiteral("gopro.test")));
  // Waited for separately, because the report that goes live need not carry the battery yet.
  EXPECT_TRUE(test::waitUntil([&] { return run.last()->battery == 81; }));
  EXPECT_TRUE(run.last()->charging);
  EXPECT_EQ(log.count(QStringLiteral("[gopro] ilk kare çözüldü: 640×360 h264")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[gopro usb] connecting · ") + localized("Kamera bulundu, yayın başlıyor")), 1);
}

// The camera's serial ends in 9999 and the stored one is 0711, so the driver must turn it down
// before asking for a stream. The user then sees the same text as for a camera that is switched
// off.
TEST(GoProDriver, SerialMustEndWithTheStoredOne) {
  test::GoProStandIn camera;
  camera.serial = QStringLiteral("C3501324509999");
  DriverRun run(camera, GoProCredentials{QStringLiteral("0711"), QStringLiteral("127.0.0.2"), QStringLiteral("u"),
                                        QStringLiteral("p"), {}});
  run.driver->start();
  ASSERT_TRUE(test::waitUntil([&] { return run.saw(localized("Kamera kapalı ya da ağda değil")); }));
  EXPECT_EQ(camera.hits(QStringLiteral("gopro/camera/stream/start")), 0);
}

// Two failed keep-alives are tolerated and the third starts the stream again. failKeepAlives is
// how many requests the server will still refuse, so reaching 0 means the driver has met them all.
TEST(GoProDriver, ThirdKeepAliveFailureReconnectsWithADecoderReset) {
  test::GoProStandIn camera;
  DriverRun run(camera);
  run.driver->start();
  ASSERT_TRUE(test::waitUntil([&] { return run.last() && run.last()->status.isLive(); }));
  // On a loaded machine the first picture can come late enough for the driver to
  // start again once before going live: count from here.
  const int resets = run.driver->decoderResets();
  camera.failKeepAlives = 2;
  ASSERT_TRUE(test::waitUntil([&] { return camera.failKeepAlives == 0; }));
  // Taken after the two tolerated failures, so a higher count later can be put down to the three
  // that follow.
  const int starts = camera.hits(QStringLiteral("gopro/camera/stream/start"));
  EXPECT_EQ(run.driver->decoderResets(), resets);
  camera.failKeepAlives = 3;
  ASSERT_TRUE(test::waitUntil([&] { return camera.hits(QStringLiteral("gopro/camera/stream/start")) > starts; }));
  // Read without waiting: the decoder reset has to be counted before the new start request reaches
  // the camera.
  EXPECT_EQ(run.driver->decoderResets(), resets + 1);
}

TEST(GoProDriver, StatePollFillsBatteryHeatAndStorage) {
  // Expected values for one status reply. 119 under "35" gives 1 minute, rounded down, and 600
  // gives no minutes when "33" is 1 or 4. With both "6" and "85" set, hot wins over cold. A
  // battery of 12.5 is not a whole number and is left out.
  struct Case {
    QJsonObject status;
    std::optional<int> battery;
    bool overheating;
    CameraInfo::Heat heat;
    std::optional<QString> storageNote;
    std::optional<int> recordMinutes;
  } cases[] = {
      {{{QStringLiteral("70"), 55}, {QStringLiteral("33"), 0}, {QStringLiteral("35"), 119}}, 55, false, CameraInfo::Heat::normal, std::nullopt, 1},
      {{{QStringLiteral("33"), 1}, {QStringLiteral("35"), 600}}, std::nullopt, false, CameraInfo::Heat::normal, localized("SD dolu"), std::nullopt},
      {{{QStringLiteral("33"), 4}, {QStringLiteral("35"), 600}}, std::nullopt, false, CameraInfo::Heat::normal, std::nullopt, std::nullopt},
      {{{QStringLiteral("6"), 1}, {QStringLiteral("85"), 1}}, std::nullopt, true, CameraInfo::Heat::hot, std::nullopt, std::nullopt},
      {{{QStringLiteral("85"), 1}, {QStringLiteral("70"), 12.5}}, std::nullopt, false, CameraInfo::Heat::cold, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new server and driver for each row, so a value missing from one reply cannot be filled
    // from the row before.
    test::GoProStandIn camera;
    camera.status = c.status;
    DriverRun run(camera);
    run.driver->start();
    // Every row expects some heat value, so its presence shows that a status reply has been read.
    // Waiting for the battery would hang on the rows without one.
    ASSERT_TRUE(test::waitUntil([&] { auto r = run.last(); return r && r->heat.has_value(); }));
    const DriverReport r = *run.last();
    EXPECT_EQ(r.battery, c.battery);
    EXPECT_EQ(r.overheating, c.overheating);
    EXPECT_EQ(r.heat, c.heat);
    EXPECT_EQ(r.storageNote, c.storageNote);
    EXPECT_EQ(r.recordMinutes, c.recordMinutes);
  }
}

// A self-signed certificate and its key from the openssl tool, named for
// another host than the address the driver dials.
std::optional<test::GoProStandIn::Tls> makeCameraCertificate(const QString& folder, const QString& name) {
  const QString cert = folder + QLatin1Char('/') + name + QStringLiteral(".pem");
  const QString key = folder + QLatin1Char('/') + name + QStringLiteral(".key");
  QProcess openssl;
  // The key is written without a passphrase (-nodes), so it can be read back below without asking
  // for one. The name goes into the subject.
  openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                           QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                           QStringLiteral("/CN=") + name, QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
  // A missing tool, a timeout or a failed run all end in nullopt, which the caller's assertion
  // turns into a test failure.
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return std::nullopt;
  QFile c(cert), k(key);
  if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return std::nullopt;
  // The password holds a colon. HTTP basic authentication splits at the first one, so the user
  // name must not contain any while the password may.
  return test::GoProStandIn::Tls{QSslCertificate(c.readAll(), QSsl::Pem), QSslKey(k.readAll(), QSsl::Rsa), QStringLiteral("gopro"),
                                 QStringLiteral("s3cret:pw")};
}

TEST(GoProDriver, HomeNetworkTrustsOnlyTheCamerasCertificate) {
  QTemporaryDir folder;
  const auto camera = makeCameraCertificate(folder.path(), QStringLiteral("gopro-camera"));
  const auto stranger = makeCameraCertificate(folder.path(), QStringLiteral("someone-else"));
  ASSERT_TRUE(camera && stranger);
  // The server presents the same certificate in both rounds. What changes is the PEM given to the
  // driver, so the outcome depends on that comparison alone.
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right certificate" : "wrong certificate");
    test::LogCapture log;
    test::GoProStandIn standIn(*camera);
    FrameStore store;
    GoProDriver::Options options;
    options.store = &store;
    options.httpsPort = standIn.port();
    // No USB candidates, which leaves the home network as the way to the camera.
    options.usbCandidates = [] { return QStringList{}; };
    const QString pem = QString::fromLatin1((right ? camera : stranger)->certificate.toPem());
    GoProDriver driver(QStringLiteral("gopro.home"),
                       GoProCredentials{QStringLiteral("0711"), QStringLiteral("127.0.0.1"), camera->username, camera->password, pem},
                       kAnyUdpPort, options);
    // Checked in the wrong round as well: without a parsed anchor the driver could fail for that
    // reason and the mismatch would go untested.
    ASSERT_TRUE(driver.hasAnchor());
    std::mutex lock;
    std::vector<DriverReport> reports;
    driver.onReport = [&](const DriverReport& r) {
      std::lock_guard guard(lock);
      reports.push_back(r);
    };
    driver.start();
    auto saw = [&](const QString& detail) {
      std::lock_guard guard(lock);
      return std::any_of(reports.begin(), reports.end(), [&](const DriverReport& r) { return r.detail == detail; });
    };
    if (right) {
      ASSERT_TRUE(test::waitUntil([&] { return saw(localized("Ev ağı") + QStringLiteral(" · 360p")); }));
      // saw() has released the mutex by now, so it can be taken here. This guard ends with the
      // branch, before stop(), so a late report is not left waiting for it.
      std::lock_guard guard(lock);
      EXPECT_EQ(reports.back().link, CameraInfo::Link::wifi);
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return saw(localized("Kamera kapalı ya da ağda değil")); }));
      // No keep-alive request got through, so the connection was refused before the camera API was
      // used.
      EXPECT_EQ(standIn.hits(QStringLiteral("gopro/camera/keep_alive")), 0);
    }
    // Stopping first puts whatever the driver logs on its way down under the two searches below.
    driver.stop();
    // The password and its authorization header never reach the log.
    EXPECT_FALSE(log.contains(camera->password));
    EXPECT_FALSE(log.contains(QString::fromLatin1((camera->username + QStringLiteral(":") + camera->password).toUtf8().toBase64())));
  }
}

}  // namespace
}  // namespace pellavo
