// The two once-per-installation passes: the sweep of store packages nothing
// uses any more, and the return of the official backgrounds and pages that
// used to be built in.

#include "store/tests/StoreRemovalFixture.h"

#include "test/support/LogCapture.h"

namespace pellavo::test {

namespace {

class StoreSweepTest : public StoreRemovalFixture {
 protected:
  // A listing of one item of `kind` by the maker's own creator (or another).
  QString listOfficial(const QString& title, const QString& kind, bool official = true) {
    const QString path = kind + "s/" + title.toLower() + ".json";
    const QString id = service.addPackage(package(title, {{path, R"({"title":"T"})"}}, {{kind, path, title}}));
    service.listing(id)->item["creator"] =
        QJsonObject{{"id", "creator-pellavo"}, {"slug", "pellavo"}, {"name", "Pellavo"}, {"official", official}};
    return id;
  }
  bool flag(const char* key) const { return storeDefaults->boolean(key).value_or(false); }
};

}  // namespace

TEST_F(StoreSweepTest, TheFirstAttachSweepsOrphansOnceAndAForcedSweepIgnoresTheFlag) {
  keptAccount();
  const QString orphan = placeStorePackage({"look", "lens"});
  const QString withScene = placeStorePackage({"look", "scene"});
  const QString used = placeStorePackage({"look"});
  const QString onAir = placeStorePackage({"background"});
  addEntry("look", "store." + used, itemFolder("store." + used, "aaaaaaaaaaaa"));
  itemFolder("store." + orphan, "bbbbbbbbbbbb");
  Switcher& sw = start();
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = "Yayında";
  scene.origin = SceneOrigin{"store." + onAir, "1.0.0", "backgrounds/oge1.json", QString(64, QLatin1Char('c'))};
  sw.sceneList().addScene(scene);
  StoreCenter& s = makeRemovingStore();
  LogCapture log;
  s.attach(sw);
  EXPECT_FALSE(QFileInfo::exists(storeFolder(orphan)));
  EXPECT_FALSE(QFileInfo::exists(root() + "/installed/store." + orphan));
  EXPECT_TRUE(s.removedHere().contains(orphan));
  EXPECT_TRUE(storeDefaults->stringList("store.removedHere").value_or(QStringList{}).contains(orphan));
  EXPECT_EQ(log.count("[mağaza] bu bilgisayardan kaldırıldı: "), 1);
  for (const QString& kept : {withScene, used, onAir}) EXPECT_EQ(s.installed().count(kept), 1u);
  EXPECT_TRUE(flag("store.orphansSwept"));

  // Once done, an unforced sweep does nothing; a forced one runs and leaves the flag as it is.
  const QString later = placeStorePackage({"look"});
  s.sweepOrphans(false);
  EXPECT_TRUE(QFileInfo::exists(storeFolder(later)));
  (void)storeDefaults->set("store.orphansSwept", QJsonValue::Undefined);
  s.sweepOrphans(true);
  EXPECT_FALSE(QFileInfo::exists(storeFolder(later)));
  EXPECT_FALSE(storeDefaults->contains("store.orphansSwept"));
  EXPECT_TRUE(QFileInfo::exists(storeFolder(withScene)));
}

TEST_F(StoreSweepTest, WithoutScenesOrWithATransientAccountTheSweepWaits) {
  const QString orphan = placeStorePackage({"look"});
  // Before the studio is attached the scenes are unknown.
  keptAccount();
  StoreCenter& s = makeRemovingStore();
  s.sweepOrphans(false);
  EXPECT_TRUE(QFileInfo::exists(storeFolder(orphan)));
  EXPECT_FALSE(flag("store.orphansSwept"));
  s.setSceneOrigins([] { return std::optional<std::vector<SceneOrigin>>{}; });
  s.sweepOrphans(true);
  EXPECT_TRUE(QFileInfo::exists(storeFolder(orphan)));

  // A transient account keeps nothing of this computer's state: no pass at all.
  store.reset();
  account.reset();
  makeAccount(false);
  StoreCenter& t = makeRemovingStore();
  t.setSceneOrigins([] { return std::vector<SceneOrigin>{}; });
  t.sweepOrphans(false);
  EXPECT_TRUE(QFileInfo::exists(storeFolder(orphan)));
  EXPECT_FALSE(flag("store.orphansSwept"));
}

TEST_F(StoreSweepTest, OnlyOfficialBackgroundsAndPagesComeBackAndNotWhatWasRemovedOrIsHere) {
  const QString back = listOfficial("Gece", "background");
  const QString page = listOfficial("Vitrin", "page");
  const QString here = listOfficial("Zaten", "background");
  const QString removed = listOfficial("Silinen", "page");
  const QString other = listOfficial("Baskasi", "background", false);
  const QString moment = listOfficial("Parilti", "moment");
  keptAccount();
  signIn();
  Switcher& sw = start();
  ASSERT_FALSE(sw.sceneList().scenes().empty());
  StoreCenter& s = makeRemovingStore();
  s.attach(sw);
  finish(s.acquireItem(listed(here)));
  ASSERT_EQ(s.installed().count(here), 1u);
  (void)storeDefaults->set("store.removedHere", QJsonArray{removed});
  store.reset();
  StoreCenter& r = makeRemovingStore();
  r.attach(sw);
  LogCapture log;
  finish(r.restoreBuiltins());
  EXPECT_EQ(r.installed().count(back), 1u);
  EXPECT_EQ(r.installed().count(page), 1u);
  for (const QString& id : {removed, other, moment}) EXPECT_EQ(r.installed().count(id), 0u);
  EXPECT_EQ(requestsTo("/v1/store/items/" + here.toUtf8() + "/acquire"), 1);  // the first get only
  EXPECT_EQ(log.count("[mağaza] eskiden gömülü olan içerik geri getirildi: "), 2);
  EXPECT_TRUE(log.contains("geri getirildi: Gece"));
  EXPECT_TRUE(log.contains("geri getirildi: Vitrin"));
  EXPECT_TRUE(flag("store.builtinsRestored"));
  // The request asked the maker's creator, at most a list's worth.
  bool asked = false;
  for (const auto& request : service.maker().requests())
    if (request.path == "/v1/store/items" && request.query.contains("creator=pellavo")) {
      asked = true;
      EXPECT_TRUE(request.query.contains("limit=60"));
    }
  EXPECT_TRUE(asked);

  // Done once: later cycles ask nothing.
  const int lists = requestsTo("/v1/store/items");
  finish(r.restoreBuiltins());
  EXPECT_EQ(requestsTo("/v1/store/items"), lists);
}

TEST_F(StoreSweepTest, AFailedAttemptIsLoggedAndStillCountsAsDone) {
  const QString back = listOfficial("Gece", "background");
  service.packageReplies.insert(back, {500, "{}"});
  keptAccount();
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeRemovingStore();
  s.attach(sw);
  LogCapture log;
  finish(s.restoreBuiltins());
  EXPECT_EQ(s.installed().count(back), 0u);
  EXPECT_FALSE(s.problems().value(back).isEmpty());
  EXPECT_TRUE(log.contains("[mağaza] eskiden gömülü olan içerik geri getirildi: Gece"));
  EXPECT_TRUE(flag("store.builtinsRestored"));
}

TEST_F(StoreSweepTest, TheRestoreStaysPendingUntilItCanCompleteACheck) {
  const QString moment = listOfficial("Parilti", "moment");
  const QString other = listOfficial("Baskasi", "page", false);
  keptAccount();
  Switcher& sw = start();
  StoreCenter& s = makeRemovingStore();
  s.attach(sw);

  // Signed out: no request, still pending.
  finish(s.restoreBuiltins());
  EXPECT_EQ(requestsTo("/v1/store/items"), 0);
  EXPECT_FALSE(flag("store.builtinsRestored"));

  signIn();
  // A failing or unreadable list, and a list without an official background or page, leave it pending.
  service.listReply = testing::StandInReply{500, "{}"};
  finish(s.restoreBuiltins());
  service.listReply = testing::StandInReply{200, R"({"items":[{"id":"x"}],"open":true})"};
  finish(s.restoreBuiltins());
  service.listReply.reset();
  finish(s.restoreBuiltins());
  EXPECT_EQ(requestsTo("/v1/store/items"), 3);
  EXPECT_FALSE(flag("store.builtinsRestored"));
  EXPECT_EQ(s.installed().count(moment) + s.installed().count(other), 0u);

  // Only temporary scenes: done without asking.
  for (const StudioScene& scene : sw.sceneList().scenes()) sw.sceneList().transient.insert(scene.id);
  finish(s.restoreBuiltins());
  EXPECT_EQ(requestsTo("/v1/store/items"), 3);
  EXPECT_TRUE(flag("store.builtinsRestored"));
}

TEST_F(StoreSweepTest, ATransientAccountNeverRestores) {
  listOfficial("Gece", "background");
  signIn();  // the stand-in is not the configured service: transient
  Switcher& sw = start();
  StoreCenter& s = makeRemovingStore();
  s.attach(sw);
  finish(s.restoreBuiltins());
  EXPECT_EQ(requestsTo("/v1/store/items"), 0);
  EXPECT_FALSE(flag("store.builtinsRestored"));
}

}  // namespace pellavo::test
