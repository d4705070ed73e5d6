// Store and review archives installed into the packages root, each refusal
// of the checks with a small archive made from a real package folder.

#include "kits/library/KitLibrary.h"
#include "kits/library/tests/Printers.h"
#include "kits/overlays/archive/KitArchive.h"
#include "support/HexDigest.h"
#include "support/Version.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace pellavo {

namespace {

// Lower case matters: the same id in capitals is refused in the first row of the store table. It
// also becomes the name of the installed folder.
constexpr const char* kListing = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";

// Creates the parent folders and replaces a file that already exists, which lets the callbacks
// below overwrite files of a finished package.
void writeInstallFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The source folders and the packages root lie side by side in one temporary folder, so a test can
// pack several archives and install them without the two mixing.
class KitInstallTest : public ::testing::Test {
 protected:
  KitInstallTest() { qputenv("PELLAVO_KIT_ROOT", root().toLocal8Bit()); }
  ~KitInstallTest() override { qunsetenv("PELLAVO_KIT_ROOT"); }
  QString root() const { return dir.path() + "/Packages"; }

  // A stamped package folder with one scene, changed by `edit` before
  // stamping and by `after` once stamped; its archive.
  QByteArray archive(const std::function<void(KitManifest&)>& edit = {},
                     const std::function<void(const QString&)>& after = {}) {
    // A new number for each call keeps files that one archive's callbacks added out of the next
    // archive.
    const QString folder = dir.path() + "/src-" + QString::number(++made);
    for (const QString& sub : test::allKitKinds().packageFolders()) QDir().mkpath(folder + "/" + sub);
    writeInstallFile(folder + "/scenes/a.json", "{}");
    KitManifest m;
    m.id = "local.kaynak";
    m.version = "1.0.0";
    m.title = "Kaynak";
    m.requirements.app = "0.1";
    m.contents = {{"scene", "scenes/a.json", "A", {}, {}, {}, {}, {}}};
    m.provenance = {"ai", "pellavo-mcp", {}, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"};
    m.origin = {"draft", {}, {}};
    // Changes made here are covered by the digests, so the package is consistent and reaches the
    // checks on version and contents.
    if (edit) edit(m);
    EXPECT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
    // Changes made here leave the digests behind, which is how the altered packages are made. A
    // callback that wants a valid package has to stamp it again itself, as the reinstall test
    // does.
    if (after) after(folder);
    auto packed = KitArchive::pack(folder);
    EXPECT_TRUE(packed.ok()) << (packed ? "" : packed.failure().message.toStdString());
    // A failed pack has been recorded by then; the empty bytes let the test go on without reading
    // a missing value.
    return packed ? *packed : QByteArray();
  }
  static QString digestOf(const QByteArray& bytes) { return hexDigest(sha256(bytes)); }

  QTemporaryDir dir;
  int made = 0;
};

}  // namespace

TEST(KitVersions, PartsCompareAsWholeNumbers) {
  // Missing parts count as zero, so 1.2 and 1.2.0 are equal in both directions. A part that is not
  // a number acts as zero too: 1.x is not lower than 1.0 but is lower than 1.1. An empty version
  // is lower than 0.0.1.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"0.2.9", "0.2.10", true}, {"0.2.10", "0.2.9", false}, {"1.2", "1.2.0", false}, {"1.2.0", "1.2", false},
      {"1.x", "1.0", false},     {"1.x", "1.1", true},       {"0.2", "0.2", false},   {"", "0.0.1", true}};
  for (const auto& [a, b, lower] : cases) EXPECT_EQ(isVersionLower(a, b), lower) << a << " < " << b;
}

TEST_F(KitInstallTest, StoreInstallsRefuseEachFailedCheckAndLeaveNoTemporaryFolder) {
  const QByteArray good = archive();
  const QByteArray junk = "PK not an archive";
  struct Case {
    const char* name;
    QByteArray bytes;
    QString listing;
    std::optional<QString> digest;  // the bytes' own when none
    QString message;
  };
  // A row has to pass the checks that come before the one it is about. Thirty-six dashes are let
  // through as an id, so that row fails at the digest instead. In the last row the entry names
  // `scenes/b.json` while the folder holds `a.json`: the digests still match the files, and only
  // the contents check can notice.
  const Case cases[] = {
      {"upper-case listing", good, QString(kListing).toUpper(), {}, "Paket kimliği geçersiz."},
      {"short listing", good, "abc", {}, "Paket kimliği geçersiz."},
      {"dashes pass the id check", good, QString(36, '-'), QString(64, '0'), "İnen paket mağazadakiyle aynı değil; kurulmadı."},
      {"digest differs", good, kListing, QString(64, 'a'), "İnen paket mağazadakiyle aynı değil; kurulmadı."},
      {"not an archive", junk, kListing, {}, "Paket dosyası okunamadı."},
      {"manifest does not decode", archive({}, [](const QString& f) { writeInstallFile(f + "/manifest.json", "{}"); }),
       kListing, {}, "Paketin manifesti okunamadı."},
      {"newer kit format", archive([](KitManifest& m) { m.kit = 2; }), kListing, {},
       "Bu paket Pellavo'nun daha yeni bir sürümü için hazırlanmış. Uygulamayı güncelleyince kurabilirsin."},
      {"newer studio", archive([](KitManifest& m) { m.requirements.app = "99.0"; }), kListing, {},
       "Bu paket Pellavo 99.0 ya da sonrasını istiyor. Uygulamayı güncelleyince kurabilirsin."},
      {"an asset the digests do not list",
       archive({}, [](const QString& f) { writeInstallFile(f + "/assets/extra.png", "x"); }), kListing, {},
       "Paketin dosyaları bütünlük kaydıyla uyuşmuyor; kurulmadı."},
      {"another algorithm", archive({}, [](const QString& f) {
         // Edited as plain JSON because writeIntegrity would stamp the record anew. The digests
         // stay correct, so the algorithm's name alone has to cause the refusal.
         QFile file(f + "/manifest.json");
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
         file.close();
         QJsonObject integrity = json["integrity"].toObject();
         integrity["algorithm"] = "sha1";
         // `toObject` returned a copy, so the changed record must be put back before the document
         // is written.
         json["integrity"] = integrity;
         writeInstallFile(f + "/manifest.json", QJsonDocument(json).toJson());
       }), kListing, {},
       "Paketin dosyaları bütünlük kaydıyla uyuşmuyor; kurulmadı."},
      {"no items", archive([](KitManifest& m) { m.contents.clear(); }), kListing, {}, "Paketin içeriği eksik; kurulmadı."},
      {"an item without a digest", archive([](KitManifest& m) { m.contents[0].path = "scenes/b.json"; }), kListing, {},
       "Paketin içeriği eksik; kurulmadı."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a digest in the row, the one of its own bytes is passed; otherwise a damaged package
    // would be stopped at the digest comparison and never reach the check the row is about.
    const auto result = KitLibrary::installFromStore(c.bytes, c.listing, c.digest.value_or(digestOf(c.bytes)), test::allKitKinds());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().message, c.message);
    // Hidden entries are listed as well, since a temporary folder name can begin with a dot, like
    // `.kurulum-missing` below. A store folder that was never created also lists as empty.
    const QStringList left = QDir(root() + "/store").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
  }
  // The parent cannot be made: the file system's failure.
  QDir(root()).removeRecursively();
  // A plain file now stands where the root folder should be, so `store` cannot be created under
  // it. The package itself is good, which leaves the file system as the reason.
  writeInstallFile(root(), "not a folder");
  EXPECT_FALSE(KitLibrary::installFromStore(good, kListing, digestOf(good), test::allKitKinds()).ok());
}

TEST_F(KitInstallTest, AStoreInstallGetsItsLocalIdentityAndAReinstallReplacesIt) {
  const QByteArray first = archive();
  // An upper-case expected digest matches.
  const auto installed = KitLibrary::installFromStore(first, kListing, digestOf(first).toUpper(), test::allKitKinds());
  ASSERT_TRUE(installed.ok()) << installed.failure().message.toStdString();
  EXPECT_EQ(*installed, root() + "/store/" + kListing);
  const auto m = KitManifest::read(*installed);
  ASSERT_TRUE(m);
  // The id from the archive, `local.kaynak`, is replaced by one built from the listing, so it does
  // not depend on what the package called itself.
  EXPECT_EQ(m->id, QString("store.") + kListing);
  // The digest was passed in capitals, but the one recorded is in the form digestOf gives, so
  // later comparisons need not care how the caller wrote it.
  EXPECT_EQ(m->origin, (KitManifest::Origin{"store", QString(kListing), digestOf(first)}));
  // The installed manifest differs from the packed one, and the folder must still agree with its
  // integrity record afterwards.
  EXPECT_TRUE(KitManifest::isIntact(*m, *installed, test::allKitKinds()));
  EXPECT_NE(m->provenance.updated, "2026-01-01T00:00:00Z");

  const QByteArray second = archive({}, [](const QString& f) {
    writeInstallFile(f + "/scenes/a.json", R"({"name":"İkinci"})");
    KitManifest again = *KitManifest::read(f);
    // Stamped again after the scene was changed; without this the package would be refused for its
    // digests and the replacement never tried.
    ASSERT_TRUE(KitManifest::writeIntegrity(again, f, test::allKitKinds()).ok());
  });
  ASSERT_TRUE(KitLibrary::installFromStore(second, kListing, digestOf(second), test::allKitKinds()).ok());
  QFile doc(*installed + "/scenes/a.json");
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  EXPECT_EQ(doc.readAll(), R"({"name":"İkinci"})");
  // One entry proves that the second install took the place of the first, with neither a temporary
  // folder nor the old copy left beside it.
  EXPECT_EQ(QDir(root() + "/store").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{kListing});
  EXPECT_EQ(KitManifest::read(*installed)->origin.package, digestOf(second));

  // A refused package leaves the installed one as it was.
  const QByteArray newer = archive([](KitManifest& x) { x.kit = 2; });
  EXPECT_FALSE(KitLibrary::installFromStore(newer, kListing, digestOf(newer), test::allKitKinds()).ok());
  EXPECT_EQ(KitManifest::read(*installed)->origin.package, digestOf(second));
}

TEST_F(KitInstallTest, AFailedFinalMoveKeepsTheOldInstall) {
  const QString target = dir.path() + "/store/x";
  writeInstallFile(target + "/manifest.json", "old");
  // The source does not exist, so the move must fail. The old folder may be given up only once the
  // new one is in place; if it was set aside for the move, it has to be back under its own name.
  const auto moved = KitLibrary::replaceFolder(dir.path() + "/store/.kurulum-missing", target);
  EXPECT_FALSE(moved.ok());
  QFile old(target + "/manifest.json");
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old");
  EXPECT_EQ(QDir(dir.path() + "/store").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"x"});
}

TEST_F(KitInstallTest, ReviewCopiesSkipTheItemCheckButNotTheStudioVersion) {
  // The store install refuses a package without items, whereas the same bytes are opened for
  // review at the end of this test.
  const QByteArray noItems = archive([](KitManifest& m) { m.contents.clear(); });
  EXPECT_EQ(KitLibrary::installForReview(noItems, "ABC", digestOf(noItems), test::allKitKinds()).failure().message, "Gönderim kimliği geçersiz.");
  EXPECT_EQ(KitLibrary::installForReview(noItems, kListing, QString(64, '0'), test::allKitKinds()).failure().message,
            "İnen paket gönderimle aynı değil.");
  const QByteArray newer = archive([](KitManifest& m) { m.kit = 2; });
  EXPECT_EQ(KitLibrary::installForReview(newer, kListing, digestOf(newer), test::allKitKinds()).failure().message,
            "Bu paket Pellavo'nun daha yeni bir sürümü için hazırlanmış.");
  // What a user's install would refuse is refused here too: no reviewer
  // approves a kit that nobody can install.
  const QByteArray later = archive([](KitManifest& m) { m.requirements.app = "99.0"; });
  EXPECT_EQ(KitLibrary::installForReview(later, kListing, digestOf(later), test::allKitKinds()).failure().message,
            "Bu paket Pellavo 99.0 ya da sonrasını istiyor. Uygulamayı güncelleyince kurabilirsin.");
  // One added space keeps the scene valid JSON, so nothing but the digests can tell the
  // difference.
  const QByteArray tampered = archive({}, [](const QString& f) { writeInstallFile(f + "/scenes/a.json", "{ }"); });
  EXPECT_EQ(KitLibrary::installForReview(tampered, kListing, digestOf(tampered), test::allKitKinds()).failure().message,
            "Paketin dosyaları bütünlük kaydıyla uyuşmuyor.");

  const auto opened = KitLibrary::installForReview(noItems, kListing, digestOf(noItems), test::allKitKinds());
  ASSERT_TRUE(opened.ok()) << opened.failure().message.toStdString();
  EXPECT_EQ(*opened, root() + "/review/" + kListing);
  const auto m = KitManifest::read(*opened);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, QString("review.") + kListing);
  // The middle field, which holds the listing for a store install, stays empty here; the
  // submission's id lives on in the manifest id and the folder name.
  EXPECT_EQ(m->origin, (KitManifest::Origin{"review", std::nullopt, digestOf(noItems)}));
  // The refused attempts above used the same review folder, so this also shows that they left
  // nothing in it.
  EXPECT_EQ(QDir(root() + "/review").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{kListing});
}

}  // namespace pellavo
