// Installing a ready release in a temporary root: the switch of "current",
// the successor started with the relaunch marker, and going back.

#include "app/updater/ReleaseManifest.h"
#include "app/updater/ReleaseSignature.h"
#include "app/updater/tests/ReleaseServer.h"
#include "app/updater/tests/UpdateFixtures.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace pellavo::updater::test {
namespace {

using pellavo::test::LogCapture;
using pellavo::test::waitUntil;

// A centre with 0.2.0 (9) ready; its program writes the relaunch marker it got into `marker`.
struct ReadyRig {
  // The fixture goes the whole way from signed archive to Ready inside the constructor, so a test
  // starts with the release staged and "current" still on the old one.
  ReadyRig() : rig(root.executable) {
    marker = root.dir.path() + QStringLiteral("/marker");
    // The packed program is a shell line that stores PELLAVO_RELAUNCH_OF in the marker file. That
    // file is how a test learns that the successor ran and what it was told.
    archive = releaseArchive(QStringLiteral("0.2.0"), QStringLiteral("9"), kAppId,
                             "printf '%s' \"$PELLAVO_RELAUNCH_OF\" > '" + QFile::encodeName(marker) + "'\n");
    server.route("/r/P.tar.gz", Answer{200, archive});
    // The signed message binds the archive's hash to its version and build, so these must match
    // the release offered below.
    server.route("/r/P.tar.gz.sig", Answer{200, key.signBase64(signedMessage(sha256Hex(archive), QStringLiteral("0.2.0"), QStringLiteral("9")))});
    Release r = release(QStringLiteral("0.2.0"), QStringLiteral("9"));
    r.url = server.url(QStringLiteral("/r/P.tar.gz")).toString();
    r.sha256 = sha256Hex(archive);
    rig.offers.latestRelease = r;
    (void)rig.defaults->set(QStringLiteral("update.publicKeys"), QJsonArray{key.publicBase64()});
    center = rig.make();
    center->start();
    // The wait ends on any phase other than these two, Failed included, so a broken setup shows up
    // as the phase printed by the next check and not as a bare timeout.
    EXPECT_TRUE(waitUntil([&] { return !is<phase::Downloading>(center->phase()) && !is<phase::Preparing>(center->phase()); }));
    EXPECT_TRUE(is<phase::Ready>(center->phase())) << describe(center->phase()).toStdString();
  }
  QString current() const { return QFile::symLinkTarget(root.root + QStringLiteral("/current")); }

  // The order of the members matters: rig is built from root.executable, and center comes last so
  // that it is destroyed before the rig, the server and the temporary folder.
  InstallRoot root;
  CenterRig rig;
  ReleaseServer server;
  TestKey key;
  QByteArray archive;
  QString marker;
  std::unique_ptr<UpdateCenter> center;
};

TEST(Install, SwitchesCurrentAndStartsTheSuccessorWithTheMarker) {
  ReadyRig ready;
  LogCapture log;
  ready.center->installNow();
  // Checked straight after the call with no wait, so installNow() has to have moved both links by
  // the time it returns.
  EXPECT_EQ(ready.current(), ready.root.root + QStringLiteral("/releases/0.2.0-9"));
  EXPECT_EQ(QFile::symLinkTarget(ready.root.root + QStringLiteral("/previous")), ready.root.root + QStringLiteral("/releases/0.1.0-5"));
  // The shell creates the file before printf fills it, so the wait asks for content and not just
  // for existence.
  ASSERT_TRUE(waitUntil([&] {
    QFile f(ready.marker);
    return f.open(QIODevice::ReadOnly) && !f.readAll().isEmpty();
  }));
  QFile marker(ready.marker);
  marker.open(QIODevice::ReadOnly);
  // The marker is the process id of the program being replaced, which here is the test itself.
  EXPECT_EQ(marker.readAll().toLongLong(), QCoreApplication::applicationPid());
  // The rig counts requests to quit, which lets the test run on after the install.
  EXPECT_EQ(ready.rig.quits, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[güncelleme] 0.2.0 (9) kuruluyor (") + ready.root.root + QStringLiteral("); uygulama yeniden başlıyor")));

  // The next start keeps current and previous and clears everything else.
  QDir().mkpath(ready.root.root + QStringLiteral("/releases/0.0.1-1/bin"));
  // This old release has a manifest and must go, as must the staging folder below. The user's
  // folder has no manifest and must stay.
  QFile old(ready.root.root + QStringLiteral("/releases/0.0.1-1/pellavo-release.json"));
  old.open(QIODevice::WriteOnly);
  old.write(encodeReleaseManifest(ReleaseManifest{kAppId, QStringLiteral("0.0.1"), QStringLiteral("1"), {}}));
  old.close();
  QDir().mkpath(ready.root.root + QStringLiteral("/releases/.staging-0.3.0-1"));
  QDir().mkpath(ready.root.root + QStringLiteral("/releases/notes-of-the-user"));
  // The next centre has to believe that it runs from the new release, as it would after a real
  // restart.
  ready.rig.executable = ready.root.root + QStringLiteral("/releases/0.2.0-9/bin/pellavo");
  // Making the centre is enough to clear up: the listing below is read without a call to start().
  auto next = ready.rig.make();
  // Hidden folders are listed too, otherwise a staging folder left behind would go unnoticed.
  EXPECT_EQ(QDir(ready.root.root + QStringLiteral("/releases")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("0.1.0-5"), QStringLiteral("0.2.0-9"), QStringLiteral("notes-of-the-user")}));
}

TEST(Install, ASuccessorThatCannotStartPutsCurrentBack) {
  ReadyRig ready;
  // The program is removed after staging has passed, so the failure comes at the launch, when
  // installNow() already has a Ready release to switch to.
  QFile::remove(ready.root.root + QStringLiteral("/releases/0.2.0-9/bin/pellavo"));
  LogCapture log;
  ready.center->installNow();
  EXPECT_EQ(ready.current(), ready.root.root + QStringLiteral("/releases/0.1.0-5"));
  EXPECT_TRUE(is<phase::Manual>(ready.center->phase()));
  // The archive is already downloaded, so the user is pointed to it and not to the download page;
  // updateStatusLine picks its text by this value.
  EXPECT_EQ(ready.center->handInstall(), HandInstall::showArchive);
  EXPECT_TRUE(log.contains(QStringLiteral("[güncelleme] kurulum başarısız: ")));
  // Quitting here would leave the user with no running program, as no successor has started.
  EXPECT_EQ(ready.rig.quits, 0);
}

TEST(Install, NothingHappensWhileLiveAndAResetRemovesTheStagedRelease) {
  ReadyRig ready;
  ready.rig.liveNow = true;
  ready.center->installNow();
  // The phase stays Ready, so the same staged release can still be installed once the broadcast is
  // over.
  EXPECT_TRUE(is<phase::Ready>(ready.center->phase()));
  EXPECT_EQ(ready.current(), ready.root.root + QStringLiteral("/releases/0.1.0-5"));
  EXPECT_EQ(ready.rig.quits, 0);
  ready.center->reset();
  // reset() deletes the staged folder but must leave the running release beside it alone.
  EXPECT_FALSE(QFileInfo::exists(ready.root.root + QStringLiteral("/releases/0.2.0-9")));
  EXPECT_TRUE(QFileInfo::exists(ready.root.executable));
  // Installing without a ready update only settles the phase.
  ready.rig.liveNow = false;
  ready.center->installNow();
  EXPECT_TRUE(is<phase::Idle>(ready.center->phase()));
}

TEST(Install, PlanOnlyForTheUserOwnedLayout) {
  InstallRoot root;
  // The plan is the root that holds "releases" and "current", worked out from the path of the
  // running program. The two paths after it lie outside such a layout and give no plan.
  EXPECT_EQ(installPlan(root.executable), InstallPlan{root.root});
  EXPECT_FALSE(installPlan(QStringLiteral("/usr/bin/pellavo")));
  EXPECT_FALSE(installPlan(root.dir.path() + QStringLiteral("/pellavo")));
  // "current" that is a real folder is not ours to replace.
  QFile::remove(root.root + QStringLiteral("/current"));
  QDir().mkpath(root.root + QStringLiteral("/current"));
  EXPECT_FALSE(installPlan(root.executable));
  QDir(root.root + QStringLiteral("/current")).removeRecursively();
  QFile(root.root + QStringLiteral("/releases")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  if (::geteuid() != 0) { EXPECT_FALSE(installPlan(root.executable)); }  // root writes anywhere
  // Write permission has to come back, or the temporary folder could not be emptied at the end.
  QFile(root.root + QStringLiteral("/releases")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace pellavo::updater::test
