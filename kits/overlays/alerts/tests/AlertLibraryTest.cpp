/*
 * Checks how AlertLibrary merges built-in and package looks, saves its index and resolves the
 * chosen look. The fixture lays out a folder of built-ins and an empty packages root in a
 * temporary directory, and package() writes a look's files there for add() to read. Since the
 * choice is kept in the shared defaults, the fixture clears it before and after each test. The
 * final test leaves the fixture aside and runs the look that ships in the resources.
 */
#include "kits/overlays/alerts/AlertLibrary.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo {
namespace {

// The width is what tells two scripts apart: another width is another source and so another key,
// while equal widths give looks that count as the same.
QByteArray cardScript(int width) {
  return QStringLiteral("function alert(e, W, H, s) { return {card: {width: %1, height: 40, draw: function (c) {}}}; }")
      .arg(width)
      .toUtf8();
}

void write(const QString& path, const QByteArray& bytes) {
  // Creates missing parent folders first, as opening a file for writing does not.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The name is the part that varies; an empty one makes a document that fails to parse.
QByteArray alertDocument(const QString& name) {
  return QJsonDocument(QJsonObject{{"kit", 1}, {"type", "alert"}, {"name", name}, {"script", QJsonObject{{"asset", "alert.js"}}}})
      .toJson();
}

struct LibraryFixture : ::testing::Test {
  // Must come before the two paths, whose initialisers use it.
  QTemporaryDir dir;
  QString builtins = dir.filePath("Alerts");
  QString root = dir.filePath("Packages");
  int changes = 0;

  LibraryFixture() {
    // Two built-ins in folder order, one without a document, one that fails.
    write(builtins + "/kart/alert.json", alertDocument("Kart"));
    write(builtins + "/kart/alert.js", cardScript(300));
    // Written after kart yet expected before it, so the order can't come from the order of
    // writing.
    write(builtins + "/akis/alert.json", alertDocument("Akış"));
    write(builtins + "/akis/alert.js", cardScript(200));
    // A folder without alert.json must be passed over without ending the read.
    QDir().mkpath(builtins + "/bos");
    write(builtins + "/kirik/alert.json", alertDocument(""));
    write(builtins + "/kirik/alert.js", cardScript(100));
    // A choice left in the shared defaults would change what currentLook() gives.
    removeSetting(Defaults::shared(), keys::liveAlertLook);
  }
  ~LibraryFixture() override { removeSetting(Defaults::shared(), keys::liveAlertLook); }

  // A package alert: its folder with the document and the script in assets/.
  KitLibraryEntry package(const QString& id, const QByteArray& script) {
    // This only prepares files and an entry; the library learns of the look through add().
    const QString folder = root + "/installed/" + id;
    write(folder + "/alerts/" + id + ".json", alertDocument("Paket " + id));
    write(folder + "/assets/alert.js", script);
    KitLibraryEntry e;
    e.id = "kit:pkg/" + id;
    e.folder = folder;
    // The third value is the document's path inside the package folder, which is where the entry's
    // document is read from.
    e.origin = {"pkg", "1.0", "alerts/" + id + ".json", "abc"};
    return e;
  }
  QStringList ids(const std::vector<AlertItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
  }
  QStringList indexIDs() {
    QStringList out;
    // Reads the file on disk and not the library's memory, and takes an index that can't be read
    // as empty.
    for (const auto& e : readKitIndex(root + "/alerts.json").value_or(std::vector<KitLibraryEntry>{})) out << e.id;
    return out;
  }
};

TEST_F(LibraryFixture, WithoutAnIndexOnlyBuiltInsInFolderOrder) {
  AlertLibrary library(Defaults::shared(), builtins, root);
  EXPECT_EQ(ids(library.items()), (QStringList{"builtin:alert/akis", "builtin:alert/kart"}));
  EXPECT_TRUE(library.items()[0].builtin);
  ASSERT_TRUE(library.currentLook());
  // Without a stored choice the default look applies, even though akis comes first in the list.
  EXPECT_EQ(library.currentLook()->id, "builtin:alert/kart");
}

TEST_F(LibraryFixture, AddingReplacesInPlaceAndPersistsOnlyWhenAsked) {
  AlertLibrary library(Defaults::shared(), builtins, root);
  library.onChange = [this] { ++changes; };
  const KitLibraryEntry neon = package("neon", cardScript(250));
  // Without persist the look is listed at once but not written to the index.
  ASSERT_TRUE(library.add(neon, false));
  EXPECT_EQ(ids(library.items()).last(), "kit:pkg/neon");
  EXPECT_TRUE(indexIDs().isEmpty());  // kept out of alerts.json
  ASSERT_TRUE(library.add(neon, true));
  // The id is the same as before, so the second add() replaces the entry; it still counts as a
  // change, which makes two.
  EXPECT_EQ(library.entries().size(), 1u);
  EXPECT_EQ(indexIDs(), QStringList{"kit:pkg/neon"});
  EXPECT_EQ(changes, 2);
  // The index reads back into a new library.
  AlertLibrary again(Defaults::shared(), builtins, root);
  EXPECT_EQ(ids(again.items()).last(), "kit:pkg/neon");
  // A failing document changes nothing.
  KitLibraryEntry broken = neon;
  // Keeps neon's id but points to a document that doesn't exist, so a failed add() must neither
  // report a change nor succeed.
  broken.origin.item = "alerts/none.json";
  EXPECT_FALSE(library.add(broken, true));
  EXPECT_EQ(changes, 2);
}

TEST_F(LibraryFixture, APackageEqualToABuiltInIsFoundButNotListed) {
  AlertLibrary library(Defaults::shared(), builtins, root);
  // Width 300 is also kart's, which makes the two scripts identical and hides the copy from
  // items().
  ASSERT_TRUE(library.add(package("kopya", cardScript(300)), true));
  EXPECT_EQ(ids(library.items()), (QStringList{"builtin:alert/akis", "builtin:alert/kart"}));
  ASSERT_TRUE(library.find(QStringLiteral("kit:pkg/kopya")));
}

TEST_F(LibraryFixture, TheChosenLookResolvesAndGoesWithItsPackage) {
  AlertLibrary library(Defaults::shared(), builtins, root);
  ASSERT_TRUE(library.add(package("neon", cardScript(250)), true));
  (void)writeSetting(Defaults::shared(), keys::liveAlertLook, "kit:pkg/neon");
  EXPECT_EQ(library.currentLook()->id, "kit:pkg/neon");
  // An unknown id removes nothing and returns false.
  EXPECT_FALSE(library.remove("kit:pkg/yok"));
  ASSERT_TRUE(library.remove("kit:pkg/neon"));
  // The setting itself must be gone, not just unmatched: a stale id would lead to akis, while no
  // setting leads to kart.
  EXPECT_FALSE(Defaults::shared().contains(keys::liveAlertLook.key()));
  EXPECT_EQ(library.currentLook()->id, "builtin:alert/kart");
  EXPECT_TRUE(indexIDs().isEmpty());
  // A stored look that matches nothing gives the first built-in, not the default.
  (void)writeSetting(Defaults::shared(), keys::liveAlertLook, "kit:pkg/kayip");
  EXPECT_EQ(library.currentLook()->id, "builtin:alert/akis");
}

TEST_F(LibraryFixture, KitIDsNameTheFileWithoutItsExtension) {
  // Folders are dropped and just the last extension is cut, so z.v2.json keeps its ".v2"; the dot
  // in the package id stays too.
  EXPECT_EQ(AlertLibrary::kitID("pkg", "alerts/neon.json"), "kit:pkg/neon");
  EXPECT_EQ(AlertLibrary::kitID("a.b", "x/y/z.v2.json"), "kit:a.b/z.v2");
}

TEST(AlertLibraryShipped, TheBuiltInKartLookParsesAndPlans) {
  // The temporary directory is deleted at the end of this statement, so the root names a folder
  // that no longer exists and no installed look can join in.
  AlertLibrary library(Defaults::shared(), QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Alerts"), QTemporaryDir().path());
  const auto kart = library.find(std::nullopt);
  ASSERT_TRUE(kart);
  // Needed because find() would fall back to another built-in if kart failed to parse.
  EXPECT_EQ(kart->id, "builtin:alert/kart");
  for (const ChatMessage& m : sampleChatMessages()) {
    const auto plan = kart->script->plan(m, kart->settingsObject({}), 1920, 1080, 1);
    ASSERT_TRUE(plan) << m.id.toStdString();
    EXPECT_TRUE(plan->glass);
    EXPECT_EQ(plan->from, AlertPlan::From::top);
    EXPECT_FALSE(plan->isFree());
  }
}

}  // namespace
}  // namespace pellavo
