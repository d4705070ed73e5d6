/*
 * Checks the library that holds installed looks in memory and lists the persistent ones in
 * looks.json. Each test works in its own temporary folder, where the fixture writes look files
 * into a package and returns the entry to install. The index is read back from disk rather than
 * from the library, so memory and file are checked apart. Building a second library on the same
 * folder stands in for a restart.
 */
#include "kits/looks/LookLibrary.h"

#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

class LookLibraryTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString package() const { return root.filePath("pkg"); }

  // Creates missing folders and replaces an existing file. A failed ASSERT returns only from this
  // helper, not from the test that called it.
  void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Calling it again with the same file name rewrites the look but gives the same id, which is how
  // the tests produce a newer version to reinstall.
  KitLibraryEntry look(const QString& file, const QByteArray& grade = R"([{"op": "saturation", "amount": 0.5}])") {
    write(package() + "/looks/" + file,
          R"({"kit": 1, "type": "look", "name": "Gece", "grade": )" + grade + "}");
    KitLibraryEntry e;
    e.id = LookLibrary::kitID("local.night", "looks/" + file);
    e.origin.package = "local.night";
    e.origin.item = "looks/" + file;
    e.folder = package();
    return e;
  }
  QStringList indexIds() const {
    QFile f(QDir(root.path()).filePath("looks.json"));
    // The marker keeps a missing or unreadable index apart from one that is an empty list.
    if (!f.open(QIODevice::ReadOnly)) return {"<none>"};
    QStringList ids;
    for (const auto& v : QJsonDocument::fromJson(f.readAll()).array()) ids << v.toObject().value("id").toString();
    return ids;
  }
};

TEST_F(LookLibraryTest, InstallKeepsOrderAndPersistence) {
  LookLibrary library(root.path());
  int changes = 0;
  library.setOnChange([&] { ++changes; });
  const auto a = look("a.json"), b = look("night-blue.json");
  EXPECT_EQ(b.id, "kit:local.night/night-blue");
  ASSERT_TRUE(library.install(a, true));
  ASSERT_TRUE(library.install(b, true));
  look("a.json", R"([{"op": "saturation", "amount": 0}])");
  ASSERT_TRUE(library.install(a, true));  // reinstall: same place, newer look
  EXPECT_EQ(indexIds(), (QStringList{a.id, b.id}));
  const auto again = library.item(a.id);
  ASSERT_TRUE(again);
  // At saturation 0 the green of pure red becomes its luma, 0.2126. The first version, at 0.5,
  // would give 0.1063, so this proves the file was read again.
  EXPECT_NEAR(again->grade({1, 0, 0})[1], 0.2126f, 1e-6);

  // Installing with false takes the look out of the index but keeps it in memory, so items() still
  // has two.
  ASSERT_TRUE(library.install(b, false));
  EXPECT_EQ(indexIds(), QStringList{a.id});
  EXPECT_EQ(library.items().size(), 2u);
  ASSERT_TRUE(library.install(b, true));
  EXPECT_EQ(indexIds(), (QStringList{a.id, b.id}));

  EXPECT_FALSE(library.removePackage("kit:local.night/none"));
  // Five installs give five calls; removing an unknown id returns false and calls nothing.
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(library.removePackage(a.id));
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(indexIds(), QStringList{b.id});
  EXPECT_EQ(LookLibrary::kitID("a.b", "looks/x.y.json"), "kit:a.b/x.y");
}

TEST_F(LookLibraryTest, LoadSkipsBrokenEntriesAndKeepsABrokenIndex) {
  const auto good = look("good.json"), bad = look("bad.json");
  {
    LookLibrary library(root.path());
    library.install(good, true);
    library.install(bad, true);
  }
  // Valid JSON, but without a grade or layers, so it no longer parses as a look.
  write(package() + "/looks/bad.json", R"({"kit": 1, "type": "look", "name": "Bozuk"})");
  {
    // The capture has to exist before the library, because the messages come from its constructor.
    test::LogCapture log;
    LookLibrary library(root.path());
    EXPECT_TRUE(log.contains("[paket] görünüm okunamadı, atlandı: kit:local.night/bad"));
    EXPECT_EQ(library.items().size(), 1u);
    library.removePackage("kit:none");  // nothing to remove: the file stays as it was
    EXPECT_EQ(indexIds(), (QStringList{good.id, bad.id}));
    // The next real save writes only what was loaded, so the bad entry leaves the index now and
    // not before.
    library.install(good, true);
    EXPECT_EQ(indexIds(), QStringList{good.id});
  }
  // A looks.json that does not read is moved aside, never overwritten.
  write(QDir(root.path()).filePath("looks.json"), "{\"not\": \"an array\"}");
  {
    test::LogCapture log;
    LookLibrary library(root.path());
    EXPECT_TRUE(library.items().empty());
    EXPECT_TRUE(log.contains("[paket] looks.json okunamadı, kenara alındı: looks.json.broken-"));
    library.install(good, true);
  }
  const QStringList aside = QDir(root.path()).entryList({"looks.json.broken-*"});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QDir(root.path()).filePath(aside[0]));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{\"not\": \"an array\"}");
  EXPECT_EQ(indexIds(), QStringList{good.id});
}

TEST_F(LookLibraryTest, ASaveThatFailsIsLogged) {
  LookLibrary library(root.filePath("file-not-folder"));
  // With a plain file at the library's root, looks.json can't be created under it. The install
  // still succeeds and the look stays usable in memory; only the log tells of the failed save.
  write(root.filePath("file-not-folder"), "x");
  test::LogCapture log;
  EXPECT_TRUE(library.install(look("a.json"), true));
  EXPECT_TRUE(log.contains("[paket] looks.json yazılamadı: "));
  EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(LookLibraryTest, IsTheLookSourceOfFind) {
  auto library = std::make_shared<LookLibrary>(root.path());
  const auto e = look("a.json");
  library->install(e, false);
  const auto found = Look::find(*library, e.id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, "Gece");
}

}  // namespace
}  // namespace pellavo
