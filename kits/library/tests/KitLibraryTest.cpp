/*
 * Checks how kits are named, created, listed and copied on disk. A title becomes a slug, the slug
 * becomes part of a draft id, and drafts are found again through the manifest in their folder; a
 * draft can then be frozen into a copy named after a revision. Tests that work under the packages
 * root first create a `Root`, which redirects it to a temporary folder through an environment
 * variable. That variable belongs to the whole process, so these tests must not run side by side
 * in threads.
 */
#include "kits/library/KitError.h"
#include "kits/library/KitLibrary.h"
#include "support/JsonFile.h"
#include "support/Paths.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace pellavo {

namespace {

// Points the packages root at a fresh folder for one test.
struct Root {
  // The folder exists before the constructor body puts its path in the environment, and is deleted
  // only after the destructor body has unset the variable. `Packages` itself is not created, so a
  // test starts with a root that does not exist yet.
  QTemporaryDir dir;
  QString path() const { return dir.path() + "/Packages"; }
  Root() { qputenv("PELLAVO_KIT_ROOT", path().toLocal8Bit()); }
  ~Root() { qunsetenv("PELLAVO_KIT_ROOT"); }
};

KitLibrary::DraftRequest request(const QString& title) {
  return {title, "özet", "Ada", {"oyun"}, "tr", std::nullopt, std::nullopt};
}

// Creates missing parent folders and replaces earlier content. A failed ASSERT returns from this
// helper only; the calling test records the failure and carries on.
void touch(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// Letters lose their accents, and a run of other characters becomes one hyphen: " & " in "Çağrı &
// Ödül!" gives the single "-" in "cagri-odul". Hyphens at the ends go, 40 characters is the limit,
// and a title that leaves nothing becomes "paket".
TEST(KitLibrary, Slugs) {
  const std::pair<QString, QString> cases[] = {
      {"Işık Sızıntısı", "isik-sizintisi"},
      {"Çağrı & Ödül!", "cagri-odul"},
      {"  Yeni   Sahne  ", "yeni-sahne"},
      {"ŞEHİR GÜNÜ", "sehir-gunu"},
      {"Café Crème", "cafe-creme"},
      {"🎉🎉 !!", "paket"},
      {"", "paket"},
      {QString(60, 'a'), QString(40, 'a')},
      {QString(39, 'a') + " b", QString(39, 'a')},  // the cut ends after "-": trimmed
      {"2025 Final", "2025-final"},
  };
  for (const auto& [title, slug] : cases) EXPECT_EQ(kitSlug(title), slug) << title.toStdString();
}

// Dots and hyphens may only stand singly between lowercase letters or digits, and 80 characters is
// the longest id.
TEST(KitLibrary, PackageIds) {
  const std::pair<QString, bool> cases[] = {
      {"local.isik-sizintisi", true},
      {"store.3f2504e0-4f89-11d3-9a0c-0305e82c3301", true},
      {"a", true},
      {"local.Isik", false},
      {"local..isik", false},
      {"local.isik-", false},
      {"-local", false},
      {"local.is--ik", false},
      {".local", false},
      {"", false},
      {"../x", false},
      {QString(80, 'a'), true},
      {QString(81, 'a'), false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(isValidKitID(id), valid) << id.toStdString();
}

TEST(KitLibrary, TheRootFollowsTheEnvironment) {
  // An empty variable counts as unset. `Root` is not used here because the test needs particular
  // values, and it must end with the variable unset.
  qputenv("PELLAVO_KIT_ROOT", "");
  EXPECT_EQ(KitLibrary::rootURL(), Paths::supportDir() + "/Packages");
  qputenv("PELLAVO_KIT_ROOT", "/tmp/kits here");
  EXPECT_EQ(KitLibrary::rootURL(), "/tmp/kits here");
  qunsetenv("PELLAVO_KIT_ROOT");
  EXPECT_EQ(KitLibrary::rootURL(), Paths::supportDir() + "/Packages");
}

TEST(KitLibrary, DraftsAreCountedFoundAndListedNewestFirst) {
  Root root;
  EXPECT_TRUE(KitLibrary::scanManifests().empty());

  auto first = KitLibrary::createDraft(request("Işık Sızıntısı"), test::allKitKinds());
  ASSERT_TRUE(first) << first.failure().detail.toStdString();
  EXPECT_EQ(first->first.id, "local.isik-sizintisi");
  EXPECT_EQ(first->first.provenance.created, first->first.provenance.updated);
  EXPECT_TRUE(first->first.integrity.files.empty());
  EXPECT_EQ(first->first.requirements.app, kitDraftAppVersion(false));
  for (const QString& f : test::allKitKinds().packageFolders()) EXPECT_TRUE(QFileInfo(first->second + "/" + f).isDir()) << f.toStdString();
  const auto onDisk = KitManifest::read(first->second);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->origin.kind, "draft");
  EXPECT_EQ(onDisk->version, "0.1.0");
  EXPECT_EQ(onDisk->license, "personal");
  EXPECT_EQ(onDisk->provenance.tool, "pellavo-mcp");
  EXPECT_FALSE(onDisk->provenance.client);
  // An empty digest list matches a package whose standard folders are still empty, so a fresh
  // draft is already intact.
  EXPECT_TRUE(KitManifest::isIntact(*onDisk, first->second, test::allKitKinds()));

  // A leftover folder without a manifest blocks its id and is never listed.
  QDir().mkpath(root.path() + "/drafts/local.isik-sizintisi-2");
  auto second = KitLibrary::createDraft(request("Işık Sızıntısı"), test::allKitKinds());
  auto third = KitLibrary::createDraft(request("Işık Sızıntısı"), test::allKitKinds());
  ASSERT_TRUE(second && third);
  // The plain id and "-2" are taken, so the count goes on to "-3" and then "-4".
  EXPECT_EQ(second->first.id, "local.isik-sizintisi-3");
  EXPECT_EQ(third->first.id, "local.isik-sizintisi-4");

  // Newest `updated` first, whatever the folder order.
  KitManifest older = *KitManifest::read(third->second);
  // The file is written directly because `writeIntegrity` would replace `updated` with the current
  // time. Stamps share one fixed-width format, so comparing them as text follows time; drafts made
  // within one second tie, hence GE below.
  older.provenance.updated = "2020-01-01T00:00:00Z";
  ASSERT_TRUE(writeJsonFile(third->second + "/manifest.json", older.toJson()));
  const auto listed = KitLibrary::scanManifests();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed.back().first.id, "local.isik-sizintisi-4");
  for (size_t i = 1; i < listed.size(); ++i)
    EXPECT_GE(listed[i - 1].first.provenance.updated, listed[i].first.provenance.updated);

  EXPECT_EQ(KitLibrary::draftURL("local.isik-sizintisi"), first->second);
  EXPECT_EQ(KitLibrary::draftURL("local.isik-sizintisi-2"), std::nullopt);  // no manifest
  // Followed as a path, this would reach the real first draft, so the refusal comes from the form
  // of the id and not from a missing folder.
  EXPECT_EQ(KitLibrary::draftURL("../drafts/local.isik-sizintisi"), std::nullopt);
  EXPECT_EQ(KitLibrary::draftURL("local.yok"), std::nullopt);
}

TEST(KitLibrary, StoreListingSkipsHiddenFoldersAndOtherOrigins) {
  Root root;
  auto draft = KitLibrary::createDraft(request("Mağaza"), test::allKitKinds());
  ASSERT_TRUE(draft);
  auto place = [&](const QString& folder, const QString& kind) {
    KitManifest m = draft->first;
    m.origin.kind = kind;
    QDir().mkpath(root.path() + "/store/" + folder);
    ASSERT_TRUE(KitManifest::writeIntegrity(m, root.path() + "/store/" + folder, test::allKitKinds()));
  };
  place("abc", "store");
  place(".kurulum-1", "store");
  place("def", "review");
  // Only "abc" passes both conditions: ".kurulum-1" has the right origin but is hidden, and "def"
  // is visible but has the origin "review".
  const auto listed = KitLibrary::scanStore();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].second.endsWith("/store/abc"));
}

TEST(KitLibrary, FrozenCopiesAreMadeOnceAndWhole) {
  Root root;
  auto draft = KitLibrary::createDraft(request("Kopya"), test::allKitKinds());
  ASSERT_TRUE(draft);
  touch(draft->second + "/scenes/intro.json", "{\"a\":1}");
  const QString revision = "0123456789abcdef0123";
  auto copy = KitLibrary::installedCopy(draft->second, revision);
  ASSERT_TRUE(copy) << copy.failure().detail.toStdString();
  // The copy sits under the draft's id, in a folder named by the first 12 of the revision's 20
  // characters.
  EXPECT_EQ(*copy, root.path() + "/installed/local.kopya/0123456789ab");
  EXPECT_TRUE(QFile::exists(*copy + "/scenes/intro.json"));
  EXPECT_TRUE(QFile::exists(*copy + "/manifest.json"));

  // Later edits of the draft never reach an existing copy.
  touch(draft->second + "/scenes/intro.json", "{\"a\":2}");
  // The revision alone decides whether a copy exists; the changed content is not compared. New
  // content needs a new revision to be copied.
  auto again = KitLibrary::installedCopy(draft->second, revision);
  ASSERT_TRUE(again);
  QFile f(*again + "/scenes/intro.json");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "{\"a\":1}");
  EXPECT_EQ(QDir(root.path() + "/installed/local.kopya").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"0123456789ab"});

  QTemporaryDir empty;
  auto none = KitLibrary::installedCopy(empty.path(), revision);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.failure().message, "draft has no manifest");
  EXPECT_EQ(none.failure().code, kKitErrorCode);
  EXPECT_FALSE(KitLibrary::installedCopy(draft->second, "../../x"));

  // Root can read files whatever their permission bits say, so the copy would succeed and the
  // check would mean nothing.
  if (::geteuid() != 0) {
    // A file that cannot be read stops the copy, and nothing is left that a later call would take as whole.
    touch(draft->second + "/assets/locked.png");
    QFile::setPermissions(draft->second + "/assets/locked.png", QFileDevice::WriteOwner);
    // A revision not used before is needed, since a known one would return the existing copy
    // without touching the locked file.
    EXPECT_FALSE(KitLibrary::installedCopy(draft->second, "ffffffffffff"));
    EXPECT_EQ(QDir(root.path() + "/installed/local.kopya").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"0123456789ab"});
  }
}

TEST(KitLibrary, AssetLookup) {
  QTemporaryDir dir;
  touch(dir.path() + "/assets/rain.png");
  touch(dir.path() + "/assets/glow.metal");
  touch(dir.path() + "/assets/notes.txt");
  touch(dir.path() + "/secret.png");
  // "notes.txt" and "../secret.png" both exist on disk, so they are refused for their extension
  // and their path, not because the file is missing.
  const std::pair<QString, bool> cases[] = {
      {"rain.png", true},      {"glow.metal", true}, {"missing.png", false}, {"notes.txt", false},
      {"../secret.png", false}, {"a/rain.png", false}, {"/etc/passwd", false}, {"a..png", false},
  };
  for (const auto& [name, found] : cases) {
    const auto url = KitLibrary::assetURL(dir.path(), name);
    EXPECT_EQ(url.has_value(), found) << name.toStdString();
    if (url) {
      EXPECT_EQ(*url, dir.path() + "/assets/" + name);
    }
  }
}

}  // namespace pellavo
