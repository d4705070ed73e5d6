// The kit item libraries of every kind share their index rules: each keeps
// the index file its kind's registered row names, an index file that does
// not read is kept aside rather than saved over, and an entry cannot reach a
// document outside its package folder.

#include "onair/moments/engine/MomentLibrary.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/lens/LensLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/looks/LookLibrary.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/page/PageLibrary.h"
#include "kits/transition/TransitionLibrary.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"
#include "app/wiring/KitKindRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pellavo {
namespace {

// Creates missing parent folders and replaces any earlier content. The file is closed when `f`
// goes out of scope, so a library made afterwards reads the full bytes. A failed open records a
// test failure and leaves this helper only; the calling test carries on.
void writeKitFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Builds a document that names its script by bare file name, so the bytes must be written
// separately: "alert.js" here matches the asset that entry() puts at assets/alert.js.
QByteArray scripted(const char* type, const char* asset) {
  return QJsonDocument(QJsonObject{{"kit", 1}, {"type", type}, {"name", "Bir"}, {"script", QJsonObject{{"asset", asset}}}})
      .toJson();
}

// One kind: its index file, a valid document with the assets it needs, and
// its library made on a packages root; `run` answers how many items the
// index gave and whether installing `entry` (persisted) worked.
struct Kind {
  const char* name;
  const char* indexFile;
  QByteArray document;
  // File names relative to the package's assets/ folder, with their contents; empty for kinds
  // whose document needs no script.
  std::vector<std::pair<const char*, QByteArray>> assets;
  // Each call makes a new library, so the count comes from the index on disk at that moment and
  // not from an earlier call.
  std::function<std::pair<size_t, bool>(const QString& root, const KitLibraryEntry& entry)> run;
};

// The entry comes first so that the remaining arguments can be forwarded as they are to
// constructors of differing shapes, such as root alone for moments or defaults, alerts folder and
// root for alerts.
template <class Library, class... Args>
std::pair<size_t, bool> made(const KitLibraryEntry& entry, Args&&... args) {
  Library library(std::forward<Args>(args)...);
  // Counted before the install, so the item being installed cannot be mistaken for one the index
  // gave.
  const size_t loaded = library.entries().size();
  return {loaded, bool(library.install(entry, true))};
}

// The lambdas capture the resource folders by value because they are called after this function
// has returned.
std::vector<Kind> kinds() {
  const QString chats = QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats");
  const QString alerts = QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Alerts");
  return {
      {"moments", "moments.json",
       R"({"kit": 1, "type": "moment", "name": "Bir", "duration": 1, "tracks": {"gray": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]}})",
       {},
       [](const QString& root, const KitLibraryEntry& e) { return made<MomentLibrary>(e, root); }},
      {"looks", "looks.json", R"({"kit": 1, "type": "look", "name": "Bir", "grade": [{"op": "saturation", "amount": 0.5}]})",
       {},
       [](const QString& root, const KitLibraryEntry& e) { return made<LookLibrary>(e, root); }},
      {"alerts", "alerts.json", scripted("alert", "alert.js"),
       {{"alert.js", "function alert(e, W, H, s) { return {card: {width: 250, height: 40, draw: function (c) {}}}; }"}},
       [alerts](const QString& root, const KitLibraryEntry& e) { return made<AlertLibrary>(e, Defaults::shared(), alerts, root); }},
      {"chat looks", "chats.json", scripted("chat", "chat.js"),
       {{"chat.js", "function row(m, W, s) { return {height: 20, draw: function (c) {}}; }"}},
       [chats](const QString& root, const KitLibraryEntry& e) { return made<ChatLibrary>(e, chats, root); }},
      {"interactions", "interactions.json", scripted("interaction", "i.js"),
       {{"i.js", "function view(b) { return {nodes: []}; }"}},
       [](const QString& root, const KitLibraryEntry& e) { return made<interaction::InteractionLibrary>(e, root); }},
  };
}

class KitItemLibraries : public ::testing::Test {
 protected:
  // Declared first because the two paths below are initialised from it. Each test gets its own
  // fixture and so an empty folder, which the kinds looped over inside that test share.
  QTemporaryDir dir;
  QString root = dir.filePath("Packages");
  QString package = dir.filePath("Packages/installed/pkg");

  // The kind's document at `path` inside the package, its assets beside it in assets/.
  KitLibraryEntry entry(const Kind& kind, const QString& path) {
    // The path is not confined here: "../elsewhere/bir.json" really is written, at
    // Packages/installed/elsewhere/bir.json.
    writeKitFile(QDir(package).filePath(path), kind.document);
    for (const auto& [name, bytes] : kind.assets) writeKitFile(package + "/assets/" + name, bytes);
    KitLibraryEntry e;
    e.id = kitItemID("pkg", path);
    e.origin = {"pkg", "1.0", path, "r1"};
    e.folder = package;
    return e;
  }
};

TEST_F(KitItemLibraries, AnIndexThatDoesNotReadIsKeptAsideNotSavedOver) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    const QString index = QDir(root).filePath(kind.indexFile);
    // Cut off before its object and array close, so it cannot parse as JSON.
    const QByteArray broken = R"([{"id": "kit:pkg/yarim")";
    writeKitFile(index, broken);
    test::LogCapture log;
    // The entry's files are written while the arguments are evaluated, before the library exists.
    // The library then meets the broken index first and the install second, so one call covers
    // both setting the old file aside and writing a new one.
    const auto [loaded, installed] = kind.run(root, entry(kind, "items/bir.json"));
    EXPECT_EQ(loaded, 0u);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(log.contains(QStringLiteral("[paket] ") + kind.indexFile + " okunamadı, kenara alındı: "));
    const QStringList aside = QDir(root).entryList({QString(kind.indexFile) + ".broken-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(root).filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The bytes must match exactly: the user's damaged index stays available for repair by hand.
    EXPECT_EQ(kept.readAll(), broken);
    // An index that still does not read counts as 0 entries here, so it fails the comparison
    // instead of dereferencing an empty optional.
    EXPECT_EQ(readKitIndex(index).value_or(std::vector<KitLibraryEntry>{}).size(), 1u);  // the new index holds the install
    QFile::remove(QDir(root).filePath(aside[0]));
  }
}

TEST_F(KitItemLibraries, AnEntryCannotReachADocumentOutsideItsPackage) {
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    QFile::remove(QDir(root).filePath(kind.indexFile));
    // The same valid document, once inside the package and once beside it.
    const KitLibraryEntry inside = entry(kind, "items/bir.json");
    // The document and its assets exist at this place too, so a refusal cannot be put down to a
    // missing file.
    KitLibraryEntry outside = entry(kind, "../elsewhere/bir.json");
    // The three entries carry different ids, so one dropped from the index below is not dropped as
    // a duplicate.
    outside.id = "kit:pkg/disari";
    KitLibraryEntry absolute = outside;
    absolute.id = "kit:pkg/mutlak";
    // This names the very document that is accepted as "items/bir.json"; only the absolute form of
    // the path differs.
    absolute.origin.item = QDir(package).filePath("items/bir.json");
    for (const KitLibraryEntry& refused : {outside, absolute}) {
      SCOPED_TRACE(refused.origin.item.toStdString());
      EXPECT_FALSE(kind.run(root, refused).second);
    }
    // A hand-edited index that lists them loads the inside one only.
    ASSERT_TRUE(writeKitIndex(QDir(root).filePath(kind.indexFile), {inside, outside, absolute}));
    // Capturing starts after the refused installs above, so the two skip messages counted below
    // belong to this load alone: one for the outside entry, one for the absolute one.
    test::LogCapture log;
    EXPECT_EQ(kind.run(root, inside).first, 1u);
    EXPECT_EQ(log.count(", atlandı: kit:pkg/"), 2);
  }
}

TEST_F(KitItemLibraries, EachKeepsTheIndexFileItsKindNames) {
  const QString chats = QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats");
  const QString alerts = QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Alerts");
  // Pairs a kind's id with the index path its library reports when made on the same root.
  const std::pair<QString, QString> libraries[] = {
      {"moment", MomentLibrary(root).indexPath()},
      {"transition", TransitionLibrary(root).indexPath()},
      {"look", LookLibrary(root).indexPath()},
      {"lens", LensLibrary(root).indexPath()},
      {"background", BackgroundLibrary(root).indexPath()},
      {"page", PageLibrary(root).indexPath()},
      {"interaction", interaction::InteractionLibrary(root).indexPath()},
      {"chat", ChatLibrary(chats, root).indexPath()},
      {"alert", AlertLibrary(Defaults::shared(), alerts, root).indexPath()},
  };
  const KitKinds kinds = registeredKitKinds();
  // Together with the lookup of each id below, equal sizes mean that a newly registered kind fails
  // this test until its library is listed here.
  ASSERT_EQ(std::size(libraries), kinds.size());
  for (const auto& [id, path] : libraries) {
    SCOPED_TRACE(id.toStdString());
    const KitKind* kind = kinds.find(id);
    // Stops before the row is dereferenced when no kind is registered under this id.
    ASSERT_TRUE(kind);
    EXPECT_EQ(path, QDir(root).filePath(kind->indexFile));
  }
}

}  // namespace
}  // namespace pellavo
