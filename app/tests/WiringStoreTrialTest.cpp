// The launch's store trial over the studio's wiring, signed in on a local
// stand-in of the maker's store service: it greets the service, reads the
// store's lists and gets what they list. A process of its own: the account
// service is chosen when the studio is wired.

#include "app/content/StudioContent.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/ShellHeld.h"
#include "app/wiring/StoreWiring.h"
#include "kits/library/KitLibrary.h"
#include "platforms/account/AccountCenter.h"
#include "store/client/StoreCenter.h"
#include "store/testing/StoreServiceStandIn.h"
#include "test/support/ChildRun.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <filesystem>

namespace pellavo::test {
namespace {

TEST(StudioStoreTrial, SignedInTheTrialGreetsReadsTheListsAndGetsWhatTheyList) {
  if (!qEnvironmentVariableIsSet("PELLAVO_STORE_TRIAL_CHILD")) {
    const ChildRun run = runTestsInChild("StudioStoreTrial.*", QProcessEnvironment::systemEnvironment(),
                                         QStringLiteral("PELLAVO_STORE_TRIAL_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  // A shipped kit, listed by the stand-in.
  testing::StoreServiceStandIn service;
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  QTemporaryDir work;
  const QString folder = work.filePath(QStringLiteral("liste"));
  std::filesystem::copy(shipped.front().second.toStdString(), folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  const QString listed = service.addPackage(folder);
  ASSERT_FALSE(listed.isEmpty());
  qputenv("PELLAVO_WIRING_SERVICE", service.base().toString().toUtf8());
  wireStudioOnce();
  StudioModels& models = wiredModels();
  StoreCenter& store = models.store;

  // Signed in through the browser road, as the stand-in's sign-in page sends back.
  AccountCenter& account = models.account();
  service.addAccount(QStringLiteral("Deniz"));
  account.startSignIn(false, false);
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<phase::Waiting>(account.phase()); }));
  QUrl back(QStringLiteral("pellavo://auth"));
  back.setQuery(QUrlQuery{{"request", service.maker().lastRequest()}, {"code", service.maker().issuedCode}});
  const int greeted = service.maker().count("/v1/app/hello");
  account.handleAuthURL(back);
  ASSERT_TRUE(waitUntil([&] { return account.token().has_value() && account.signedInUser().has_value(); }));
  // The new sign-in greets the service once on its own; the trial's greeting comes after.
  ASSERT_TRUE(waitUntil([&] { return service.maker().count("/v1/app/hello") > greeted; }));
  ASSERT_FALSE(store.installed().count(listed));

  ASSERT_TRUE(models.held().contents.launchStore);
  ASSERT_TRUE(models.held().contents.launchStore->testable());
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  Switcher& sw = static_cast<SwitcherAdapter&>(*made).switcher();
  const int hellos = service.maker().count("/v1/app/hello");
  const int lists = service.maker().count("/v1/store/items");
  LogCapture log;
  models.held().contents.launchStore->runTest(sw, false, true, false);
  ASSERT_TRUE(log.waitFor(QStringLiteral("[mağaza] deneme edinmesi: ")));
  EXPECT_GT(service.maker().count("/v1/app/hello"), hellos);
  EXPECT_GT(service.maker().count("/v1/store/items"), lists);
  EXPECT_TRUE(store.installed().count(listed));
  EXPECT_TRUE(log.contains(QStringLiteral(" → kuruldu")));
}

}  // namespace
}  // namespace pellavo::test
