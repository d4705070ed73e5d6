// The snapshot harness's options over the studio's wiring: each one reaches
// the part it sets up. A process of its own, since the options are read once
// a process from its environment.

#include "app/content/StudioContent.h"
#include "app/settings/SettingsServices.h"
#include "app/shell/Neighbours.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "app/tests/TestInteraction.h"
#include "app/updater/UpdateCenter.h"
#include "app/updater/UpdateOffers.h"
#include "app/vcam/VirtualCamera.h"
#include "kits/library/ItemSettings.h"
#include "speech/captions/Captions.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "store/views/StoreNavigation.h"
#include "support/Defaults.h"
#include "support/SettingKey.h"
#include "support/SettingsKeys.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "test/support/ChildRun.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo::test {
namespace {

// An update offer that this machine cannot take: it asks for a newer glibc,
// so the rehearsal ends in its failure without downloading anything.
class UnfitOffer final : public updater::UpdateOffers {
 public:
  std::optional<updater::Release> latest() const override {
    updater::Release release;
    release.version = QStringLiteral("999.0.0");
    release.url = QStringLiteral("http://127.0.0.1:9/pellavo.tar.gz");
    release.minimumSystem = QStringLiteral("99.0");
    return release;
  }
};

TEST(StudioHarness, TheHarnessOptionsReachTheirParts) {
  if (!qEnvironmentVariableIsSet("PELLAVO_HARNESS_CHILD")) {
    QTemporaryDir bench;
    ASSERT_TRUE(bench.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_BENCH"), bench.path());
    env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("off"));
    env.insert(QStringLiteral("PELLAVO_UIDO"),
               QStringLiteral("settingpoke=0;interaction=sim;captions;vcamstate=stuck;updatego=hold;markettab=store"));
    const ChildRun run = runTestsInChild("StudioHarness.*", env, QStringLiteral("PELLAVO_HARNESS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  // Switched off by the user before the studio is wired.
  StudioModels& models = wiredModels();
  models.captions.setEnabled(false);
  wireStudioOnce();
  // "interaction=sim": the first installed item starts, simulated, once the studio shows.
  TestInteraction installed;
  ASSERT_TRUE(installed.added);

  // "captions": live captions are on from the start, whatever the user's setting.
  EXPECT_TRUE(models.captions.enabled());

  // "settingpoke": the lens settings demo's values change as another process would change them.
  QWidget parent;
  ASSERT_NE(models.sceneEditor.views.lenses->settingsDemo(nullptr, &parent), nullptr);
  EXPECT_TRUE(waitUntil([&models] {
    std::lock_guard guard(models.itemSettings.lock);
    return models.itemSettings.value(QStringLiteral("lab.lens"), QStringLiteral("style")) == QJsonValue(2);
  }));

  EXPECT_TRUE(waitUntil([&] {
    const auto& runs = models.interactions.runs();
    return std::any_of(runs.begin(), runs.end(),
                       [&](const auto* run) { return run->item.id == installed.id && run->simulated; });
  }));

  // "vcamstate": the start's camera probe shows the state asked for; the
  // settings' repair then begins (no helper is installed beside the test).
  StartServices& start = *wiredParts().neighbours.services;
  start.probeVirtualCamera();
  EXPECT_EQ(models.camera.state(), VirtualCamera::State::stuck);
  VirtualCameraSetupServices& row = *test::wiredModels().held().contents.settings.camera;
  EXPECT_EQ(row.state().step, VirtualCameraStep::stuck);
  row.repair();
  EXPECT_EQ(models.camera.state(), VirtualCamera::State::repairing);

  // "updatego": the start rehearses the offered update, which ends in its failure here.
  UnfitOffer offer;
  models.updates().setOffers(&offer);
  LogCapture log;
  start.rehearseUpdateForSnapshot();
  EXPECT_TRUE(log.waitFor(QStringLiteral("[güncelleme] deneme: ")));
  models.updates().setOffers(nullptr);

  // "markettab": the store section opens on the tab asked for, not the user's
  // own, and leaves the user's own as it was.
  ASSERT_TRUE(writeSetting(Defaults::shared(), keys::marketTab, QStringLiteral("mine")).ok());
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  QWidget holder;
  auto* market = qobject_cast<MarketplaceView*>(models.held().contents.sections.make(
      AppSection::market, static_cast<SwitcherAdapter&>(*made).switcher(), &holder));
  ASSERT_NE(market, nullptr);
  market->navigation().load();
  EXPECT_EQ(market->navigation().current(), StoreRoute::discover());
  EXPECT_EQ(readSetting(Defaults::shared(), keys::marketTab), QStringLiteral("mine"));
}

}  // namespace
}  // namespace pellavo::test
