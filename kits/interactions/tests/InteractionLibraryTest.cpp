/*
 * Checks the list of installed interactions both in memory and in its index file on disk. The
 * fixture lays out a draft package with two documents sharing one script, then builds the entries
 * that the tests hand to a library. Its index helper reads the file directly, so a test can tell
 * what was saved from what is merely held. Building a second library on the same root stands for a
 * restart.
 */
#include "kits/interactions/InteractionLibrary.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo::interaction {
namespace {

struct LibraryFixture : ::testing::Test {
  // Declared ahead of root and package because both are initialised from it.
  QTemporaryDir dir;
  QString root = dir.filePath("Packages");
  QString package = dir.filePath("Packages/drafts/local.quiz");
  int changes = 0;

  void SetUp() override {
    QDir().mkpath(package + "/interactions");
    QDir().mkpath(package + "/assets");
    write(package + "/assets/a.js", "function view(b) { return {nodes: []}; }");
    document("anket", "Anket");
    document("soru", "Soru");
  }

  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  void document(const QString& name, const QString& title) {
    write(package + "/interactions/" + name + ".json",
          QJsonDocument(QJsonObject{{"kit", 1}, {"type", "interaction"}, {"name", title}, {"script", QJsonObject{{"asset", "a.js"}}}})
              .toJson());
  }

  KitLibraryEntry entry(const QString& name) {
    KitLibraryEntry e;
    // The id drops the folder and the extension: "interactions/anket.json" becomes
    // "kit:local.quiz/anket". The document need not exist, which lets a test ask for a missing
    // one.
    e.id = InteractionLibrary::kitID("local.quiz", "interactions/" + name + ".json");
    e.origin.package = "local.quiz";
    e.origin.item = "interactions/" + name + ".json";
    e.folder = package;
    return e;
  }

  QJsonArray index() {
    QFile f(root + "/interactions.json");
    // A missing index reads as an empty one, so a size of 0 also covers a file that was not
    // written.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).array();
  }
};

TEST_F(LibraryFixture, AddsSavesReplacesAndRemoves) {
  InteractionLibrary library(root);
  library.onChange = [this] { ++changes; };
  EXPECT_TRUE(library.items().empty());
  EXPECT_EQ(entry("anket").id, QStringLiteral("kit:local.quiz/anket"));
  auto unsaved = library.add(entry("anket"), false);
  ASSERT_TRUE(unsaved);
  // Added without saving, the item can be used at once but is not in the file.
  EXPECT_EQ(index().size(), 0);
  EXPECT_TRUE(library.item("kit:local.quiz/anket"));
  EXPECT_TRUE(library.script("kit:local.quiz/anket"));
  EXPECT_FALSE(library.script("kit:local.quiz/yok"));
  ASSERT_TRUE(library.add(entry("soru"), true));
  // Saving "soru" does not carry the unsaved "anket" along.
  EXPECT_EQ(index().size(), 1);
  document("anket", "Anket 2");
  // The same id again replaces the item with the document's new contents, and this time it is
  // saved.
  ASSERT_TRUE(library.add(entry("anket"), true));
  const auto items = library.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, QStringLiteral("Anket 2"));
  EXPECT_EQ(index().size(), 2);
  // One call for each add that succeeded, the unsaved one included; a failed add or remove leaves
  // the count alone.
  EXPECT_EQ(changes, 3);
  KitLibraryEntry missing = entry("yok");
  EXPECT_FALSE(library.add(missing, true));
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(library.remove("kit:local.quiz/soru"));
  EXPECT_FALSE(library.remove("kit:local.quiz/soru"));
  EXPECT_EQ(index().size(), 1);
  EXPECT_EQ(changes, 4);
}

TEST_F(LibraryFixture, SkipsEntriesWhoseDocumentsAreGone) {
  {
    // The inner block ends this library before another reads the same index.
    InteractionLibrary library(root);
    library.add(entry("anket"), true);
    library.add(entry("soru"), true);
  }
  QFile::remove(package + "/interactions/soru.json");
  test::LogCapture log;
  InteractionLibrary again(root);
  EXPECT_EQ(again.items().size(), 1u);
  EXPECT_TRUE(log.contains("[paket] etkileşim okunamadı, atlandı: kit:local.quiz/soru"));
  // Loading skips the lost document but leaves its line in the file.
  EXPECT_EQ(index().size(), 2);
  again.remove("kit:nothing");
  again.add(entry("anket"), true);
  // The next save writes what the library holds, so the skipped entry drops out here.
  EXPECT_EQ(index().size(), 1);
}

}  // namespace
}  // namespace pellavo::interaction
