// The account's library installed here: what is skipped, one failing install
// among others, duplicates, removed items and their way back, the one-run
// guard, and the background loop that runs it.

#include "store/tests/StoreFixture.h"

#include "test/support/LogCapture.h"

namespace pellavo::test {

namespace {

class StoreLibraryTest : public StoreFixture {
 protected:
  QJsonObject acquisition(const QString& id, const QString& source, std::optional<QString> item) {
    QJsonObject a{{"id", id}, {"source", source}};
    if (item) a.insert("item", service.itemFor(*item, token));
    return a;
  }
};

}  // namespace

TEST_F(StoreLibraryTest, MissingAcquisitionsInstallOneByOneAndAFailureEndsNothing) {
  const QString a = listTransition("Alfa"), b = listTransition("Beta"), c = listTransition("Gamma");
  signIn();
  for (const QString& id : {a, b, c}) service.acquire(token, id);
  service.packageReplies.insert(b, {500, R"({"error":{"code":"broken","message":"Paket sunucuda bozuk."}})"});
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  LogCapture log;
  finish(s.syncLibrary());
  EXPECT_EQ(s.installed().count(a), 1u);
  EXPECT_EQ(s.installed().count(b), 0u);
  EXPECT_EQ(s.installed().count(c), 1u);
  EXPECT_EQ(s.problems().value(b), "Paket sunucuda bozuk.");
  // This road logs the service's own refusals too, with the item's title.
  EXPECT_TRUE(log.contains("[mağaza] hesaptan kurulamadı: Beta · "));
  EXPECT_TRUE(log.contains("[mağaza] hesaptan kuruldu: Alfa"));
  EXPECT_TRUE(log.contains("[mağaza] hesaptan kuruldu: Gamma"));
  EXPECT_EQ(ports["transition"].installs.size(), 2u);
  EXPECT_EQ(s.library().size(), 3u);
  EXPECT_TRUE(s.busy().isEmpty());
  EXPECT_FALSE(s.syncing());

  // The next run tries the failed one again and leaves the others alone.
  service.packageReplies.clear();
  finish(s.syncLibrary());
  EXPECT_EQ(s.installed().count(b), 1u);
  EXPECT_EQ(requestsTo("/v1/store/items/" + a.toUtf8() + "/package"), 1);
}

TEST_F(StoreLibraryTest, OwnerEntriesMissingItemsRemovedItemsAndDuplicatesAreSkipped) {
  const QString own = listTransition("Kendi"), gone = listTransition("Silinen"), twice = listTransition("Iki");
  signIn();
  service.acquire(token, twice);
  service.acquire(token, gone);
  service.acquire(token, own);
  service.libraryOverride = QJsonArray{acquisition("e1", "owner", own), acquisition("e2", "purchase", std::nullopt),
                                       acquisition("e3", "purchase", gone), acquisition("e4", "purchase", twice),
                                       acquisition("e5", "gift", twice)};
  (void)storeDefaults->set("store.removedHere", QJsonArray{gone});
  StoreCenter& s = makeStore();
  EXPECT_TRUE(s.removedHere().contains(gone));
  LogCapture log;
  finish(s.syncLibrary());
  EXPECT_EQ(s.installed().count(own), 0u);   // the account's own listing is not installed from the account
  EXPECT_EQ(s.installed().count(gone), 0u);  // removed from this computer
  EXPECT_EQ(s.installed().count(twice), 1u);
  EXPECT_EQ(requestsTo("/v1/store/items/" + twice.toUtf8() + "/package"), 1);  // the duplicate found it installed
  ASSERT_EQ(s.library().size(), 3u);  // owner and item-less entries are not listed
  EXPECT_EQ(s.library()[0].id, gone);
  EXPECT_TRUE(s.problems().isEmpty());

  // An owner entry's creator is still recorded once its package is here.
  finish(s.acquireItem(listed(own)));
  QFile::remove(storeFolder(own) + "/.creator.json");
  service.libraryOverride = QJsonArray{acquisition("e1", "owner", own)};
  service.listing(own)->item["creator"] = QJsonObject{{"name", "Yeni Ad"}};
  service.libraryOverride = QJsonArray{acquisition("e1", "owner", own)};
  finish(s.syncLibrary());
  EXPECT_TRUE(QFile::exists(storeFolder(own) + "/.creator.json"));
  EXPECT_TRUE(s.library().empty());
}

TEST_F(StoreLibraryTest, SignedOutOrFailingRequestsChangeNothing) {
  const QString a = listTransition("Alfa");
  StoreCenter& s = makeStore();
  finish(s.syncLibrary());
  EXPECT_EQ(requestsTo("/v1/store/library"), 0);
  signIn();
  service.acquire(token, a);
  service.libraryOverride = QJsonArray{acquisition("e1", "purchase", a)};
  service.packageReplies.insert(a, {503, "{}"});
  finish(s.syncLibrary());
  ASSERT_EQ(s.library().size(), 1u);
  // An unreadable reply keeps the library as it was; an empty one empties it.
  service.libraryOverride = QJsonArray{QJsonObject{{"id", "x"}}};
  finish(s.syncLibrary());
  EXPECT_EQ(s.library().size(), 1u);
  service.libraryOverride = QJsonArray{};
  finish(s.syncLibrary());
  EXPECT_TRUE(s.library().empty());
}

TEST_F(StoreLibraryTest, ASecondRunWhileOneIsUnderWayReturnsAtOnce) {
  const QString a = listTransition("Alfa");
  signIn();
  service.acquire(token, a);
  StoreCenter& s = makeStore();
  service.holdPath = "/v1/store/library";
  auto first = s.syncLibrary();
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  EXPECT_TRUE(s.syncing());
  finish(s.syncLibrary());
  EXPECT_EQ(requestsTo("/v1/store/library"), 1);
  service.holdPath.clear();
  service.release();
  ASSERT_TRUE(waitUntil([&] { return !s.syncing(); }));
  EXPECT_EQ(s.installed().count(a), 1u);
}

TEST_F(StoreLibraryTest, GettingARemovedItemAgainTakesItOutOfTheRemovedSet) {
  const QString a = listTransition("Alfa"), b = listTransition("Beta");
  makeAccount(true);  // keeps its records, as with the real service
  signIn();
  (void)storeDefaults->set("store.removedHere", QJsonArray{b, a});
  StoreCenter& s = makeStore();
  // The claim fails, yet the item stays out of the set and the setting was rewritten first.
  service.acquireReplies.insert(a, {500, "{}"});
  finish(s.acquireItem(listed(a)));
  EXPECT_FALSE(s.removedHere().contains(a));
  EXPECT_EQ(storeDefaults->stringList("store.removedHere"), QStringList{b});
  service.acquireReplies.clear();
  finish(s.acquireItem(listed(a)));
  EXPECT_EQ(s.installed().count(a), 1u);
  finish(s.syncLibrary());
  EXPECT_EQ(s.installed().count(a), 1u);

  // A transient account writes nothing.
  makeAccount(false);
  signIn("Ece");
  StoreCenter transient(StoreCenter::Settings{[a = account.get()]() -> AccountCenter& { return *a; }, storeDefaults.get(), 4, 60, &storeClock});
  finish(transient.acquireItem(listed(b)));
  EXPECT_EQ(storeDefaults->stringList("store.removedHere"), QStringList{b});
}

TEST_F(StoreLibraryTest, TheLoopSyncsAfterItsFirstPauseAndAgainAfterEachCycle) {
  const QString a = listTransition("Alfa");
  signIn();
  service.acquire(token, a);
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  s.attach(sw);  // a second attach starts no second loop
  EXPECT_TRUE(s.attached());
  ASSERT_EQ(storeClock.pending(), 1);
  EXPECT_EQ(storeClock.nextDelay(), 4.0);
  EXPECT_EQ(requestsTo("/v1/store/library"), 0);
  storeClock.advance(4);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/store/library") == 1 && storeClock.pending() == 1; }));
  EXPECT_EQ(s.installed().count(a), 1u);
  EXPECT_EQ(storeClock.nextDelay(), 60.0);
  storeClock.advance(59);
  QCoreApplication::processEvents();
  EXPECT_EQ(requestsTo("/v1/store/library"), 1);
  storeClock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/store/library") == 2; }));
  // The scene origins follow the switcher while it lives.
  EXPECT_TRUE(s.sceneOrigins().has_value());
}

}  // namespace pellavo::test

namespace pellavo::test {

// A package this studio is too old for: refused once, with its reason on the
// item, and not fetched again by later runs until its listing changes.
TEST_F(StoreLibraryTest, APackageForANewerStudioIsFetchedOnceUntilItsListingChanges) {
  const auto [id, folder] = listRequiring("99.0");
  signIn();
  service.acquire(token, id);
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  const QByteArray route = "/v1/store/items/" + id.toUtf8() + "/package";
  finish(s.syncLibrary());
  const QString why = "Bu paket Pellavo 99.0 ya da sonrasını istiyor. Uygulamayı güncelleyince kurabilirsin.";
  EXPECT_EQ(s.problems().value(id), why);
  finish(s.syncLibrary());
  finish(s.syncLibrary());
  EXPECT_EQ(requestsTo(route), 1);
  EXPECT_EQ(s.problems().value(id), why);

  // A new package on the listing is tried again, and this one installs.
  requireApp(folder, "0.1");
  ASSERT_TRUE(service.updatePackage(id, folder, "1.0.1"));
  finish(s.syncLibrary());
  EXPECT_EQ(requestsTo(route), 2);
  EXPECT_EQ(s.installed().count(id), 1u);
}

// A transient account (the stand-in) adds a store kit's items for its run
// only. The next run's store does not take the package for one whose items
// are in the studio: it shows the item as the account's, and its library
// run installs it and adds its items again.
TEST_F(StoreLibraryTest, AfterARestartATransientRunsKitIsInstalledAndAddedAgain) {
  const QString id = listTransition("Alfa");
  signIn();
  Switcher& sw = start();
  StoreCenter& first = makeStore();
  first.attach(sw);
  finish(first.acquireItem(listed(id)));
  ASSERT_EQ(first.installed().count(id), 1u);
  EXPECT_EQ(ports["transition"].saves, std::vector<bool>{false});
  first.rebuildInstalled();
  EXPECT_EQ(first.installed().count(id), 1u);  // this run's own mark
  store.reset();

  ports["transition"].entries.clear();  // what an unsaved add leaves after a restart
  StoreCenter& later = makeStore();
  later.attach(sw);
  later.rebuildInstalled();
  EXPECT_EQ(later.installed().count(id), 0u);
  finish(later.syncLibrary());
  EXPECT_EQ(later.installed().count(id), 1u);
  EXPECT_EQ(requestsTo("/v1/store/items/" + id.toUtf8() + "/package"), 2);
  ASSERT_EQ(ports["transition"].entries.size(), 1u);

  // A kept account's install has no mark: every later run counts it.
  QFile::remove(storeFolder(id) + "/" + StoreCenter::kRunMarkFile);
  StoreCenter kept(StoreCenter::Settings{[a = account.get()]() -> AccountCenter& { return *a; }, storeDefaults.get(), 4, 60, &storeClock});
  kept.rebuildInstalled();
  EXPECT_EQ(kept.installed().count(id), 1u);
}

}  // namespace pellavo::test
