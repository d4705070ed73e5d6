// One update against a release host on 127.0.0.1: download, size, digest,
// signature, and how the run ends.

#include "app/updater/ReleaseSignature.h"
#include "app/updater/tests/ReleaseServer.h"
#include "app/updater/tests/UpdateFixtures.h"
#include "app/updater/ReleaseDownload.h"
#include "test/support/LogCapture.h"
#include "test/support/OversizedServer.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace pellavo::updater::test {
namespace {

using pellavo::test::LogCapture;
using pellavo::test::waitUntil;

// Expected for a missing file, a stalled transfer and a body that runs past its limit alike.
const QString kConnection = QStringLiteral("Güncelleme indirilemedi. Bağlantını kontrol edip yeniden dene.");
const QString kSignature = QStringLiteral("Paketin imzası doğrulanamadı.");

// The phases a run can end in. Idle is not among them, so waiting on this after a reset would run
// into the time-out.
bool settled(const UpdatePhase& p) { return is<phase::Ready>(p) || is<phase::Manual>(p) || is<phase::Failed>(p); }

// A release 0.2.0 (9) served at /r/Pellavo.tar.gz with its signature, and a
// centre running from a user-owned root that trusts the test key.
struct RunRig {
  // The way shapes only how the archive is sent. The signature is served whole in each case.
  explicit RunRig(Answer::Way way = Answer::Way::whole) : rig(root.executable) {
    archive = releaseArchive(QStringLiteral("0.2.0"), QStringLiteral("9"));
    server.route("/r/Pellavo.tar.gz", Answer{200, archive, way});
    // The archive must be filled before this, because the signature covers its digest.
    sign(key);
    r = release(QStringLiteral("0.2.0"), QStringLiteral("9"));
    r.url = server.url(QStringLiteral("/r/Pellavo.tar.gz")).toString();
    r.sha256 = sha256Hex(archive);
    r.bytes = archive.size();
    (void)rig.defaults->set(QStringLiteral("update.publicKeys"), QJsonArray{key.publicBase64()});
  }
  // Serves a signature over the lower-case hex digest, the version and the build. A second call
  // replaces the route, which is how a test swaps in a signature by another key.
  void sign(const TestKey& by) {
    server.route("/r/Pellavo.tar.gz.sig", Answer{200, by.signBase64(signedMessage(sha256Hex(archive), QStringLiteral("0.2.0"), QStringLiteral("9")))});
  }
  // Publishes r as it stands now, so tests edit r and the rig before calling this. A centre that a
  // test has already made is kept, along with the listeners on it. After a time-out the phase is
  // still returned, and the caller's own comparison fails as well.
  UpdatePhase runToEnd() {
    rig.offers.latestRelease = r;
    if (!center) center = rig.make();
    center->start();
    EXPECT_TRUE(waitUntil([&] { return settled(center->phase()); })) << describe(center->phase()).toStdString();
    return center->phase();
  }

  // The order of the members matters. root comes before rig, whose constructor reads
  // root.executable, and center comes last so that it is destroyed first, while the rig and the
  // server it uses still exist.
  InstallRoot root;
  CenterRig rig;
  ReleaseServer server;
  TestKey key;
  QByteArray archive;
  Release r;
  std::unique_ptr<UpdateCenter> center;
};

// The server announces more than the download may take and then sends
// nothing: the download ends at once instead of waiting out its time-out.
TEST(ReleaseDownload, ABodyAnnouncedPastTheLimitIsRefusedBeforeItIsRead) {
  // One byte over the limit of 4096 is the smallest body that has to be refused.
  pellavo::test::OversizedServer server(4097);
  std::optional<Result<QByteArray>> outcome;
  ReleaseDownload download({.url = QUrl(server.url("/surum.tar.xz")), .limit = 4096}, {},
                           [&](Result<QByteArray> r) { outcome = std::move(r); });
  download.start();
  ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
  ASSERT_FALSE(outcome->ok());
  EXPECT_TRUE(outcome->failure().detail.endsWith(QStringLiteral("announced body longer than 4096 bytes")))
      << outcome->failure().detail.toStdString();
  // A refusal is final: the download does not ask a second time.
  EXPECT_EQ(server.requests(), 1);
}

TEST(UpdateRun, DownloadsVerifiesAndStagesARelease) {
  // Runs the same update with three kinds of answer, each on a fresh rig and server.
  for (const auto way : {Answer::Way::whole, Answer::Way::chunks, Answer::Way::noLength}) {
    RunRig run(way);
    // The signature was made over the lower-case digest in the constructor and is not renewed
    // here. Reaching Ready therefore needs both the comparison and the signed message to be
    // independent of the announced case.
    run.r.sha256 = run.r.sha256->toUpper();  // the announced digest may be in capitals
    // The answer carries no length, so the release must not name one either if the total is to
    // stay unknown.
    if (way == Answer::Way::noLength) run.r.bytes.reset();
    std::vector<UpdatePhase> seen;
    // The centre is made before runToEnd so that the listener sees the phases from the first
    // change on.
    run.center = run.rig.make();
    QObject::connect(run.center.get(), &UpdateCenter::changed, [&] { seen.push_back(run.center->phase()); });
    LogCapture log;
    EXPECT_EQ(run.runToEnd(), UpdatePhase(phase::Ready{}));
    EXPECT_EQ(run.center->plan(), InstallPlan{run.root.root});
    EXPECT_TRUE(QFileInfo(run.root.root + QStringLiteral("/releases/0.2.0-9/bin/pellavo")).isExecutable());
    // The staging folder must be gone once the release stands in its final folder.
    EXPECT_FALSE(QFileInfo::exists(run.root.root + QStringLiteral("/releases/.staging-0.2.0-9")));
    EXPECT_TRUE(log.contains(QStringLiteral("[güncelleme] 0.2.0 (9) kurulmaya hazır: ") + run.root.root));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const UpdatePhase& p) { return is<phase::Preparing>(p); }));
    // Searches backwards for the last Downloading phase, since Preparing and Ready come after it.
    // The pointer leads into seen, which must not grow while it is used.
    const auto* last = [&]() -> const phase::Downloading* {
      for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (const auto* d = std::get_if<phase::Downloading>(&*it)) return d;
      return nullptr;
    }();
    ASSERT_TRUE(last);
    // Without a length from anyone the total stays unknown.
    EXPECT_EQ(last->total, way == Answer::Way::noLength ? 0 : run.archive.size());
  }
}

// Each case spoils one thing in a rig that would otherwise reach Ready, so the sentence can be
// traced to that one change.
TEST(UpdateRun, FailuresEndWithTheirSentence) {
  struct Case {
    const char* name;
    std::function<void(RunRig&)> arrange;
    QString text;
  };
  // Declared before the cases because one of them holds a reference to it.
  const TestKey stranger;
  // For an archive of n bytes, announcing n + 1 lets the body end one byte short, which reads as
  // incomplete. Announcing n - 1 makes the body pass its limit, which ends the transfer itself and
  // so gives the connection sentence.
  const std::vector<Case> cases{
      {"404", [](RunRig& r) { r.server.route("/r/Pellavo.tar.gz", Answer{404, "missing"}); }, kConnection},
      {"one byte more announced", [](RunRig& r) { *r.r.bytes += 1; }, QStringLiteral("İndirilen dosya eksik geldi. Yeniden dene.")},
      {"one byte fewer announced: the body passes it", [](RunRig& r) { *r.r.bytes -= 1; }, kConnection},
      {"endless body past the size", [](RunRig& r) { r.server.route("/r/Pellavo.tar.gz", Answer{200, {}, Answer::Way::endless}); }, kConnection},
      {"endless body without a size",
       [](RunRig& r) {
         // With no announced size only the rig's own limit can stop this body: 512 * 1024 =
         // 524,288 bytes.
         r.server.route("/r/Pellavo.tar.gz", Answer{200, {}, Answer::Way::endless});
         r.r.bytes.reset();
         r.rig.downloadLimit = 512 * 1024;
       },
       kConnection},
      {"no answer", [](RunRig& r) { r.server.route("/r/Pellavo.tar.gz", Answer{200, {}, Answer::Way::hang}); r.rig.transferTimeoutMs = 300; }, kConnection},
      {"another digest", [](RunRig& r) { r.r.sha256 = QString(64, QLatin1Char('0')); }, QStringLiteral("İndirilen dosya doğrulanamadı: eksik ya da bozuk inmiş. Yeniden dene.")},
      {"signed by another key", [&stranger](RunRig& r) { r.sign(stranger); }, kSignature},
      {"no signature", [](RunRig& r) { r.server.route("/r/Pellavo.tar.gz.sig", Answer{404, {}}); }, kSignature},
      {"a signature that is not one", [](RunRig& r) { r.server.route("/r/Pellavo.tar.gz.sig", Answer{200, "bm90IGEgc2lnbmF0dXJl"}); }, kSignature},
      {"no trusted keys", [](RunRig& r) { (void)r.rig.defaults->set(QStringLiteral("update.publicKeys"), QJsonArray{}); },
       QStringLiteral("Bu uygulama imzasız; güncellemeyi elle kur.")},
  };
  for (const Case& c : cases) {
    RunRig run;
    // Must come before runToEnd, which makes the centre and with it copies the limit and the
    // time-out.
    c.arrange(run);
    LogCapture log;
    EXPECT_EQ(run.runToEnd(), UpdatePhase(phase::Failed{c.text})) << c.name;
    // One failure gives one log line, even where several checks could have complained.
    EXPECT_EQ(log.count(QStringLiteral("[güncelleme] başarısız: ")), 1) << c.name;
    // A failed run must leave no release folder that could be taken for an installed version.
    EXPECT_FALSE(QFileInfo::exists(run.root.root + QStringLiteral("/releases/0.2.0-9"))) << c.name;
  }
}

TEST(UpdateRun, InstallsThatCannotUpdateThemselvesEndByHand) {
  {
    RunRig run;
    QTemporaryDir build;
    QDir().mkpath(build.path() + QStringLiteral("/bin"));
    // Opening for writing creates the empty file. A CMakeCache.txt in the folder above bin is what
    // marks this executable as a developer build.
    QFile(build.path() + QStringLiteral("/CMakeCache.txt")).open(QIODevice::WriteOnly);
    // The rig still points at the install root from its constructor. The change takes effect
    // because runToEnd has not made the centre yet.
    run.rig.executable = build.path() + QStringLiteral("/bin/pellavo");
    LogCapture log;
    EXPECT_EQ(run.runToEnd(), UpdatePhase(phase::Manual{}));
    EXPECT_TRUE(log.contains(QStringLiteral("[güncelleme] geliştirici derlemesi (") + run.rig.executable + QStringLiteral("): elle kurulur")));
    // For a developer build this shows the downloaded archive in its folder. The application keeps
    // running, so quits stays 0.
    run.center->installByHand();
    ASSERT_EQ(run.rig.shown.size(), 1u);
    EXPECT_TRUE(run.rig.shown[0].endsWith(QStringLiteral("/Updates/Pellavo-0.2.0-9.tar.gz")));
    EXPECT_EQ(run.rig.quits, 0);
  }
  {
    RunRig run;
    // An executable under /usr/bin leads to the download page and not to the archive.
    run.rig.executable = QStringLiteral("/usr/bin/pellavo");
    EXPECT_EQ(run.runToEnd(), UpdatePhase(phase::Manual{}));
    // While live, installing by hand does nothing. The same call works once liveNow is false,
    // without making a new centre.
    run.rig.liveNow = true;
    run.center->installByHand();
    EXPECT_TRUE(run.rig.opened.empty());
    run.rig.liveNow = false;
    run.center->installByHand();
    ASSERT_EQ(run.rig.opened.size(), 1u);
    EXPECT_EQ(run.rig.opened[0], QUrl(QStringLiteral("https://pellavo.example/indir/linux")));
  }
}

// The second start comes while the download is running and the third when the release is ready.
// Neither may send another request or leave Ready.
TEST(UpdateRun, StartingTwiceDownloadsOnce) {
  RunRig run(Answer::Way::chunks);
  run.rig.offers.latestRelease = run.r;
  run.center = run.rig.make();
  run.center->start();
  run.center->start();
  ASSERT_TRUE(waitUntil([&] { return settled(run.center->phase()); }));
  run.center->start();
  EXPECT_EQ(run.server.requests("/r/Pellavo.tar.gz"), 1);
  EXPECT_TRUE(is<phase::Ready>(run.center->phase()));
}

TEST(UpdateRun, ResetWhileDownloadingEndsSilently) {
  RunRig run(Answer::Way::endless);
  // With a size, the endless body would soon pass it and end as a failure. Without one the default
  // limit of 2 GiB applies (2 << 30 bytes), so the download is still running when reset is called.
  run.r.bytes.reset();
  run.rig.offers.latestRelease = run.r;
  run.center = run.rig.make();
  LogCapture log;
  run.center->start();
  // Waits for real bytes, so that the reset cuts off a transfer in progress and not one about to
  // begin.
  ASSERT_TRUE(waitUntil([&] {
    const auto* d = std::get_if<phase::Downloading>(&run.center->phase());
    return d && d->received > 0;
  }));
  run.center->reset();
  EXPECT_TRUE(is<phase::Idle>(run.center->phase()));
  EXPECT_FALSE(run.center->prepared());
  // Whatever was still on its way changes nothing.
  int changes = 0;
  // Connected after the reset, so the change that reset itself reports is not counted. The wait is
  // expected to run its full 0.3 seconds without a change.
  QObject::connect(run.center.get(), &UpdateCenter::changed, [&] { ++changes; });
  EXPECT_FALSE(waitUntil([&] { return changes > 0; }, 0.3));
  EXPECT_FALSE(log.contains(QStringLiteral("[güncelleme] başarısız")));
}

// Feeds progress straight into the centre, with no server involved.
TEST(UpdateRun, ALateProgressReportKeepsPreparing) {
  CenterRig rig;
  auto center = rig.make();
  center->showForSnapshot(phase::Preparing{}, std::nullopt, std::nullopt, HandInstall::showArchive);
  // A report that arrives once preparing has begun must not bring the Downloading phase back.
  center->reportProgress(10, 100, 0);
  EXPECT_TRUE(is<phase::Preparing>(center->phase()));
  center->showForSnapshot(phase::Downloading{0, 0}, std::nullopt, std::nullopt, HandInstall::showArchive);
  // The transfer reports a total of 0, meaning unknown, so the third number steps in: 10 bytes
  // received of 70.
  center->reportProgress(10, 0, 70);
  EXPECT_EQ(center->phase(), UpdatePhase(phase::Downloading{10, 70}));
}

TEST(UpdateRun, TheNextCentreStartsWithoutTheDownloads) {
  RunRig run;
  EXPECT_EQ(run.runToEnd(), UpdatePhase(phase::Ready{}));
  const QString archive = run.center->archive();
  ASSERT_TRUE(QFileInfo::exists(archive));
  // The first centre is destroyed before the next one is made, as between two runs of the
  // application. Making the new centre is what removes the folder of the archive.
  run.center.reset();
  auto next = run.rig.make();
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive).absolutePath()));
}

TEST(UpdateRun, TestRunHoldsAtReadyAndNeedsItsKey) {
  {
    RunRig run;
    run.rig.offers.latestRelease = run.r;
    run.center = run.rig.make();
    // Without the updatego argument the check starts nothing, even though an offer is already
    // there.
    run.center->check(QHash<QString, QString>{});
    EXPECT_TRUE(is<phase::Idle>(run.center->phase()));
    EXPECT_EQ(run.server.requests("/r/Pellavo.tar.gz"), 0);
  }
  RunRig run;
  run.center = run.rig.make();
  LogCapture log;
  // With hold, the run goes as far as Ready and stops there, so quits stays 0 at the end.
  run.center->check({{QStringLiteral("updatego"), QStringLiteral("hold")}});
  // The offer arrives after the check, as it does with the account service's hello.
  run.rig.offers.latestRelease = run.r;
  run.rig.offers.touch();
  ASSERT_TRUE(log.waitFor(QStringLiteral("[güncelleme] deneme: "), 20));
  EXPECT_TRUE(is<phase::Ready>(run.center->phase()));
  // The trial reports once, although the centre changes phase several times on the way.
  EXPECT_EQ(log.count(QStringLiteral("[güncelleme] deneme: ")), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[güncelleme] deneme: ready plan=") + run.root.root));
  EXPECT_EQ(run.rig.quits, 0);
}

}  // namespace
}  // namespace pellavo::updater::test
