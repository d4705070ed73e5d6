// The offer and its rules, without any download.

#include "app/updater/tests/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace pellavo::updater::test {
namespace {

// A gate with true asks for an update to the given release; one with false blocks without naming
// any.
UpdateGate required(const Release& r) { return UpdateGate{true, r}; }
UpdateGate suspended() { return UpdateGate{false, {}}; }

TEST(UpdateRelease, LabelAndNewerVersion) {
  EXPECT_EQ(label(release(QStringLiteral("1.2.0"), QStringLiteral("45"))), QStringLiteral("1.2.0 (45)"));
  EXPECT_EQ(label(release(QStringLiteral("1.2.0"))), QStringLiteral("1.2.0"));
  struct Case { const char* a; const char* ab; const char* b; const char* bb; bool newer; };
  // Parts compare as numbers, so 1.10.0 is above 1.9.9, and a missing part counts as zero, so 1.2
  // equals 1.2.0. The build decides only between equal versions: 2.0 (1) beats 1.99 (500). A build
  // that is missing or not a number, such as "x7", does not make a release newer.
  for (const Case& c : std::vector<Case>{
           {"1.10.0", "", "1.9.9", "", true}, {"1.2", "", "1.2.0", "", false}, {"1.2.0", "7", "1.2.0", "6", true},
           {"1.2.0", "6", "1.2.0", "7", false}, {"1.2.0", "x7", "1.2.0", "6", false}, {"1.2.0", "7", "1.2.0", "", false},
           {"2.0", "1", "1.99", "500", true}}) {
    EXPECT_EQ(isNewerVersion(release(QString::fromLatin1(c.a), QString::fromLatin1(c.ab)),
                             release(QString::fromLatin1(c.b), QString::fromLatin1(c.bb))), c.newer)
        << c.a << "(" << c.ab << ") vs " << c.b << "(" << c.bb << ")";
  }
}

// The sources are asked in a fixed order: lab, block, deferred, latest. A required gate offers its
// minimum, here 0.1.5, even when latest is 0.2.0, and makes it mandatory. A suspended block offers
// no release of its own and hides the deferred gate, but a newer latest still comes through as
// optional.
TEST(UpdateCenter, OfferAndMandatoryAcrossLabBlockDeferredAndLatest) {
  const Release newer = release(QStringLiteral("0.2.0"), QStringLiteral("9"));
  const Release minimum = release(QStringLiteral("0.1.5"));
  const Release running = release(QStringLiteral("0.1.0"), QStringLiteral("5"));
  const Release lab = release(QStringLiteral("9.9.9"));
  struct Case {
    const char* name;
    std::optional<UpdateCenter::Lab> lab;
    std::optional<UpdateGate> block, deferred;
    std::optional<Release> latest;
    std::optional<Release> offer;
    bool mandatory;
  };
  const std::vector<Case> cases{
      {"nothing", {}, {}, {}, {}, {}, false},
      {"latest is the running release", {}, {}, {}, running, {}, false},
      {"newer latest", {}, {}, {}, newer, newer, false},
      {"suspended with a newer latest", {}, suspended(), {}, newer, newer, false},
      {"required now", {}, required(minimum), {}, newer, minimum, true},
      {"required after the broadcast", {}, {}, required(minimum), newer, minimum, true},
      {"a block that is not an update hides the deferred one", {}, suspended(), required(minimum), {}, {}, false},
      {"lab wins", UpdateCenter::Lab{lab, true, false}, required(minimum), {}, newer, lab, true},
  };
  for (const Case& c : cases) {
    CenterRig rig;
    rig.offers.blockGate = c.block;
    rig.offers.deferredGate = c.deferred;
    rig.offers.latestRelease = c.latest;
    auto center = rig.make();
    // Without a lab value the centre is left untouched, so the other cases run on the ordinary
    // sources.
    if (c.lab) center->setLab(c.lab);
    EXPECT_EQ(center->offer(), c.offer) << c.name;
    EXPECT_EQ(center->mandatory(), c.mandatory) << c.name;
  }
}

TEST(UpdateCenter, OfferChangesReachObservers) {
  CenterRig rig;
  auto center = rig.make();
  QSignalSpy spy(center.get(), &UpdateCenter::changed);
  rig.offers.latestRelease = release(QStringLiteral("0.3.0"));
  rig.offers.touch();
  // Setting the release and calling touch() must give exactly one signal between them.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_TRUE(center->offer());
}

TEST(UpdateCenter, MarkSeenWritesOnceAndOnlyWithAnOffer) {
  CenterRig rig;
  auto center = rig.make();
  QSignalSpy writes(rig.defaults.get(), &Defaults::changed);
  center->markSeen();
  // With no offer there is nothing to remember, so the settings stay unwritten.
  EXPECT_EQ(writes.count(), 0);
  rig.offers.latestRelease = release(QStringLiteral("0.3.0"), QStringLiteral("2"));
  // The centre was made before this release was set and touch() is not called, so offer() has to
  // read the source anew.
  EXPECT_TRUE(center->isFresh(*center->offer()));
  center->markSeen();
  center->markSeen();
  // The second call finds the same label stored and must not write again, which would wake whoever
  // listens to the settings.
  EXPECT_EQ(writes.count(), 1);
  EXPECT_FALSE(center->isFresh(*center->offer()));
  // The stored text is the label, version with build, so a new build of the same version counts as
  // fresh.
  EXPECT_EQ(rig.defaults->string(QStringLiteral("update.seen")), QStringLiteral("0.3.0 (2)"));
  // A new release is fresh again, and the next centre remembers the last one seen.
  EXPECT_TRUE(center->isFresh(release(QStringLiteral("0.3.1"))));
  // This centre is new but shares the settings, so what was seen outlives the object that marked
  // it.
  EXPECT_FALSE(rig.make()->isFresh(release(QStringLiteral("0.3.0"), QStringLiteral("2"))));
}

TEST(UpdateCenter, SystemProblemReadsTheLowestGlibc) {
  CenterRig rig;
  auto center = rig.make();  // glibc 2.36
  struct Case { std::optional<QString> minimum; bool problem; };
  // No minimum and an empty one both mean no demand. Against 2.36 the same version passes, while
  // 2.37 and a bare 3 do not. "2..40" is a problem too, so the empty part is dropped and gives
  // 2.40; taken as zero it would be 2.0.40 and pass.
  for (const Case& c : std::vector<Case>{{std::nullopt, false}, {QString(), false}, {QStringLiteral("2.a"), false},
                                         {QStringLiteral("2.36"), false}, {QStringLiteral("2.37"), true},
                                         {QStringLiteral("3"), true}, {QStringLiteral("2..40"), true}}) {
    Release r = release(QStringLiteral("0.2.0"));
    r.minimumSystem = c.minimum;
    const auto problem = center->systemProblem(r);
    EXPECT_EQ(problem.has_value(), c.problem) << c.minimum.value_or(QStringLiteral("<none>")).toStdString();
    // The text repeats the minimum as it was given, not the numbers read from it.
    if (problem) { EXPECT_EQ(*problem, QStringLiteral("Bu sürüm glibc %1 ya da sonrasını istiyor.").arg(*c.minimum)); }
  }
  // "2.a" is 2.0.0: a problem only for an older glibc.
  rig.defaults = std::make_unique<Defaults>(rig.dir.path() + QStringLiteral("/d2.json"), QStringList{});
  auto environment = rig.environment();
  environment.glibcVersion = QStringLiteral("1.9");
  // Built directly and not through make(), so that the changed environment is the one used; 2.0 is
  // above 1.9 and so becomes a problem.
  UpdateCenter old(*rig.defaults, environment, &rig.offers);
  Release r = release(QStringLiteral("0.2.0"));
  r.minimumSystem = QStringLiteral("2.a");
  EXPECT_EQ(old.systemProblem(r), QStringLiteral("Bu sürüm glibc 2.a ya da sonrasını istiyor."));
}

TEST(UpdateCenter, CanInstallInApp) {
  const QString digest(64, QLatin1Char('a'));
  struct Case { const char* url; std::optional<QString> sha; const char* version; bool ok; };
  // Plain http passes for the loopback hosts only, while file and ftp fail even there. The ending
  // is matched without regard to case, the hash must be there with all 64 digits, and a version
  // with path parts is refused because it becomes part of a folder name.
  for (const Case& c : std::vector<Case>{
           {"https://cdn.example/p/Pellavo-1.tar.gz", digest, "1.0", true},
           {"http://127.0.0.1:8123/p/Pellavo-1.TAR.GZ", digest, "1.0", true},
           {"http://localhost/p/x.tar.gz", digest, "1.0", true},
           {"http://cdn.example/p/x.tar.gz", digest, "1.0", false},
           {"file://localhost/tmp/x.tar.gz", digest, "1.0", false},
           {"ftp://127.0.0.1/x.tar.gz", digest, "1.0", false},
           {"https://cdn.example/p/x.zip", digest, "1.0", false},
           {"https://cdn.example/p/x.tar.gz", std::nullopt, "1.0", false},
           {"https://cdn.example/p/x.tar.gz", QString(63, QLatin1Char('a')), "1.0", false},
           {"https://cdn.example/p/x.tar.gz", digest, "../../1.0", false},
           {"not a url", digest, "1.0", false},
       }) {
    Release r = release(QString::fromLatin1(c.version));
    r.url = QString::fromLatin1(c.url);
    r.sha256 = c.sha;
    EXPECT_EQ(UpdateCenter::canInstallInApp(r), c.ok) << c.url << " " << c.version;
  }
  Release none = release(QStringLiteral("1.0"));
  // With the hash in place, the missing address is what makes this one fail.
  none.sha256 = digest;
  EXPECT_FALSE(UpdateCenter::canInstallInApp(none));
}

// start() falls back to the browser three times. The https zip opens at its own address; a release
// with no address, or with a plain http one on another host, leads to the general download page.
TEST(UpdateCenter, AReleaseItCannotInstallOpensTheBrowserAndKeepsThePhase) {
  CenterRig rig;
  auto center = rig.make();
  Release plain = release(QStringLiteral("0.2.0"));
  plain.url = QStringLiteral("https://pellavo.example/indir/Pellavo.zip");
  rig.offers.latestRelease = plain;
  center->start();
  Release noUrl = release(QStringLiteral("0.2.0"));
  rig.offers.latestRelease = noUrl;
  center->start();
  Release insecure = release(QStringLiteral("0.2.0"));
  insecure.url = QStringLiteral("http://mirror.example/Pellavo.tar.gz");
  rig.offers.latestRelease = insecure;
  center->start();
  // Stops the test when the count is wrong, as the lines below index into the list.
  ASSERT_EQ(rig.opened.size(), 3u);
  EXPECT_EQ(rig.opened[0], QUrl(*plain.url));
  EXPECT_EQ(rig.opened[1], QUrl(QStringLiteral("https://pellavo.example/indir/linux")));
  EXPECT_EQ(rig.opened[2], QUrl(QStringLiteral("https://pellavo.example/indir/linux")));
  // Handing over to the browser is not an update in progress, so the phase must not move.
  EXPECT_TRUE(is<phase::Idle>(center->phase()));
}

TEST(UpdateCenter, ANewerSystemRequirementFailsBeforeAnyDownload) {
  CenterRig rig;
  auto center = rig.make();
  Release r = release(QStringLiteral("0.2.0"));
  r.url = QStringLiteral("https://cdn.example/p/x.tar.gz");
  // Address and hash are both acceptable, so the system requirement is the one thing that can stop
  // this release.
  r.sha256 = QString(64, QLatin1Char('a'));
  r.minimumSystem = QStringLiteral("9.0");
  rig.offers.latestRelease = r;
  center->start();
  // Read right after start() without turning the event loop, so the refusal has to come at once.
  // The text is the one systemProblem() gives.
  EXPECT_EQ(center->phase(), UpdatePhase(phase::Failed{QStringLiteral("Bu sürüm glibc 9.0 ya da sonrasını istiyor.")}));
  EXPECT_FALSE(center->prepared());
}

}  // namespace
}  // namespace pellavo::updater::test
