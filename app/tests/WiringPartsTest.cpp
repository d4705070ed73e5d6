// Parts of the studio's wiring that act on the studio's own models: the
// settings' camera row over the virtual camera, the page model's actions on
// the page on the air, its cursors and its channels read ahead, a removed interaction's runs, the
// data sources' values in their readers, and the 3D engines at the end of the studio's event loop.

#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "app/tests/TestInteraction.h"
#include "app/vcam/VirtualCamera.h"
#include "app/wiring/ShellWiring.h"
#include "engine/livedata/DataSources.h"
#include "engine/recording/RecordCenter.h"
#include "engine/renderer/SceneRenderer.h"
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitRenderJobs.h"
#include "onair/moments/engine/MomentEngine.h"
#include "engine/model/LiveBoxes.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/library/KitLibrary.h"
#include "kits/page/PageLibrary.h"
#include "live/pageview/PageCenter.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveDestinations.h"
#include "live/golive/PlatformAccount.h"
#include "live/pageview/PageViewScene.h"
#include "onair/three/ThreeHost.h"
#include "platforms/webapi/testing/KickStandIn.h"
#include "support/Defaults.h"
#include "test/support/ChildRun.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

class StudioPartsTest : public SwitcherTest {
 protected:
  static void SetUpTestSuite() { wireStudioOnce(); }
};

// The output pane's install starts the studio's own camera, and the row shows
// the camera's state and hears it change. The helper beside the test, when
// the tree has built one, runs in the test's private runtime folder and ends
// with it; it may answer at once (with no camera output here, the state is
// then "failed") or not yet.
TEST_F(StudioPartsTest, TheCameraRowInstallsTheStudiosCameraAndFollowsItsState) {
  VirtualCamera& camera = wiredModels().camera;
  ASSERT_EQ(camera.state(), VirtualCamera::State::notInstalled);
  VirtualCameraSetupServices& row = *test::wiredModels().held().contents.settings.camera;
  EXPECT_EQ(row.state().step, VirtualCameraStep::notInstalled);
  QSignalSpy told(&row, &VirtualCameraSetupServices::stateChanged);
  row.install();
  using S = VirtualCamera::State;
  using V = VirtualCameraStep;
  const std::map<S, V> shown = {{S::installing, V::installing}, {S::sending, V::sending}, {S::failed, V::failed}};
  const auto step = shown.find(camera.state());
  ASSERT_NE(step, shown.end()) << VirtualCamera::toString(camera.state()).toStdString();
  EXPECT_EQ(row.state().step, step->second);
  EXPECT_EQ(row.state().failure, camera.failureText());
  EXPECT_GE(told.count(), 1);
}

// The page model's actions play on the page on the air: a like is planned
// into the page's scene at once, and written into a take.
TEST_F(StudioPartsTest, ThePageModelsActionsPlayOnThePageOnTheAir) {
  StudioModels& models = wiredModels();
  PageModel& model = *wiredParts().neighbours.pages;
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:sayfa/begeni");
  PageItem page;
  page.id = entry.id;
  page.title = QStringLiteral("Beğeni");
  ASSERT_TRUE(models.pageKits.installItem(entry, page, false));
  model.open(entry.id);
  ASSERT_TRUE(model.isOpen());
  PageScene& scene = models.pageScene;
  // The scene takes actions once it has shown and laid its page out, as its drawing does.
  const auto laidOut = [&scene] {
    std::lock_guard<std::recursive_mutex> hold(scene.lock);
    return scene.shown && scene.pTo == 1 && scene.layout.has_value();
  };
  {
    std::lock_guard<std::recursive_mutex> hold(scene.lock);
    scene.shown = true;
    scene.pTo = 1;
    if (!scene.layout) scene.layout = PageLayout{};
    scene.layout->like = QRectF(10, 10, 60, 24);
    scene.likeAt.reset();
  }
  ASSERT_TRUE(laidOut());
  model.playActions({PageAction::like});
  {
    std::lock_guard<std::recursive_mutex> hold(scene.lock);
    EXPECT_TRUE(scene.likeAt.has_value());
  }
  model.close();
  {
    std::lock_guard<std::recursive_mutex> hold(scene.lock);
    scene.reset();
  }
  (void)test::wiredModels().kits.services.ports[QStringLiteral("page")].remove(entry.id);
}

// The start's warm-up reads ahead the channels the installed pages show: a
// Kick page's channel, of the Kick account's slug, comes from Kick's web
// pages (here a local stand-in) a little after the start.
TEST_F(StudioPartsTest, TheStartReadsAheadTheChannelsOfTheInstalledPages) {
  testing::KickStandIn kick;
  kick.pages.insert(QStringLiteral("kanal"), testing::KickStandIn::channelPage(7, QStringLiteral("kanal"), 8, 4321));
  StudioModels& models = wiredModels();
  (void)models.defaults.set(QStringLiteral("platforms.endpoints"),
                            QJsonObject{{QStringLiteral("kickWeb"), kick.base().toString()}});
  PlatformAccount& account = models.live->destinations().account(Platform::kick);
  const QString slug = account.channelSlug();
  account.setChannelSlug(QStringLiteral("kanal"));
  KitLibraryEntry entry;
  entry.id = QStringLiteral("kit:sayfa/kick");
  PageItem page;
  page.id = entry.id;
  page.title = QStringLiteral("Kick");
  page.source = QStringLiteral("kick");
  ASSERT_TRUE(models.pageKits.installItem(entry, page, false));
  PageCenter& center = *models.pages;
  ASSERT_FALSE(center.kickPage);

  (void)wiredParts().neighbours.pages->warmUp();
  EXPECT_TRUE(waitUntil([&] { return center.kickPage.has_value(); }));
  if (center.kickPage) EXPECT_EQ(center.kickPage->followers, std::optional<int64_t>(4321));

  center.kickPage.reset();
  center.fetchedAt.clear();
  (void)test::wiredModels().kits.services.ports[QStringLiteral("page")].remove(entry.id);
  account.setChannelSlug(slug);
  models.defaults.remove(QStringLiteral("platforms.endpoints"));
}

// A removed interaction's runs end while its library still holds it: they
// may still read their item as they end.
TEST_F(StudioPartsTest, ARemovedInteractionsRunsEndBeforeItsLibraryLetsItGo) {
  TestInteraction installed;
  ASSERT_TRUE(installed.added);
  interaction::InteractionCenter& center = wiredModels().interactions;
  const auto item = wiredModels().interactionLibrary.item(installed.id);
  ASSERT_TRUE(item);
  ASSERT_NE(center.start(*item, std::nullopt, true), nullptr);
  std::optional<bool> listedAtTheEnd;
  QObject::connect(&center, &interaction::InteractionCenter::runsChanged, &center, [&] {
    const bool running = std::any_of(center.runs().begin(), center.runs().end(),
                                     [&](const auto* run) { return run->item.id == installed.id; });
    if (!running && !listedAtTheEnd)
      listedAtTheEnd = wiredModels().interactionLibrary.item(installed.id).has_value();
  });
  EXPECT_TRUE(test::wiredModels().kits.services.ports[QStringLiteral("interaction")].remove(installed.id));
  QObject::disconnect(&center, &interaction::InteractionCenter::runsChanged, &center, nullptr);
  EXPECT_EQ(listedAtTheEnd, std::optional(true));
  EXPECT_FALSE(wiredModels().interactionLibrary.item(installed.id));
}

// A value the data sources publish reaches every reader the wiring hands
// their values to: the text layers of the studio's renderers and of the kit
// previews', the switcher's text fitting, a take's data line and a moment's
// stamp.
TEST_F(StudioPartsTest, AValueTheDataSourcesPublishReachesTheirReaders) {
  StudioModels& models = wiredModels();
  const QString path = QStringLiteral("etkilesim.deneme.baslik");
  const QString token = QStringLiteral("{{") + path + QStringLiteral("}}");
  const QString shown = QStringLiteral("Akşam yayını");
  models.data.setInteractionValues({{path, shown}});

  SceneRenderer renderer(models.renderer);
  EXPECT_EQ(renderer.services.liveData->fillDataTemplate(token, QString(), 0), shown);
  EXPECT_EQ(models.kitPreviews.renderer().services.liveData->fillDataTemplate(token, QString(), 0), shown);
  const StudioSwitcherSetup setup = studioSwitcherSetup(models);
  ASSERT_NE(setup.switcher.services, nullptr);
  EXPECT_EQ(setup.switcher.services->fillDataTemplate(token), shown);
  const std::function<TakeFeeds()> feeds = models.record.takeFeeds();
  ASSERT_TRUE(feeds);
  const TakeFeeds take = feeds();
  ASSERT_TRUE(take.dataValues);
  EXPECT_EQ(take.dataValues().first.value(path).toString(), shown);
  ASSERT_TRUE(models.momentEngine.values);
  EXPECT_EQ(models.momentEngine.values->fill(token), shown);

  models.data.setInteractionValues({});
}

// The kit modes put their sample values where the previews' renderer reads
// them: a kit render shows the sample guest's name, not a dash. A process of
// its own: the samples replace the studio's values.
TEST(StudioKitSamples, TheKitModesSamplesReachThePreviewsRenderer) {
  if (!qEnvironmentVariableIsSet("PELLAVO_KIT_SAMPLES_CHILD")) {
    const ChildRun run = runTestsInChild("StudioKitSamples.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_KIT_SAMPLES_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  KitPreviews& previews = wiredModels().kitPreviews;
  publishKitSamples(previews);
  EXPECT_EQ(previews.renderer().services.liveData->fillDataTemplate(QStringLiteral("{{yayin.konuk.1.ad}}"), QString(), 0),
            QStringLiteral("Guest One"));
}

// The start loads the page cursors' pictures before any page is drawn. A
// process of its own: once loaded, the pictures stay for the process.
TEST(StudioPageCursors, TheStartLoadsThePageCursorsAhead) {
  if (!qEnvironmentVariableIsSet("PELLAVO_CURSORS_CHILD")) {
    const ChildRun run = runTestsInChild("StudioPageCursors.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_CURSORS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  wireStudioOnce();
  ASSERT_FALSE(PageCursor::image(0)) << "loaded before the start";
  wiredParts().neighbours.pages->loadCursorImages();
  for (int kind : {0, 1, 2}) EXPECT_TRUE(PageCursor::image(kind)) << kind;
}

// The studio's event loop ends with the 3D items' engines stopped while the
// application still exists. A process of its own: its loop ends once.
TEST(StudioLoopEnd, TheThreeEnginesStopWhileTheApplicationStillExists) {
  if (!qEnvironmentVariableIsSet("PELLAVO_LOOP_END_CHILD")) {
    const ChildRun run = runTestsInChild("StudioLoopEnd.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_LOOP_END_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  wireStudioOnce();
  three::ThreeHost& host = wiredModels().threeHost;
  interaction::InteractionItem item;
  item.id = QStringLiteral("test:kup");
  item.three = true;
  host.registerDirect(item, QStringLiteral("S.scene.add(new THREE.Mesh(new THREE.BoxGeometry(1, 1, 1)));"));
  ThreeBox spec;
  spec.item = item.id;
  (void)host.threeFrame(QStringLiteral("katman"), spec, nullptr, 320, 180, 1, true);
  ASSERT_TRUE(host.hasSlot(QStringLiteral("katman")));
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_FALSE(host.hasSlots());
  // A render thread that asks after the quit starts no engine that nothing would stop.
  (void)host.threeFrame(QStringLiteral("katman"), spec, nullptr, 320, 180, 1, true);
  EXPECT_FALSE(host.hasSlots());
}

}  // namespace
}  // namespace pellavo::test
