// The plan sheet through the studio's YouTube calls, against the local
// stand-in of the YouTube API: saving with the YouTube switch on makes an
// upcoming broadcast, deleting the plan removes it.

#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "platforms/webapi/testing/YouTubeStandIn.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/WaitUntil.h"
#include "live/planning/PlanSheet.h"
#include "live/planning/PlanningParts.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// An engine of its own whose YouTube calls go to the stand-in, with YouTube
// switched on and signed in.
struct YouTubeFixture {
  testing::YouTubeStandIn yt;
  FakeAccountClock clock;
  std::unique_ptr<LiveCenter> center;

  // The order matters: old account records go first, so the new center cannot start from what an
  // earlier test left in the shared defaults, and the endpoints are written before the center
  // exists.
  YouTubeFixture() {
    forget();
    (void)Defaults::shared().set(QStringLiteral("platforms.endpoints"),
                                 QJsonObject{{"youtubeAPI", yt.base().toString()}, {"googleOAuth", yt.base().toString()}});
    LiveEnvironment env;
    env.defaults = &Defaults::shared();
    env.clock = &clock;
    // A loopback address, so calls to the service base stay on this machine.
    env.serviceBase = [] { return QUrl(QStringLiteral("http://127.0.0.1:9/")); };
    // Copied so that the lambda holds the address itself and not the fixture.
    const QUrl upload = yt.base();
    env.feedEndpoints = [upload] {
      FeedEndpoints f = FeedEndpoints::fromSettings(Defaults::shared());
      f.youtubeUpload = upload;
      f.youtubeShortLink = QUrl(QStringLiteral("https://youtu.be"));
      return f;
    };
    center = std::make_unique<LiveCenter>(env, LiveServices{});
    // Clears every destination first, which leaves YouTube as the one enabled account and makes
    // the sheet's preselection predictable.
    for (PlatformAccount* a : center->destinations().accounts()) {
      a->setKey(QString());
      a->setToken(std::nullopt);
      a->setEnabled(false);
    }
    PlatformAccount& youtube = center->destinations().account(Platform::youtube);
    youtube.setEnabled(true);
    youtube.setUseAccount(true);
    // The expiry is counted from the environment's own time, one day ahead, so the token is still
    // valid when the sheet uses it.
    youtube.setToken(OAuthToken{yt.validToken, QStringLiteral("yenileme-1"), center->environment().now().addDays(1)});
  }
  ~YouTubeFixture() {
    // The center goes before the settings are wiped, so anything it might still write while
    // closing is removed too.
    center.reset();
    Defaults::shared().remove(QStringLiteral("platforms.endpoints"));
    forget();
  }
  // Runs before and after each test because the defaults are shared by the whole process.
  static void forget() {
    for (Platform p : kAllPlatforms) Defaults::shared().remove(PlatformAccount::recordKey(p).key());
    Defaults::shared().remove(keys::liveCenter.key());
  }
};

TEST(PlanYouTube, TheSheetMakesAnUpcomingBroadcastAndDeletingThePlanRemovesIt) {
  YouTubeFixture f;
  QTemporaryDir dir;
  StreamPlans plans(dir.path(), nullptr, f.clock);
  // Joins the plan store to the center's YouTube calls. It has to be set before save(), which
  // relies on it to create the broadcast.
  plans.youtube = planYouTubeFor(*f.center);
  int closed = 0;
  PlanSheet::Services links;
  links.now = [&f] { return f.clock.wallNow(); };
  PlanSheet sheet(std::nullopt, plans, *f.center, [&closed] { ++closed; }, links);
  ASSERT_TRUE(sheet.youtubeBoxShown()) << "the enabled, signed-in YouTube destination is preselected";
  sheet.titleField()->setText(QStringLiteral("Yaklaşan yayın"));
  sheet.setPrivacy(QStringLiteral("unlisted"));
  sheet.save();
  ASSERT_TRUE(test::waitUntil([&] { return closed == 1; }));
  ASSERT_EQ(plans.plans().size(), 1);
  // A copy, since deletePlan below empties the list this came from.
  const StreamPlan plan = plans.plans()[0];
  EXPECT_EQ(plan.youtubeID, QStringLiteral("yayin-1"));
  EXPECT_FALSE(plan.youtubeError) << plan.youtubeError.value_or(QString()).toStdString();
  ASSERT_EQ(f.yt.broadcasts.size(), 1);
  EXPECT_EQ(f.yt.broadcasts[0].snippet.value(QStringLiteral("title")).toString(), QStringLiteral("Yaklaşan yayın"));

  plans.deletePlan(plan);
  EXPECT_TRUE(plans.plans().isEmpty());
  EXPECT_TRUE(test::waitUntil([&] { return f.yt.broadcasts.isEmpty(); }));
}

}  // namespace
}  // namespace pellavo
