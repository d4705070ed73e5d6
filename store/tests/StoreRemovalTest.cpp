// Store kits leaving this computer: which packages may go, a whole kit's
// items out of every kind library, the release of item folders and packages
// nothing uses, the guard against folders that lead outside, the package
// deletion's identifier form, and the transition removal of the settings.

#include "store/tests/StoreRemovalFixture.h"

#include "test/support/LogCapture.h"
#include "kits/testing/KitKindsForTests.h"

#include <QFile>

namespace pellavo::test {

namespace {

using StoreRemovalTest = StoreRemovalFixture;

struct CanRemoveCase {
  const char* name;
  QStringList types;
  bool installed;
  bool removable;
};

}  // namespace

TEST_F(StoreRemovalTest, OnlyInstalledPackagesOfLibraryKindsMayGo) {
  QStringList everyKind;
  for (const KitKind& kind : test::allKitKinds()) everyKind << kind.id;
  const CanRemoveCase cases[] = {
      {"looks and lenses", {"look", "lens"}, true, true},
      {"every library kind", everyKind, true, true},
      {"a scene among them", {"look", "scene"}, true, false},
      {"a type this version does not know", {"look", "hologram"}, true, false},
      {"no items", {}, true, false},
      {"not installed", {"look"}, false, false},
  };
  StoreCenter& s = makeRemovingStore();
  for (const CanRemoveCase& c : cases) {
    const QString id = placeStorePackage(c.types);
    if (!c.installed) QDir(storeFolder(id)).removeRecursively();
    s.rebuildPackages();
    EXPECT_EQ(s.canRemoveHere(id), c.removable) << c.name;
  }
}

TEST_F(StoreRemovalTest, APackageThatBringsASceneIsNeverRemovedHere) {
  StoreCenter& s = makeRemovingStore();
  s.setSceneOrigins([] { return std::vector<SceneOrigin>{}; });
  const QString id = placeStorePackage({"look", "scene"});
  s.rebuildPackages();
  const QString folder = itemFolder("store." + id, "aaaaaaaaaaaa");
  addEntry("look", "store." + id, folder);
  LogCapture log;
  s.removeHere(id);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(storeFolder(id)));
  EXPECT_TRUE(QFileInfo::exists(folder));
  EXPECT_FALSE(s.removedHere().contains(id));
  EXPECT_FALSE(log.contains("[mağaza]"));
}

namespace {

// The real road: a kit of every library kind got from the stand-in, then
// removed from this computer; with a kept account the removal is remembered
// in the settings, with a transient one only for the run.
class StoreRemoveKitTest : public StoreRemovalFixture, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(StoreRemoveKitTest, RemovingAKitTakesEveryItemOutAndThePackageGoes) {
  const bool kept = GetParam();
  std::map<QString, QByteArray> files;
  std::vector<ItemSpec> items;
  for (const KitKind& kind : test::allKitKinds()) {
    const QString path = kind.folder + "/oge.json";
    files[path] = R"({"title":"T"})";
    items.push_back({kind.id, path, kind.id});
  }
  const QString id = service.addPackage(package("Hepsi", files, items));
  if (kept) keptAccount();
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeRemovingStore();
  s.attach(sw);
  finish(s.sync());
  finish(s.acquireItem(listed(id)));
  ASSERT_TRUE(s.problems().isEmpty()) << s.problems().value(id).toStdString();
  ASSERT_TRUE(s.canRemoveHere(id));
  const QString package = "store." + id;
  const QString copies = root() + "/installed/" + package;
  ASSERT_TRUE(QFileInfo::exists(copies));
  calls.clear();
  const int before = revisions;
  LogCapture log;
  s.removeHere(id);

  QStringList expected;
  for (const KitKind& kind : test::allKitKinds()) {
    const QString entry = kitItemID(package, kind.folder + "/oge.json");
    if (kind.id == "page") expected << "close:" + entry;
    if (kind.id == "interaction") expected << "end:" + entry;
    expected << kind.id + ":" + entry;
    EXPECT_TRUE(ports[kind.id].entries.empty()) << kind.id.toStdString();
  }
  EXPECT_EQ(calls, expected);  // kind order; the page closed and the run ended before their removal
  EXPECT_TRUE(log.contains("[sayfa] kaldırıldı: " + kitItemID(package, "pages/oge.json")));
  EXPECT_TRUE(log.contains("[etkileşim] kaldırıldı: " + kitItemID(package, "interactions/oge.json")));
  EXPECT_EQ(revisions, before + 2);
  EXPECT_EQ(log.count("[mağaza] bu bilgisayardan kaldırıldı: Hepsi"), 1);
  EXPECT_FALSE(QFileInfo::exists(storeFolder(id)));
  EXPECT_FALSE(QFileInfo::exists(copies));
  EXPECT_EQ(s.installed().count(id), 0u);
  EXPECT_TRUE(s.removedHere().contains(id));
  const QStringList saved = storeDefaults->stringList("store.removedHere").value_or(QStringList{});
  EXPECT_EQ(saved.contains(id), kept);

  // The account's library does not bring it back.
  service.acquire(token, id);
  finish(s.syncLibrary());
  EXPECT_EQ(s.installed().count(id), 0u);
  EXPECT_EQ(requestsTo("/v1/store/items/" + id.toUtf8() + "/package"), 1);
  // Getting it again does.
  finish(s.acquireItem(listed(id)));
  EXPECT_EQ(s.installed().count(id), 1u);
  EXPECT_FALSE(s.removedHere().contains(id));
}

INSTANTIATE_TEST_SUITE_P(Accounts, StoreRemoveKitTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Kept" : "Transient"; });

TEST_F(StoreRemovalTest, APageOrInteractionNotInItsLibraryIsNeitherSweptNorLogged) {
  StoreCenter& s = makeRemovingStore();
  s.setSceneOrigins([] { return std::vector<SceneOrigin>{}; });
  LogCapture log;
  EXPECT_FALSE(s.removePage("kit:store.x/yok"));
  EXPECT_FALSE(s.removeInteraction("kit:store.x/yok"));
  // The page view and the runs are still asked: a page on air may have left its library already.
  EXPECT_EQ(calls, (QStringList{"close:kit:store.x/yok", "page:kit:store.x/yok", "end:kit:store.x/yok",
                                "interaction:kit:store.x/yok"}));
  EXPECT_EQ(revisions, 0);
  EXPECT_FALSE(log.contains("kaldırıldı"));
}

namespace {

// One entry leaving its library and what its folder, its package folder
// under installed/ and its store package do.
struct SweepCase {
  const char* name;
  bool sharedFolder;      // another entry lists the same folder
  bool siblingEntry;      // another entry of the package has a folder of its own
  bool sceneOnFolder;     // a scene of the package has the folder's revision
  bool sceneOnPackage;    // a scene of the package has another revision
  bool originsUnknown;    // no scenes can be read
  bool folderKept, parentKept, packageKept;
};

}  // namespace

TEST_F(StoreRemovalTest, AFolderAndItsPackageGoOnlyWhenNothingUsesThem) {
  const SweepCase cases[] = {
      {"nothing uses it", false, false, false, false, false, false, false, false},
      {"another entry lists the folder", true, false, false, false, false, true, true, true},
      {"a scene uses the folder", false, false, true, false, false, true, true, true},
      {"a scene uses the package", false, false, false, true, false, false, false, true},
      {"another entry of the package", false, true, false, false, false, false, true, true},
      {"scenes unknown", false, false, false, false, true, true, true, true},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& [kind, port] : ports) port.entries.clear();
    store.reset();
    StoreCenter& s = makeRemovingStore();
    const QString id = placeStorePackage({"look", "lens"});
    const QString package = "store." + id;
    const QString revision = "cafebabe0123" + QString(52, QLatin1Char('f'));
    const QString folder = itemFolder(package, revision.left(12));
    const QString parent = root() + "/installed/" + package;
    write(parent + "/.gizli", "x");  // dot-files do not keep a package folder
    const KitLibraryEntry leaving = addEntry("look", package, folder, revision);
    ports["look"].entries.clear();
    if (c.sharedFolder) addEntry("lens", package, folder, revision);
    if (c.siblingEntry) addEntry("lens", package, itemFolder(package, "0123456789ab"));
    std::vector<SceneOrigin> origins;
    if (c.sceneOnFolder) origins.push_back({package, "1.0.0", "scenes/s.json", revision});
    if (c.sceneOnPackage) origins.push_back({package, "1.0.0", "scenes/s.json", QString(64, QLatin1Char('9'))});
    const bool unknown = c.originsUnknown;
    s.setSceneOrigins([=]() -> std::optional<std::vector<SceneOrigin>> {
      if (unknown) return std::nullopt;
      return origins;
    });
    s.rebuildPackages();
    s.sweepUnused(leaving);
    EXPECT_EQ(QFileInfo::exists(folder), c.folderKept);
    EXPECT_EQ(QFileInfo::exists(parent), c.parentKept);
    EXPECT_EQ(QFileInfo::exists(storeFolder(id)), c.packageKept);
    EXPECT_EQ(s.installed().count(id) > 0, c.packageKept);
    EXPECT_EQ(s.removedHere().contains(id), !c.packageKept);
  }
}

// An entry that names its whole package folder leaves what other entries and
// the package's scenes still use inside it.
TEST_F(StoreRemovalTest, APackageFolderNamedByAnEntryKeepsWhatIsStillUsedInside) {
  StoreCenter& s = makeRemovingStore();
  const QString id = placeStorePackage({"look", "lens"});
  const QString package = "store." + id;
  const QString whole = root() + "/installed/" + package;
  const QString inside = itemFolder(package, "aaaaaaaaaaaa");
  KitLibraryEntry leaving = addEntry("look", package, whole);
  ports["look"].entries.clear();
  std::vector<SceneOrigin> origins;
  s.setSceneOrigins([&] { return std::optional<std::vector<SceneOrigin>>(origins); });
  s.rebuildPackages();

  addEntry("lens", package, inside);
  s.sweepUnused(leaving);
  EXPECT_TRUE(QFileInfo::exists(inside));

  ports["lens"].entries.clear();
  origins.push_back({package, "1.0.0", "scenes/s.json", QString(64, QLatin1Char('9'))});
  s.sweepUnused(leaving);
  EXPECT_TRUE(QFileInfo::exists(inside));

  origins.clear();
  s.sweepUnused(leaving);
  EXPECT_FALSE(QFileInfo::exists(whole));
  EXPECT_TRUE(QFileInfo::exists(root() + "/installed"));  // never the root of the copies itself
  EXPECT_FALSE(QFileInfo::exists(storeFolder(id)));
}

TEST_F(StoreRemovalTest, AFolderOutsideInstalledIsNeverDeleted) {
  StoreCenter& s = makeRemovingStore();
  s.setSceneOrigins([] { return std::vector<SceneOrigin>{}; });
  const QString draft = root() + "/drafts/local.taslak";
  write(draft + "/looks/oge.json", "{}");
  KitLibraryEntry e = addEntry("look", "local.taslak", draft);
  ports["look"].entries.clear();
  LogCapture log;
  s.sweepUnused(e);
  EXPECT_TRUE(QFileInfo::exists(draft + "/looks/oge.json"));
  EXPECT_FALSE(log.contains("[mağaza]"));  // not ours to judge: no line either
  // Written with ".." to look like one of ours, it still resolves outside.
  e.folder = root() + "/installed/../drafts/local.taslak";
  s.sweepUnused(e);
  EXPECT_TRUE(QFileInfo::exists(draft + "/looks/oge.json"));
}

// An index entry is an editable file: a folder in it that is a link (or lies
// under one) must not take the link's target with it.
TEST_F(StoreRemovalTest, LinksLeadingOutsideAreKeptAndNamed) {
  struct Case {
    const char* name;
    bool linkIsPackageFolder;  // installed/store.<id> itself, else the item folder below it
  };
  for (const Case c : {Case{"item folder", false}, Case{"package folder", true}}) {
    SCOPED_TRACE(c.name);
    store.reset();
    StoreCenter& s = makeRemovingStore();
    s.setSceneOrigins([] { return std::vector<SceneOrigin>{}; });
    const QString id = placeStorePackage({"look"});
    const QString package = "store." + id;
    const QString outside = work.path() + "/disarida-" + QString::number(++made);
    write(outside + "/degerli.txt", "kalmalı");
    QString folder;
    if (c.linkIsPackageFolder) {
      QDir().mkpath(root() + "/installed");
      ASSERT_TRUE(QFile::link(outside, root() + "/installed/" + package));
      QDir().mkpath(outside + "/aaaaaaaaaaaa");
      folder = root() + "/installed/" + package + "/aaaaaaaaaaaa";
    } else {
      QDir().mkpath(root() + "/installed/" + package);
      folder = root() + "/installed/" + package + "/aaaaaaaaaaaa";
      ASSERT_TRUE(QFile::link(outside, folder));
    }
    const KitLibraryEntry e = addEntry("look", package, folder);
    ports["look"].entries.clear();
    s.rebuildPackages();
    LogCapture log;
    s.sweepUnused(e);
    EXPECT_TRUE(QFile::exists(outside + "/degerli.txt"));
    EXPECT_TRUE(log.contains("[mağaza] silinmedi: "));
    // The store package itself is a real folder and goes.
    EXPECT_FALSE(QFileInfo::exists(storeFolder(id)));
    EXPECT_TRUE(log.contains("[mağaza] bu bilgisayardan kaldırıldı: " + id));
  }
}

TEST_F(StoreRemovalTest, OnlyIdentifiersOfTheStoresFormAreDeleted) {
  StoreCenter& s = makeRemovingStore();
  const QString good = newItemID();
  const struct {
    const char* name;
    QString id;
  } refused[] = {
      {"upper case", good.toUpper()},
      {"too short", good.left(35)},
      {"too long", good + "0"},
      {"a path", "../../" + good.left(30)},
      {"empty", ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    QDir().mkpath(storeFolder(c.id));
    write(storeFolder(c.id) + "/dosya", "x");
    LogCapture log;
    s.deletePackage(c.id);
    EXPECT_TRUE(QFileInfo::exists(storeFolder(c.id) + "/dosya"));
    EXPECT_TRUE(s.removedHere().isEmpty());
    EXPECT_TRUE(log.text().isEmpty());
  }
  placeStorePackage({"look"}, good);
  itemFolder("store." + good, "aaaaaaaaaaaa");
  s.rebuildPackages();
  LogCapture log;
  s.deletePackage(good);
  EXPECT_FALSE(QFileInfo::exists(storeFolder(good)));
  EXPECT_FALSE(QFileInfo::exists(root() + "/installed/store." + good));
  EXPECT_TRUE(s.removedHere().contains(good));
  EXPECT_TRUE(log.contains("[mağaza] bu bilgisayardan kaldırıldı: " + good));  // not in the list: its id
}

TEST_F(StoreRemovalTest, ATransitionRemovedInTheSettingsReleasesItsKit) {
  StoreCenter& s = makeRemovingStore();
  s.setSceneOrigins([] { return std::vector<SceneOrigin>{}; });
  const QString id = placeStorePackage({"transition"});
  const QString package = "store." + id;
  const QString folder = itemFolder(package, "aaaaaaaaaaaa");
  const KitLibraryEntry e = addEntry("transition", package, folder);
  s.rebuildPackages();
  LogCapture log;
  s.removeTransitionPackage("kit:yok");
  EXPECT_EQ(calls, QStringList{"transition:kit:yok"});
  EXPECT_TRUE(QFileInfo::exists(storeFolder(id)));
  EXPECT_FALSE(log.contains("kaldırıldı"));

  s.removeTransitionPackage(e.id);
  EXPECT_TRUE(ports["transition"].entries.empty());
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(QFileInfo::exists(storeFolder(id)));  // it was the kit's only item
  EXPECT_TRUE(log.contains("[geçiş] kaldırıldı: " + e.id));
  EXPECT_TRUE(log.contains("[mağaza] bu bilgisayardan kaldırıldı: " + id));
}

}  // namespace pellavo::test
