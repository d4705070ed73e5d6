// The catalogue refresh against the stand-in: list queries by filter, the
// home page merged in, a closed store, refreshes queued one behind the
// other, the installed record and the creators of installed kits.

#include "store/tests/StoreFixture.h"
#include "kits/testing/KitKindsForTests.h"

#include <QUrlQuery>

namespace pellavo::test {

namespace {

using Phase = StoreCenter::Phase;

class StoreCatalogueTest : public StoreFixture {};

QList<QPair<QString, QString>> queryOf(const testing::StandInRequest& request) {
  return QUrlQuery(QString::fromUtf8(request.query)).queryItems(QUrl::FullyDecoded);
}

const testing::StandInRequest* lastTo(const testing::MakerStandIn& maker, const QByteArray& path) {
  const testing::StandInRequest* found = nullptr;
  for (const auto& r : maker.requests())
    if (r.path == path) found = &r;
  return found;
}

}  // namespace

TEST_F(StoreCatalogueTest, FiltersMakeTheListQueryAndTheListKey) {
  StoreCenter& s = makeStore();
  StoreCenter::Creator withSlug;
  withSlug.name = "Atölye";
  withSlug.slug = "atolye";
  StoreCenter::Creator withoutSlug;
  withoutSlug.name = "Adsız";
  struct Case {
    const char* name;
    std::optional<QString> kind;
    std::optional<StoreCenter::Creator> creator;
    std::optional<QString> query;
    QList<QPair<QString, QString>> sent;
    QString key;
    bool home;
  };
  const Case cases[] = {
      {"no filters", {}, {}, {}, {{"limit", "60"}}, "||", true},
      {"kind", "moment", {}, {}, {{"limit", "60"}, {"kind", "moment"}}, "moment||", false},
      {"creator with slug", {}, withSlug, {}, {{"limit", "60"}, {"creator", "atolye"}, {"sort", "popular"}}, "|atolye|", false},
      {"creator without slug", {}, withoutSlug, {}, {{"limit", "60"}}, "||", false},
      {"query trimmed", {}, {}, "  neon \n", {{"limit", "60"}, {"q", "neon"}}, "||neon", false},
      {"all three", "look", withSlug, "sıcak", {{"limit", "60"}, {"kind", "look"}, {"creator", "atolye"}, {"sort", "popular"}, {"q", "sıcak"}},
       "look|atolye|sıcak", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // browse() refreshes only on a change; set the filters straight through it,
    // from a state that differs, then wait for the refresh it started.
    s.browse(QStringLiteral("-"), std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !s.refreshing(); }));
    const int homes = requestsTo("/v1/store/home");
    s.browse(c.kind, c.creator, c.query);
    ASSERT_TRUE(waitUntil([&] { return !s.refreshing() && s.listedKey() == s.listKey(); }));
    EXPECT_EQ(s.listKey(), c.key);
    EXPECT_EQ(queryOf(*lastTo(service.maker(), "/v1/store/items")), c.sent);
    EXPECT_EQ(requestsTo("/v1/store/home") - homes, c.home ? 1 : 0);
  }
  // The same filters again (a creator object with the same slug, spaces around the query) start nothing.
  const int lists = requestsTo("/v1/store/items");
  StoreCenter::Creator sameSlug;
  sameSlug.name = "Başka ad";
  sameSlug.slug = "atolye";
  s.browse(QStringLiteral("look"), sameSlug, QStringLiteral(" sıcak "));
  EXPECT_FALSE(s.refreshing());
  s.browse(std::nullopt, std::nullopt, QStringLiteral("   "));
  ASSERT_TRUE(waitUntil([&] { return !s.refreshing(); }));
  EXPECT_EQ(s.query(), std::nullopt);
  EXPECT_EQ(requestsTo("/v1/store/items"), lists + 1);
}

TEST_F(StoreCatalogueTest, TheHomePageJoinsTheListWithoutDuplicates) {
  const QString a = listTransition("Alfa");
  const QString b = listTransition("Beta");
  StoreCenter& s = makeStore();
  // The stand-in's home lists every item twice (trending and new); the list holds only "Alfa".
  s.browse(std::nullopt, std::nullopt, QStringLiteral("Alfa"));
  ASSERT_TRUE(waitUntil([&] { return !s.refreshing(); }));
  s.browse(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return !s.refreshing() && s.listedKey() == "||"; }));
  ASSERT_EQ(s.items().size(), 2u);
  EXPECT_EQ(s.items()[0].id, a);
  EXPECT_EQ(s.items()[1].id, b);
  ASSERT_TRUE(s.home());
  EXPECT_EQ(s.phase(), Phase(store::phase::Ready{}));
  EXPECT_EQ(s.item(b)->title, "Beta");
  EXPECT_FALSE(s.item("yok"));
}

TEST_F(StoreCatalogueTest, AClosedStoreStaysClosedUntilItOpens) {
  listTransition("Alfa");
  StoreCenter& s = makeStore();
  service.listMissing = true;
  finish(s.sync());
  EXPECT_EQ(s.phase(), Phase(store::phase::Closed{}));
  EXPECT_TRUE(s.items().empty());
  EXPECT_EQ(s.listedKey(), "-");
  EXPECT_EQ(requestsTo("/v1/store/home"), 0);

  // The next refresh never shows loading over a closed store.
  service.listMissing = false;
  std::vector<Phase> seen;
  QObject::connect(&s, &StoreCenter::changed, &s, [&] { seen.push_back(s.phase()); });
  finish(s.sync());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Phase(store::phase::Loading{})), 0);
  EXPECT_EQ(s.phase(), Phase(store::phase::Ready{}));
  EXPECT_EQ(s.items().size(), 1u);

  // A failing refresh while items are shown changes nothing the user sees.
  const auto before = s.items();
  const QString key = s.listedKey();
  for (const testing::StandInReply& reply : {testing::StandInReply{200, "{}"}, testing::StandInReply{500, "{}"}}) {
    service.listReply = reply;
    finish(s.sync());
    EXPECT_EQ(s.items(), before);
    EXPECT_EQ(s.listedKey(), key);
    EXPECT_EQ(s.phase(), Phase(store::phase::Ready{}));
  }
}

TEST_F(StoreCatalogueTest, AnUnreadableOrFailedListShowsWhyOnlyWhenNothingIsShown) {
  StoreCenter& s = makeStore();
  // The list route of the stand-in is bypassed by a server that is not there.
  AccountSettings gone;
  gone.base = QUrl("http://127.0.0.1:9");
  gone.defaults = storeDefaults.get();
  gone.background = false;
  gone.watchers = false;
  AccountCenter nowhere(gone);
  StoreCenter offline(StoreCenter::Settings{[&nowhere]() -> AccountCenter& { return nowhere; }, storeDefaults.get(), 4, 60, &storeClock});
  finish(offline.sync());
  ASSERT_TRUE(std::holds_alternative<store::phase::Failed>(offline.phase()));
  // The face's title says the store was not reached; its line says what to do.
  EXPECT_EQ(std::get<store::phase::Failed>(offline.phase()).message, "İnternet bağlantını kontrol edip yeniden dene.");
  EXPECT_EQ(offline.listedKey(), "-");

  // An unreadable list while nothing is shown.
  service.listReply = testing::StandInReply{200, R"({"items":[]})"};
  finish(s.sync());
  ASSERT_TRUE(std::holds_alternative<store::phase::Failed>(s.phase()));
  EXPECT_EQ(std::get<store::phase::Failed>(s.phase()).message, "Mağaza okunamadı. Biraz sonra yeniden dene.");

  // A 404 once items are shown empties them and closes.
  service.listReply.reset();
  listTransition("Alfa");
  finish(s.sync());
  ASSERT_EQ(s.items().size(), 1u);
  service.listMissing = true;
  finish(s.sync());
  EXPECT_TRUE(s.items().empty());
  EXPECT_EQ(s.phase(), Phase(store::phase::Closed{}));
}

// The public list of a kind, as the editor's diagnostic modes ask for it:
// no bearer although the user is signed in, the account's language, and
// only a successful reply read as a list.
TEST_F(StoreCatalogueTest, ThePublicListOfAKindGoesWithoutTheAccount) {
  signIn();
  StoreCenter& s = makeStore();
  const QString id = listTransition("Alfa");
  const auto list = finish(s.listPublicKind(QStringLiteral("transition"), 100));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().id, id);
  const testing::StandInRequest* sent = lastTo(service.maker(), "/v1/store/items");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(queryOf(*sent), (QList<QPair<QString, QString>>{{"kind", "transition"}, {"limit", "100"}}));
  EXPECT_FALSE(sent->hasHeader("Authorization"));
  EXPECT_EQ(sent->header("X-Lang"), "tr");

  // A refusal whose body reads as a list is still no list.
  const struct {
    int status;
    QByteArray body;
  } failures[] = {{500, R"({"items":[]})"}, {401, R"({"items":[]})"}, {200, "<html>"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.status);
    service.listReply = testing::StandInReply{f.status, f.body};
    EXPECT_FALSE(finish(s.listPublicKind(QStringLiteral("transition"), 100)));
  }
}

TEST_F(StoreCatalogueTest, TwoCallersWaitForTheRunningRefreshAndThenForOneEach) {
  StoreCenter& s = makeStore();
  service.holdPath = "/v1/store/items";
  int ended = 0;
  QObject::connect(&s, &StoreCenter::refreshEnded, &s, [&] { ++ended; });
  auto first = s.sync();
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  bool secondDone = false, thirdDone = false;
  auto second = [&]() -> QCoro::Task<> {
    co_await s.sync();
    secondDone = true;
  }();
  auto third = [&]() -> QCoro::Task<> {
    co_await s.sync();
    thirdDone = true;
  }();
  // Nothing overlaps: one list request at a time.
  service.release();
  ASSERT_TRUE(waitUntil([&] { return ended == 1 && service.held() == 1; }));
  EXPECT_FALSE(secondDone);
  EXPECT_FALSE(thirdDone);
  service.release();
  ASSERT_TRUE(waitUntil([&] { return ended == 2 && service.held() == 1; }));
  EXPECT_TRUE(secondDone);
  EXPECT_FALSE(thirdDone);
  service.release();
  ASSERT_TRUE(waitUntil([&] { return thirdDone; }));
  EXPECT_EQ(ended, 3);
  EXPECT_EQ(requestsTo("/v1/store/items"), 3);
}

TEST_F(StoreCatalogueTest, InstalledFoldersMakeTheRecord) {
  const auto manifestAt = [&](const QString& folder, const QString& listing, const QString& kind) {
    KitManifest m;
    m.id = "store." + listing;
    m.version = "1.0.0";
    m.title = "Paket";
    m.contents = {{"moment", "moments/a.json", "A", {}, {}, {}, {}, {}}};
    m.origin = {kind, listing.isEmpty() ? std::nullopt : std::optional<QString>(listing), QString(64, 'c')};
    QDir().mkpath(folder + "/moments");
    write(folder + "/moments/a.json", "{}");
    ASSERT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
  };
  manifestAt(storeFolder("a1"), "listing-a", "store");
  manifestAt(storeFolder("a2"), "", "store");               // no listing
  manifestAt(storeFolder(".kurulum-x"), "listing-h", "store");  // half-finished install
  manifestAt(storeFolder("a3"), "listing-d", "draft");      // not a store package
  StoreCenter& s = makeStore();
  int changes = 0;
  QObject::connect(&s, &StoreCenter::changed, &s, [&] { ++changes; });
  s.rebuildInstalled();
  ASSERT_EQ(s.installed().size(), 1u);
  EXPECT_EQ(s.installed().begin()->first, "listing-a");
  EXPECT_EQ(s.installed().begin()->second.dir, storeFolder("a1"));
  // An unchanged rebuild still tells the views.
  changes = 0;
  s.rebuildInstalled();
  EXPECT_GE(changes, 1);
}

TEST_F(StoreCatalogueTest, CreatorsComeFromTheCacheTheListOrThePackageFolder) {
  const QString id = listTransition("Alfa");
  // Kept: a transient account's installs do not outlive its run.
  makeAccount(true);
  signIn();
  StoreCenter& s = makeStore();
  finish(s.acquireItem(listed(id)));
  ASSERT_EQ(s.installed().count(id), 1u);
  const QString creatorFile = storeFolder(id) + "/.creator.json";
  // Written once by the install; the same creator is not written again within the run.
  ASSERT_TRUE(QFile::exists(creatorFile));
  QFile::remove(creatorFile);
  finish(s.sync());
  EXPECT_FALSE(QFile::exists(creatorFile));
  // A changed creator on the server rewrites it.
  service.listing(id)->item["creator"] = QJsonObject{{"name", ""}, {"handle", "yeni"}, {"slug", "yeni"}};
  finish(s.sync());
  ASSERT_TRUE(QFile::exists(creatorFile));
  EXPECT_EQ(s.creatorForSource("store." + id)->displayName(), "@yeni");

  // A fresh store (a new run) reads the folder's file; without one, the manifest's author.
  StoreCenter later(StoreCenter::Settings{[a = account.get()]() -> AccountCenter& { return *a; }, storeDefaults.get(), 4, 60, &storeClock});
  later.rebuildInstalled();
  EXPECT_EQ(later.creatorForSource("store." + id)->handle, "yeni");
  StoreCenter again(StoreCenter::Settings{[a = account.get()]() -> AccountCenter& { return *a; }, storeDefaults.get(), 4, 60, &storeClock});
  again.rebuildInstalled();
  QFile::remove(creatorFile);
  EXPECT_EQ(again.creatorForSource("store." + id)->name, "Atölye");
  write(creatorFile, R"({"name":"Dosyadan"})");
  EXPECT_EQ(again.creatorForSource("store." + id)->name, "Dosyadan");  // the fallback was not cached

  EXPECT_FALSE(again.creatorForSource(id));  // no "store." prefix
  EXPECT_FALSE(again.creatorForSource("store.bilinmeyen"));
}

}  // namespace pellavo::test

namespace pellavo::test {

TEST_F(StoreCatalogueTest, PublicationRecordsFollowTheSignedInOwnerAndTheServersList) {
  const auto draft = [&](const QString& name, const QByteArray& record) {
    const QString folder = package(name, {{"moments/a.json", "{}"}}, {{"moment", "moments/a.json", "A"}});
    const QString target = root() + "/drafts/local." + name;
    QDir().mkpath(root() + "/drafts");
    EXPECT_TRUE(QDir().rename(folder, target));
    if (!record.isEmpty()) write(target + "/.store.json", record);
    return target;
  };
  const QString listed = listTransition("Listed");
  const auto record = [](const QString& item, const QString& owner) {
    return store::writePublished({item, "s", "1.0.0", QString(64, 'd'), owner, "2026-03-01T12:00:00Z"});
  };
  const QString mine = draft("mine", record("gone-item", "u1"));
  draft("other", record(listed, "u9"));                     // another account's record
  draft("broken", R"({"item":"x","slug":"s"})");            // lacks members
  draft("garbage", "not json");
  StoreCenter& s = makeStore();
  s.rebuildInstalled();
  EXPECT_TRUE(s.published().empty());  // signed out: no records count
  signIn();  // the stand-in's first account is "u1"
  s.rebuildInstalled();
  ASSERT_EQ(s.published().size(), 1u);
  EXPECT_EQ(s.published().begin()->first, "local.mine");
  int changes = 0;
  QObject::connect(&s, &StoreCenter::changed, &s, [&] { ++changes; });
  // The account's own items no longer list "gone-item": the record and its file go.
  finish(s.sync());
  EXPECT_TRUE(s.published().empty());
  EXPECT_FALSE(QFile::exists(mine + "/.store.json"));
  EXPECT_GT(changes, 0);
}

}  // namespace pellavo::test
