// The drafts as listed, item revisions and statuses, pruning, removal and
// adding items, over real package folders and fake library ports.

#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/library/tests/Printers.h"
#include "kits/shader/KitShader.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/HexDigest.h"
#include "support/JsonFile.h"
#include "test/support/LogCapture.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace pellavo {

namespace {

// Makes the parent folders first, as QFile does not create them. It returns void because gtest's
// ASSERT macros can only be used in functions that do.
void writeListFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// One kit item library as the library sees it: entries with their origins,
// an install that reads the document from the entry's folder, and every call
// recorded.
struct FakeKitPort {
  std::vector<KitLibraryEntry> entries;
  // Refused installs are recorded too, since the call is noted before the document is read. The
  // save flag is only kept for the tests to look at; the fake stores nothing on disk.
  std::vector<std::pair<KitLibraryEntry, bool>> installs;  // entry, save
  QStringList removed;
  std::shared_ptr<const KitShader> shader;
  QStringList events;

  // The callbacks hold a pointer to this fake, so it must stay at the same address for as long as
  // the port is in use. A test can change entries, shader or events after wiring, and the next
  // call sees the new values.
  KitLibraryServices::Port port() {
    KitLibraryServices::Port p;
    p.entries = [this] { return entries; };
    p.install = [this](const KitLibraryEntry& e, bool save) -> std::optional<KitLibraryServices::Installed> {
      installs.emplace_back(e, save);
      const auto doc = e.readDocument();
      // A document with a "bad" member is turned down, which lets a test reach the refusal path
      // with a file that is valid JSON.
      if (!doc || !doc->isObject() || doc->toObject().contains("bad")) return std::nullopt;
      // The old entry goes before the new one is added, so installing one id twice leaves a single
      // entry, now at the end of the list.
      std::erase_if(entries, [&](const KitLibraryEntry& old) { return old.id == e.id; });
      entries.push_back(e);
      return KitLibraryServices::Installed{e.id, doc->toObject().value("title").toString(), shader, events};
    };
    p.remove = [this](const QString& id) {
      removed << id;
      return std::erase_if(entries, [&](const KitLibraryEntry& e) { return e.id == id; }) > 0;
    };
    return p;
  }
};

// Builds an entry as if it had been installed earlier, without any files. The folder does not
// exist, so this suits tests that look only at ids and origins, such as status, pruning and
// removal.
KitLibraryEntry entryFrom(const QString& package, const QString& item, const QString& revision) {
  KitLibraryEntry e;
  e.id = kitItemID(package, item);
  e.origin = {package, "0.1.0", item, revision};
  e.folder = "/nowhere";
  return e;
}

// Joins a KitLibrary to one fake port for each kind and to a packages root in a temporary folder.
// The root is passed through PELLAVO_KIT_ROOT, which the static KitLibrary calls also depend on,
// so it is set before a test makes its first draft and unset at the end. The fakes are declared
// before the library and so outlive it, as its ports point into them.
class KitLibraryListTest : public test::SwitcherTest {
 protected:
  KitLibraryListTest() {
    qputenv("PELLAVO_KIT_ROOT", root().toLocal8Bit());
    KitLibraryServices& s = services();
    s.kinds = test::allKitKinds();
    // The ports keep pointers into the map's values, which std::map does not move when other keys
    // are added. Tests must use the kind's own id, such as "look": another key would quietly make
    // a fake that is wired to nothing.
    for (const KitKind& kind : s.kinds) s.ports[kind.id] = fakes[kind.id].port();
    s.raiseRevision = [this] { ++revisions; };
    // Read anew at each call, so a test can change the member later. Nullopt means the scenes are
    // not known and an empty vector means there are none; pruning treats the two differently.
    s.sceneOrigins = [this]() -> std::optional<std::vector<SceneOrigin>> { return sceneOrigins; };
  }
  ~KitLibraryListTest() override { qunsetenv("PELLAVO_KIT_ROOT"); }
  KitLibraryServices& services() { return library.services; }
  QString root() const { return packagesDir.path() + "/Packages"; }

  // A draft with the given files and items, stamped.
  KitLibrary::Listed draft(const QString& title, const std::map<QString, QByteArray>& files,
                           const std::vector<KitManifest::Item>& items) {
    // The id comes from the title: "Neon" becomes local.neon and "Çöp" becomes local.cop. Tests
    // spell these ids out in their expectations, so changing a title means changing them too.
    auto made = KitLibrary::createDraft({title, "", "Ada", {}, "tr", std::nullopt, std::nullopt}, test::allKitKinds());
    EXPECT_TRUE(made.ok());
    for (const auto& [path, bytes] : files) writeListFile(made->second + "/" + path, bytes);
    KitManifest m = made->first;
    m.contents = items;
    // Stamping comes after the files are written, because the digests are taken from what is on
    // disk. A listed item may lack its file; it then has no digest, which several tests rely on.
    EXPECT_TRUE(KitManifest::writeIntegrity(m, made->second, test::allKitKinds()).ok());
    // The manifest is read back instead of returning m, so tests work with what a later load of
    // the draft would see.
    return {*KitManifest::read(made->second), made->second};
  }
  static KitManifest::Item item(const QString& type, const QString& path, const QString& title = "Öğe") {
    KitManifest::Item i;
    i.type = type;
    i.path = path;
    i.title = title;
    return i;
  }

  QTemporaryDir packagesDir;
  std::map<QString, FakeKitPort> fakes;
  int revisions = 0;
  // Starts as known but empty, the state in which pruning is allowed to run.
  std::optional<std::vector<SceneOrigin>> sceneOrigins = std::vector<SceneOrigin>{};
  KitLibrary library;
};

}  // namespace

TEST_F(KitLibraryListTest, RevisionsFollowTheDocumentAndTheFilesItUses) {
  // The worked example: sorted by key, joined, hashed.
  EXPECT_EQ(KitLibrary::itemRevision("D", {{"assets/b.png", "Y"}, {"assets/a.png", "X"}}),
            sha256Hex("D|assets/a.png:X|assets/b.png:Y"));
  EXPECT_EQ(KitLibrary::itemRevision("D", {}), "D");
  EXPECT_EQ(KitLibrary::itemRevision("", {}), "");

  // The scene names its background by title, "Neon Sky", which leads to backgrounds/neon-sky.json
  // and from there to glow.png. The other background and its image are there to prove that a
  // second "item" member is not followed.
  const auto [m, dir] = draft("Neon",
                              {{"scenes/intro.json", R"({"layers":[{"image":"logo.png"}],"background":{"item":"Neon Sky"},)"
                                                     R"("later":{"item":"Other"}})"},
                               {"moments/plain.json", R"({"title":"Düz"})"},
                               {"looks/uses.json", R"({"lut":"film.cube"})"},
                               {"backgrounds/neon-sky.json", R"({"image":"glow.png"})"},
                               {"backgrounds/other.json", R"({"image":"other.png"})"},
                               {"assets/logo.png", "L"},
                               {"assets/glow.png", "G"},
                               {"assets/other.png", "O"},
                               {"assets/film.cube", "C"}},
                              {item("scene", "scenes/intro.json"), item("moment", "moments/plain.json"),
                               item("font", "assets/other.png"), item("look", "looks/uses.json"),
                               item("moment", "moments/missing.json")});
  const KitLibrary::Package p = KitLibrary::packageScenes(m, dir, test::allKitKinds());
  // Five items are listed and the font drops out, so the indexes below are 0 the scene, 1 the
  // plain moment, 2 the look and 3 the moment whose file is missing.
  ASSERT_EQ(p.scenes.size(), 4u);  // the font item is not a kind the studio lists
  const KitLibrary::Scene& scene = p.scenes[0];
  EXPECT_EQ(scene.id, "local.neon/scenes/intro.json");
  // Quoted names only, plus the background the first "item" member names (by slug) and what it quotes.
  EXPECT_EQ(scene.assets, (std::map<QString, QString>{{"assets/glow.png", sha256Hex("G")},
                                                       {"assets/logo.png", sha256Hex("L")},
                                                       {"backgrounds/neon-sky.json", m.integrity.files.at("backgrounds/neon-sky.json")}}));
  EXPECT_EQ(scene.docRevision, m.integrity.files.at("scenes/intro.json"));
  EXPECT_EQ(scene.revision, KitLibrary::itemRevision(scene.docRevision, scene.assets));
  EXPECT_EQ(p.scenes[1].revision, p.scenes[1].docRevision);  // no assets
  EXPECT_EQ(p.scenes[3].revision, "");                       // no document, no digest
  EXPECT_EQ(p.scenes[3].docRevision, "");

  // One byte of one asset: that item's revision moves, its document digest and the others stay.
  writeListFile(dir + "/assets/logo.png", "M");
  // The package is stamped and read again so that its digests describe the new byte. The first
  // manifest m keeps the old digests, which is what the comparisons below need.
  KitManifest changed = m;
  ASSERT_TRUE(KitManifest::writeIntegrity(changed, dir, test::allKitKinds()).ok());
  const KitLibrary::Package after = KitLibrary::packageScenes(*KitManifest::read(dir), dir, test::allKitKinds());
  EXPECT_NE(after.scenes[0].revision, scene.revision);
  EXPECT_EQ(after.scenes[0].docRevision, scene.docRevision);
  EXPECT_EQ(after.scenes[1].revision, p.scenes[1].revision);
  EXPECT_EQ(after.scenes[2].revision, p.scenes[2].revision);
}

// Builds up the look's entries step by step: nothing that matches is fresh, a match with another
// revision is changed, and a match with the current revision is added. The second half covers
// entries that carry only the document digest, where the files of the installed copy settle the
// answer.
TEST_F(KitLibraryListTest, StatusesNewAddedChangedAndTheInstalledCopyCheck) {
  Switcher& sw = start();
  const auto [m, dir] = draft("Parlak", {{"looks/a.json", R"({"lut":"a.cube"})"}, {"assets/a.cube", "1"}},
                              {item("look", "looks/a.json"), item("scene", "scenes/none.json")});
  const KitLibrary::Package p = KitLibrary::packageScenes(m, dir, test::allKitKinds());
  const KitLibrary::Scene& look = p.scenes[0];
  ASSERT_FALSE(look.assets.empty());
  FakeKitPort& looks = fakes["look"];
  using S = KitLibrary::Status;

  EXPECT_EQ(library.itemStatus(look, p, sw), S::fresh);
  looks.entries = {entryFrom("local.other", "looks/a.json", look.revision), entryFrom(m.id, "looks/b.json", look.revision)};
  EXPECT_EQ(library.itemStatus(look, p, sw), S::fresh);  // other package, other item
  looks.entries.push_back(entryFrom(m.id, "looks/a.json", "old"));
  EXPECT_EQ(library.itemStatus(look, p, sw), S::changed);
  // The entry with revision "old" is still in the list, so one entry with the current revision is
  // enough for added, whatever stands before it.
  looks.entries.push_back(entryFrom(m.id, "looks/a.json", look.revision));
  EXPECT_EQ(library.itemStatus(look, p, sw), S::added);

  // An entry recorded with the document digest: the installed copy's asset digests decide.
  looks.entries = {entryFrom(m.id, "looks/a.json", look.docRevision)};
  // Installed copies live under the package id and the first twelve characters of the revision
  // they were frozen with.
  const QString copy = root() + "/installed/" + m.id + "/" + look.docRevision.left(12);
  EXPECT_EQ(library.itemStatus(look, p, sw), S::changed);  // no installed copy
  // Just one answer is cached after five status calls, so the comparisons that were settled by id
  // or revision did not use the asset check.
  EXPECT_EQ(library.assetCheckCount(), 1u);
  ASSERT_TRUE(KitLibrary::installedCopy(dir, look.docRevision).ok());
  // A new library is needed because the first one has already cached its answer from when there
  // was no copy. It shares the same fakes, as the copied ports still point at them.
  KitLibrary fresh;
  fresh.services = services();
  EXPECT_EQ(fresh.itemStatus(look, p, sw), S::added);
  writeListFile(copy + "/assets/a.cube", "2");
  // Stamping the altered copy gives its manifest the digest of "2" for the asset, while the draft
  // still has the digest of "1". A third library, with an empty cache, sees the difference.
  KitManifest stale = *KitManifest::read(copy);
  ASSERT_TRUE(KitManifest::writeIntegrity(stale, copy, test::allKitKinds()).ok());
  KitLibrary other;
  other.services = services();
  EXPECT_EQ(other.itemStatus(look, p, sw), S::changed);
  EXPECT_EQ(fresh.itemStatus(look, p, sw), S::added);  // the answer is cached

  // Scenes: the scene list's origins.
  const KitLibrary::Scene& scene = p.scenes[1];
  // This scene has no document, so its revision is empty. It is still fresh until the scene list
  // holds an origin with the same package, path and revision.
  EXPECT_EQ(library.itemStatus(scene, p, sw), S::fresh);
  StudioScene withOrigin = test::makeScene("Kit");
  withOrigin.origin = SceneOrigin{m.id, m.version, scene.item.path, scene.revision};
  sw.sceneList().addScene(withOrigin);
  EXPECT_EQ(library.itemStatus(scene, p, sw), S::added);
}

// Each new revision string makes one cache entry. The limit is checked before adding: the 401st
// call finds 400 entries and adds one, while the 402nd finds 401, empties the cache and leaves
// only its own.
TEST_F(KitLibraryListTest, TheAssetCheckCacheIsEmptiedPastFourHundred) {
  const auto [m, dir] = draft("Cache", {{"looks/a.json", R"({"lut":"a.cube"})"}, {"assets/a.cube", "1"}},
                              {item("look", "looks/a.json")});
  const KitLibrary::Package p = KitLibrary::packageScenes(m, dir, test::allKitKinds());
  for (int i = 0; i < 401; ++i) (void)library.installedAssetsMatch(p.scenes[0], p, QString::number(i));
  EXPECT_EQ(library.assetCheckCount(), 401u);
  (void)library.installedAssetsMatch(p.scenes[0], p, "402");
  EXPECT_EQ(library.assetCheckCount(), 1u);
}

TEST_F(KitLibraryListTest, ReloadRebuildsOnlyWhenTheStampMoves) {
  draft("Bir", {{"moments/a.json", "{}"}}, {item("moment", "moments/a.json")});
  QSignalSpy changes(&library, &KitLibrary::packagesChanged);
  library.reload();
  ASSERT_EQ(library.packages().size(), 1u);
  // With a single draft the stamp is its id and updated time joined by "@". A change on disk that
  // moves neither goes unnoticed by reload().
  EXPECT_EQ(*library.stamp, library.packages()[0].manifest.id + "@" + library.packages()[0].manifest.provenance.updated);
  // An orphan appears between the reloads: an unchanged stamp neither rebuilds nor prunes.
  fakes["moment"].entries = {entryFrom("local.gone", "moments/a.json", "r")};
  library.reload();
  // The one signal is from the first reload. The orphan entry surviving shows that pruning is tied
  // to the rebuild and not run on each call.
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(fakes["moment"].removed.isEmpty());
}

TEST_F(KitLibraryListTest, TrashingADraftTakesItsItemsOutAndLogsTheCount) {
  const auto [m, dir] = draft("Çöp", {{"moments/a.json", "{}"}}, {item("moment", "moments/a.json")});
  library.reload();
  ASSERT_EQ(library.packages().size(), 1u);
  fakes["moment"].entries = {entryFrom(m.id, "moments/a.json", "r")};
  // With the one moment above, these two looks make the three items that the log line must count,
  // across kinds.
  fakes["look"].entries = {entryFrom(m.id, "looks/a.json", "r"), entryFrom(m.id, "looks/b.json", "r")};
  // The data folder does not exist yet: the trash is made in it, not in the working folder.
  const QString data = packagesDir.path() + "/xdg";
  ASSERT_FALSE(QFileInfo::exists(data));
  const QByteArray before = qgetenv("XDG_DATA_HOME");
  // A shared_ptr runs its deleter even when it holds null, so this puts the variable back when the
  // test ends, also when a failed ASSERT returns early.
  const std::shared_ptr<void> restore(nullptr, [before](void*) { qputenv("XDG_DATA_HOME", before); });
  qputenv("XDG_DATA_HOME", data.toLocal8Bit());
  test::LogCapture log;
  library.trashDraft(library.packages()[0]);
  EXPECT_TRUE(log.contains("[paket] taslak Çöp'e taşındı: local.cop · 3 öğesi kaldırıldı")) << log.text().toStdString();
  EXPECT_TRUE(library.packages().empty());
  EXPECT_FALSE(QFileInfo::exists(dir));
  EXPECT_TRUE(QFileInfo::exists(data + "/Trash/files/local.cop"));
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("files/local.cop")));
  EXPECT_EQ(fakes["look"].removed, (QStringList{"kit:local.cop/a", "kit:local.cop/b"}));
}

// Only the last case may remove anything. In the others the library cannot tell which drafts or
// scenes exist, and it must then keep everything, because taking a missing answer for an empty one
// would wipe out items still in use.
TEST_F(KitLibraryListTest, PruningRemovesOnlyLocalEntriesWhoseDraftIsGone) {
  draft("Var", {}, {});
  // No draft has this id either, yet its entry must stay in every case: the prefix "local." alone
  // does not make an entry a candidate for removal.
  const QString longID = "local." + QString(75, 'a');  // 81 characters
  fakes["moment"].entries = {entryFrom("local.old-kit", "moments/a.json", "r"), entryFrom("local.var", "moments/b.json", "r")};
  fakes["lens"].entries = {entryFrom("store.abc", "lenses/a.json", "r"), entryFrom(longID, "lenses/b.json", "r")};
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QStringList removed;
  };
  const Case cases[] = {
      {"no scene origins outside the studio", [this] { sceneOrigins.reset(); }, {}},
      {"no provider at all", [this] { services().sceneOrigins = nullptr; }, {}},
      {"drafts folder missing", [this] { QDir(root() + "/drafts").removeRecursively(); }, {}},
      {"drafts folder is a file", [this] {
         QDir(root() + "/drafts").removeRecursively();
         writeListFile(root() + "/drafts", "x");
       }, {}},
      {"in the studio", [] {}, {"kit:local.old-kit/a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case may change entries, origins or the drafts folder, so they are saved here and put
    // back at the end of the loop. Without that a case would inherit the damage of the one before.
    const auto keepMoments = fakes["moment"].entries;
    const auto keepLenses = fakes["lens"].entries;
    const auto keepOrigins = sceneOrigins;
    c.arrange();
    test::LogCapture log;
    library.pruneOrphans();
    EXPECT_EQ(fakes["moment"].removed + fakes["lens"].removed, c.removed);
    if (!c.removed.isEmpty()) {
      EXPECT_TRUE(log.contains("[paket] taslağı olmayan öğeler kaldırıldı: local.old-kit · 1"));
    }
    fakes["moment"].removed.clear();
    fakes["lens"].removed.clear();
    fakes["moment"].entries = keepMoments;
    fakes["lens"].entries = keepLenses;
    sceneOrigins = keepOrigins;
    // This clears the plain file left by the case before; on a folder QFile::remove fails and does
    // no harm. The draft folder made next has no manifest in it, and the last case shows that the
    // folder alone is enough to keep that draft's entries.
    QFile::remove(root() + "/drafts");
    QDir().mkpath(root() + "/drafts/local.var");
    services().sceneOrigins = [this]() -> std::optional<std::vector<SceneOrigin>> { return sceneOrigins; };
  }
}

// The number returned counts library entries over all kinds, here two looks and one lens. Frozen
// copies on disk are not part of it, and they go only when no scene has its origin in the package.
TEST_F(KitLibraryListTest, RemoveCountsEveryEntryAndKeepsCopiesWhileAScenesUsesThem) {
  fakes["look"].entries = {entryFrom("local.paket", "looks/a.json", "r"), entryFrom("local.paket", "looks/b.json", "r"),
                           entryFrom("local.baska", "looks/c.json", "r")};
  fakes["lens"].entries = {entryFrom("local.paket", "lenses/a.json", "r")};
  writeListFile(root() + "/installed/local.paket/aaaaaaaaaaaa/manifest.json", "{}");
  writeListFile(root() + "/installed/store.x/aaaaaaaaaaaa/manifest.json", "{}");
  sceneOrigins = std::vector<SceneOrigin>{{"local.paket", "0.1.0", "scenes/a.json", "r"}};

  EXPECT_EQ(library.remove("local.paket"), 3);
  EXPECT_EQ(fakes["look"].removed, (QStringList{"kit:local.paket/a", "kit:local.paket/b"}));
  EXPECT_EQ(fakes["lens"].removed, QStringList{"kit:local.paket/a"});
  EXPECT_TRUE(QFileInfo::exists(root() + "/installed/local.paket"));  // a scene still uses it
  sceneOrigins = std::vector<SceneOrigin>{};
  // Nothing is left to count, but the call still has work to do: the scene is gone now, so the
  // copies that were kept before are swept.
  EXPECT_EQ(library.remove("local.paket"), 0);
  EXPECT_FALSE(QFileInfo::exists(root() + "/installed/local.paket"));
  // A store package's copies are the store client's to sweep.
  fakes["look"].entries = {entryFrom("store.x", "looks/a.json", "r")};
  EXPECT_EQ(library.remove("store.x"), 1);
  EXPECT_TRUE(QFileInfo::exists(root() + "/installed/store.x"));
}

TEST_F(KitLibraryListTest, AddingLibraryItemsFromFrozenCopies) {
  Switcher& sw = start();
  const auto [m, dir] = draft("Ekle", {{"looks/warm.json", R"({"title":"Sıcak"})"}, {"moments/cheer.json", R"({"title":"Alkış"})"},
                                       {"lenses/bad.json", R"({"bad":1})"}},
                              {item("look", "looks/warm.json"), item("moment", "moments/cheer.json"),
                               item("lens", "lenses/bad.json"), item("page", "pages/none.json")});
  // The indexes follow the draft's list: 0 the look, 1 the moment, 2 the lens that the fake
  // refuses and 3 the page without a file.
  const KitLibrary::Package p = KitLibrary::packageScenes(m, dir, test::allKitKinds());
  test::LogCapture log;

  // A temporary look: registered without saving, the log says so.
  EXPECT_EQ(library.add(p.scenes[0], p, sw, true), std::nullopt);
  ASSERT_EQ(fakes["look"].installs.size(), 1u);
  const auto [entry, save] = fakes["look"].installs[0];
  EXPECT_FALSE(save);
  EXPECT_EQ(entry.id, "kit:local.ekle/warm");
  EXPECT_EQ(entry.origin, (SceneOrigin{m.id, m.version, "looks/warm.json", p.scenes[0].revision}));
  // The entry points at the frozen copy and not at the draft, so later edits to the draft do not
  // reach an item that has been added.
  EXPECT_EQ(entry.folder, root() + "/installed/local.ekle/" + p.scenes[0].revision.left(12));
  EXPECT_TRUE(log.contains("[paket] görünüm eklendi: Sıcak · local.ekle (kaydedilmedi)"));
  EXPECT_EQ(revisions, 1);

  // Twice with one revision: the same copy, one entry.
  EXPECT_EQ(library.add(p.scenes[0], p, sw, false), std::nullopt);
  EXPECT_EQ(fakes["look"].installs[1].first.folder, entry.folder);
  EXPECT_EQ(fakes["look"].entries.size(), 1u);

  // Moments bind only the free events, and only when kept.
  QStringList askedFor;
  // Stands in for the part that knows which events are free: it notes what it was offered and
  // claims that only "tip" could be bound. The log line must name that answer and not the whole
  // offer.
  services().assignFreeEvents = [&](const QString&, const QStringList& events) {
    askedFor = events;
    return QStringList{"tip"};
  };
  // "dance" is here to be left out; the library must offer only "follow" and "tip" to the callback
  // above.
  fakes["moment"].events = {"follow", "tip", "dance"};
  // The moment's shader is measured once and leaves its note.
  fakes["moment"].shader = std::make_shared<KitShader>("d", "", "");
  int measured = 0;
  // The odd value separates the two formats: 20.04 shows as 20 in the notice and as 20.0 in the
  // log.
  services().measureShader = [&](const KitShader&) {
    ++measured;
    return 20.04;
  };
  EXPECT_EQ(library.add(p.scenes[1], p, sw, false), std::nullopt);
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(library.notice, "Eklendi. Bu bilgisayarda çalarken takılabilir (kare başına 20 ms).");
  EXPECT_TRUE(log.contains("[paket] shader ölçüldü: 20.0 ms/kare"));
  EXPECT_EQ(askedFor, (QStringList{"follow", "tip"}));
  EXPECT_EQ(library.addedMoment, "kit:local.ekle/cheer");
  const QString text = log.text();
  EXPECT_LT(text.indexOf("[paket] Alkış olaya bağlandı: tip"), text.indexOf("[paket] an eklendi: Alkış · local.ekle"));
  // Emptied so that the temporary add below proves by itself that it asks for no events.
  askedFor.clear();
  fakes["moment"].shader = nullptr;
  EXPECT_EQ(library.add(p.scenes[1], p, sw, true), std::nullopt);
  EXPECT_TRUE(askedFor.isEmpty());
  EXPECT_EQ(library.notice, std::nullopt);  // a moment without a shader clears the older note

  // A rejected document; an item without a document (no revision to freeze it under); a
  // port that is not there; a package whose copy cannot be made.
  EXPECT_EQ(library.add(p.scenes[2], p, sw, false), "Mercek okunamadı.");
  EXPECT_EQ(library.add(p.scenes[3], p, sw, false), "Sayfa eklenemedi.");
  // With the port gone the look gets the same text as a document that does not read, although its
  // file is fine.
  services().ports.erase("look");
  EXPECT_EQ(library.add(p.scenes[0], p, sw, false), "Görünüm okunamadı.");
  KitLibrary::Package broken = p;
  // The scene data still comes from p, with its revision, so only the copying step can fail here.
  broken.dir = packagesDir.path() + "/nowhere";
  EXPECT_EQ(library.add(p.scenes[1], broken, sw, false), "An eklenemedi.");
  // Four successful adds and four failed ones. The failed ones count as well, so code that waits
  // for the revision to rise is not left waiting after an error.
  EXPECT_EQ(revisions, 8);  // once per add, success or not
}

// Adding a scene first adds the package's chat looks that are not in the library yet, then has the
// frozen copy read with the cameras and the screen to bind. The scene stands between the two chats
// in the draft, so the order of the list cannot be what brings the second chat in first.
TEST_F(KitLibraryListTest, AddingScenesBindsCamerasAndScreensAndAddsChatLooksFirst) {
  cameras.connected = {{"av:a", "a", "A"}, {"av:b", "b", "B"}, {"av:c", "c", "C"}};
  Switcher& sw = start();
  const auto [m, dir] = draft("Sahne", {{"scenes/s.json", R"({"name":"Sahne"})"}, {"chats/one.json", R"({"title":"Bir"})"},
                                        {"chats/two.json", R"({"title":"İki"})"}},
                              {item("chat", "chats/one.json"), item("scene", "scenes/s.json"), item("chat", "chats/two.json")});
  const KitLibrary::Package p = KitLibrary::packageScenes(m, dir, test::allKitKinds());
  // Recorded with another revision than the draft's, and still left alone: having the id in the
  // library is enough.
  fakes["chat"].entries = {entryFrom(m.id, "chats/one.json", "r")};
  QStringList cameraIDs;
  // Starts with a value so that nullopt further down can only have come from the reader being
  // called with no screen.
  std::optional<QString> screen = QString("x");
  int dataSources = 0;
  std::optional<StudioScene> read;
  services().firstScreenSource = [] { return std::nullopt; };
  services().addDataSource = [&](const DataSource&) { ++dataSources; };
  services().readScene = [&](const QString& folder, const QString& path, const QStringList& ids,
                             const std::optional<QString>& first) -> Result<KitLibraryServices::SceneRead> {
    cameraIDs = ids;
    screen = first;
    // Checks that the folder handed over really holds the document, so a scene passed on before
    // its copy was made would fail here.
    if (path != "scenes/s.json" || !QFileInfo::exists(folder + "/" + path)) return makeFailure("Sahne okunamadı (2 hata).");
    StudioScene scene = test::makeScene("Sahne");
    read = scene;
    // The two and the one are the camera and screen counts that the log line reports. The data
    // source has to reach addDataSource, which counts it.
    return KitLibraryServices::SceneRead{scene, 2, 1, {DataSource{QUuid::createUuid(), "hava", "https://x", 30}}};
  };
  test::LogCapture log;
  EXPECT_EQ(library.add(p.scenes[1], p, sw, true), std::nullopt);
  // The missing chat look came first; the one already there was left alone.
  ASSERT_EQ(fakes["chat"].installs.size(), 1u);
  EXPECT_EQ(fakes["chat"].installs[0].first.id, "kit:local.sahne/two");
  EXPECT_EQ(cameraIDs, (QStringList{"av:a", "av:b", "av:c"}));  // none live: every camera
  EXPECT_EQ(screen, std::nullopt);
  EXPECT_EQ(dataSources, 1);
  ASSERT_TRUE(library.added);
  const auto added = sw.sceneList().sceneWithID(library.added);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->origin, (SceneOrigin{m.id, m.version, "scenes/s.json", p.scenes[1].revision}));
  // Added as temporary, so the scene list must mark it transient, the scene's counterpart to
  // installing an item unsaved.
  EXPECT_TRUE(sw.sceneList().transient.contains(*library.added));
  EXPECT_TRUE(log.contains("[paket] sahne eklendi: Sahne · local.sahne · 2 kamera, 1 ekran yuvası"));
  EXPECT_EQ(revisions, 2);  // the nested chat add raised it for itself

  // A scene with errors adds nothing and hands back the reader's text.
  const size_t before = sw.sceneList().scenes().size();
  // Only the path differs from the good scene, so the copy is found as before and the failure
  // comes from the reader. The scene count must not move, which means the scene is added only
  // after a successful read.
  KitLibrary::Scene bad = p.scenes[1];
  bad.item.path = "scenes/other.json";
  EXPECT_EQ(library.add(bad, p, sw, false), "Sahne okunamadı (2 hata).");
  EXPECT_EQ(sw.sceneList().scenes().size(), before);
}

// Both limits must be passed, not just met: 14.0 gives no notice and 28.0 still gets the milder
// text. Milliseconds are cut and not rounded, so 30.9 is shown as 30.
TEST(KitLibraryNotice, ShaderCostsAboveFourteenAndTwentyEightMilliseconds) {
  const std::pair<double, std::optional<QString>> cases[] = {
      {14.0, std::nullopt},
      {14.5, "Eklendi. Bu bilgisayarda çalarken takılabilir (kare başına 14 ms)."},
      {28.0, "Eklendi. Bu bilgisayarda çalarken takılabilir (kare başına 28 ms)."},
      {30.9, "Eklendi, ama bu bilgisayar için ağır: kare başına 30 ms tutuyor, çalarken yayın büyük olasılıkla takılır."},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(KitLibrary::costNotice(ms), text) << ms;
}

}  // namespace pellavo
