/*
 * Exercises KitItemLibrary through a small Note kind, over real files in a temporary folder. A
 * test writes documents under pkg/notes with note(), hands the entries it gets back to a
 * NoteLibrary, then compares the items in memory with the ids in notes.json. The two are checked
 * apart because an item installed unsaved lives only in memory. The library reads its index while
 * it is being constructed, so a test about loading must write the index, and start its log
 * capture, before it makes the library.
 */
#include "kits/library/KitItemLibrary.h"

#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// A kind whose documents are {"name": …}; anything else does not read.
struct Note {
  QString id;
  QString name;
};

// Returning nullopt is how a kind tells the library that a document does not read. The id is taken
// from the entry, not from the document, so the same file under another entry would give a Note
// with another id.
std::optional<Note> readNote(const KitLibraryEntry& entry) {
  const auto doc = entry.readDocument();
  if (!doc || !doc->isObject() || !doc->toObject().value("name").isString()) return std::nullopt;
  return Note{entry.id, doc->toObject().value("name").toString()};
}

// The one flag fills both booleans of the kind, so a library made this way is either plain (remove
// takes the first copy, compact JSON) or in the transition form (remove takes every copy, indented
// JSON). The second constructor takes a whole kind, for tests that set the write rule as well.
class NoteLibrary : public KitItemLibrary<Note> {
 public:
  NoteLibrary(const QString& root, bool transitions)
      : KitItemLibrary(root,
                       KitItemKind{"notes.json", "[paket] not okunamadı, atlandı: ", transitions, transitions},
                       &readNote) {}
  NoteLibrary(const QString& root, KitItemKind kind) : KitItemLibrary(root, std::move(kind), &readNote) {}
};

class KitItemLibraryTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString package() const { return root.filePath("pkg"); }

  // Writes the document first and then builds the entry that points at it, so the entry can be
  // installed at once. Calling it again with the same file name overwrites the document and gives
  // the same id and revision: "a.json" is "kit:local.demo/a" both times.
  KitLibraryEntry note(const QString& file, const QByteArray& body = R"({"name": "Bir"})") {
    write(package() + "/notes/" + file, body);
    KitLibraryEntry e;
    e.id = NoteLibrary::kitID("local.demo", "notes/" + file);
    e.origin = SceneOrigin{"local.demo", "1", "notes/" + file, "r1"};
    e.folder = package();
    return e;
  }
  void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QString index() const { return root.filePath("notes.json"); }
  QByteArray indexBytes() const {
    QFile f(index());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  QStringList indexIds() const {
    QStringList ids;
    for (const QJsonValue& v : QJsonDocument::fromJson(indexBytes()).array()) ids << v["id"].toString();
    return ids;
  }
};

TEST_F(KitItemLibraryTest, InstallsReplaceInPlaceAndPersistOnlyWhenAsked) {
  NoteLibrary lib(root.path(), false);
  int changes = 0;
  lib.setOnChange([&] { ++changes; });
  const KitLibraryEntry a = note("a.json"), b = note("b.json");
  EXPECT_EQ(a.id, "kit:local.demo/a");
  ASSERT_TRUE(lib.install(a, true));
  ASSERT_TRUE(lib.install(b, false));
  EXPECT_EQ(indexIds(), QStringList{a.id});  // b is usable but stays out of the file
  ASSERT_TRUE(lib.item(b.id));

  // Reinstalling keeps the place; the new document is the one read.
  note("a.json", R"({"name": "İki"})");
  const auto again = lib.install(a, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "İki");
  ASSERT_EQ(lib.items().size(), 2u);
  EXPECT_EQ(lib.items()[0]->id, a.id);
  EXPECT_EQ(lib.item(a.id)->name, "İki");

  ASSERT_TRUE(lib.install(b, true));
  EXPECT_EQ(indexIds(), (QStringList{a.id, b.id}));
  // Four calls so far: a, b unsaved, a again and b saved. An install that does not persist still
  // counts as a change.
  EXPECT_EQ(changes, 4);

  // A document that does not read changes nothing and calls nobody.
  const KitLibraryEntry bad = note("c.json", "{broken");
  EXPECT_FALSE(lib.install(bad, true));
  EXPECT_FALSE(lib.remove("kit:local.demo/none"));
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(lib.items().size(), 2u);

  ASSERT_TRUE(lib.remove(a.id));
  EXPECT_EQ(indexIds(), QStringList{b.id});
  EXPECT_FALSE(lib.item(a.id));
  EXPECT_FALSE(lib.entry(a.id));
  EXPECT_EQ(lib.entry(b.id)->origin.revision, "r1");
  EXPECT_EQ(changes, 5);
}

TEST_F(KitItemLibraryTest, LoadingSkipsEntriesThatNoLongerReadAndDropsThemAtTheNextSave) {
  const KitLibraryEntry a = note("a.json"), gone = note("gone.json"), outside = note("c.json");
  KitLibraryEntry escaping = outside;
  escaping.id = "kit:local.demo/escaping";
  // The path leaves the package folder and comes back to a document that does exist, so a missing
  // file cannot be the reason this entry is skipped.
  escaping.origin.item = "../pkg/notes/c.json";
  ASSERT_TRUE(writeKitIndex(index(), {a, gone, escaping}));
  QFile::remove(package() + "/notes/gone.json");

  // Started before the library, because the skipped entries are logged from its constructor.
  test::LogCapture log;
  NoteLibrary lib(root.path(), false);
  EXPECT_TRUE(log.contains("[paket] not okunamadı, atlandı: kit:local.demo/gone"));
  EXPECT_TRUE(log.contains("[paket] not okunamadı, atlandı: kit:local.demo/escaping"));
  ASSERT_EQ(lib.entries().size(), 1u);
  EXPECT_EQ(indexIds(), (QStringList{a.id, gone.id, escaping.id}));  // loading writes nothing
  lib.save();
  EXPECT_EQ(indexIds(), QStringList{a.id});
}

// Damage to one entry condemns the whole file: it is renamed with its bytes untouched and the
// library starts empty. An empty list is a valid index and stays where it is.
TEST_F(KitItemLibraryTest, IndexFilesThatDoNotReadAreKeptAside) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool movedAside;
  };
  const Case cases[] = {
      {"not JSON", "[{\"id\":", true},
      {"one entry without its folder", R"([{"id": "kit:a/b", "origin": {"package": "a", "version": "1", "item": "b.json", "revision": "r"}}])", true},
      {"an object", R"({"id": "kit:a/b"})", true},
      {"an empty list", "[]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.json");
    write(path, c.bytes);
    test::LogCapture log;
    NoteLibrary lib(dir.path(), false);
    EXPECT_TRUE(lib.items().empty());
    const QStringList aside = QDir(dir.path()).entryList({"notes.json.broken-*"}, QDir::Files);
    EXPECT_EQ(aside.size(), c.movedAside ? 1 : 0);
    EXPECT_EQ(log.count("[paket] notes.json okunamadı, kenara alındı: "), c.movedAside ? 1 : 0);
    if (c.movedAside) {
      QFile kept(dir.filePath(aside.value(0)));
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), c.bytes);
    }
  }
}

TEST_F(KitItemLibraryTest, TheTransitionFormRemovesEveryCopyAndWritesIndentedSortedKeys) {
  const KitLibraryEntry a = note("a.json"), b = note("b.json");
  // A hand-edited index with the same id twice.
  ASSERT_TRUE(writeKitIndex(index(), {a, b, a}));
  {
    // From a, b, a the plain form takes out the first a and leaves b, a. The index is written
    // again below because this removal has already changed it.
    NoteLibrary plain(root.path(), false);
    ASSERT_EQ(plain.items().size(), 3u);
    ASSERT_TRUE(plain.remove(a.id));
    EXPECT_EQ(plain.items().size(), 2u);  // the first copy only
    EXPECT_EQ(indexIds(), (QStringList{b.id, a.id}));
    EXPECT_EQ(indexBytes().count('\n'), 0);
  }
  ASSERT_TRUE(writeKitIndex(index(), {a, b, a}));
  NoteLibrary transitions(root.path(), true);
  const auto removed = transitions.remove(a.id);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(removed->persisted);
  EXPECT_EQ(transitions.items().size(), 1u);
  EXPECT_EQ(indexIds(), QStringList{b.id});
  const QByteArray bytes = indexBytes();
  EXPECT_GT(bytes.count('\n'), 3);
  EXPECT_TRUE(bytes.contains("\"folder\"")) << bytes.constData();
  EXPECT_LT(bytes.indexOf("\"folder\""), bytes.indexOf("\"id\""));  // keys sorted
  EXPECT_FALSE(bytes.contains("\\/"));

  // An unsaved item removed writes nothing.
  ASSERT_TRUE(transitions.install(a, false));
  // Taken after the unsaved install, so its match with the earlier bytes shows that the install
  // left the index alone. The file is then deleted so that a write by remove() would show as the
  // file coming back.
  const QByteArray before = indexBytes();
  QFile::remove(index());
  const auto unsaved = transitions.remove(a.id);
  ASSERT_TRUE(unsaved);
  EXPECT_FALSE(unsaved->persisted);
  EXPECT_FALSE(QFile::exists(index()));
  EXPECT_EQ(before, bytes);
}

// Each rule goes through b unsaved, a saved, a unsaved. With whenListed the first step writes
// nothing, but the last one does, because a is in the index by then, and it drops a. With always
// the first step already leaves an empty index. With whenPersisted the last step writes nothing,
// so a stays listed.
TEST_F(KitItemLibraryTest, EachKindSaysWhichInstallsWriteTheIndex) {
  struct Case {
    const char* name;
    KitIndexWrite rule;
    QStringList afterUnsavedFirst;      // an unsaved install into an empty packages root
    QStringList afterUnsavedReinstall;  // a listed id installed again unsaved
  };
  const KitLibraryEntry a = note("a.json"), b = note("b.json");
  const Case cases[] = {
      {"when listed", KitIndexWrite::whenListed, {"<none>"}, {}},
      {"always", KitIndexWrite::always, {}, {}},
      {"when persisted", KitIndexWrite::whenPersisted, {"<none>"}, {a.id}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(index());
    NoteLibrary lib(root.path(), KitItemKind{"notes.json", "[paket] not okunamadı, atlandı: ", false, false, c.rule});
    ASSERT_TRUE(lib.install(b, false));
    // The existence check is needed here: an index written with no entries and no index at all
    // would otherwise both read as an empty list.
    EXPECT_EQ(QFile::exists(index()) ? indexIds() : QStringList{"<none>"}, c.afterUnsavedFirst);
    ASSERT_TRUE(lib.install(a, true));
    EXPECT_EQ(indexIds(), QStringList{a.id});
    ASSERT_TRUE(lib.install(a, false));
    EXPECT_EQ(indexIds(), c.afterUnsavedReinstall);
  }
}

TEST_F(KitItemLibraryTest, TheRevisionRisesWithEveryChangeOnly) {
  NoteLibrary lib(root.path(), false);
  const KitLibraryEntry a = note("a.json"), bad = note("bad.json", "{");
  EXPECT_EQ(lib.revision(), 0);
  ASSERT_TRUE(lib.install(a, true));
  const int64_t installed = lib.revision();
  EXPECT_GT(installed, 0);
  EXPECT_FALSE(lib.install(bad, true));
  EXPECT_FALSE(lib.remove("kit:local.demo/none"));
  EXPECT_EQ(lib.revision(), installed);
  // hold() takes an item that is already built instead of reading the document, and it must raise
  // the revision just as an install does.
  lib.hold(note("b.json"), std::make_shared<const Note>(Note{"kit:local.demo/b", "Held"}));
  EXPECT_GT(lib.revision(), installed);
  const int64_t held = lib.revision();
  ASSERT_TRUE(lib.remove(a.id));
  EXPECT_GT(lib.revision(), held);
}

TEST_F(KitItemLibraryTest, ASaveThatFailsIsLoggedAndTheLibraryKeepsItsItems) {
  // A plain file stands where the folder should be, so no index can be created beneath it. The
  // install still succeeds, since the item is usable from memory.
  const QString blocked = root.filePath("a-file");
  write(blocked, "x");  // where the packages root should be
  NoteLibrary lib(blocked, false);
  test::LogCapture log;
  ASSERT_TRUE(lib.install(note("a.json"), true));
  EXPECT_TRUE(log.contains("[paket] notes.json yazılamadı: "));
  EXPECT_EQ(lib.items().size(), 1u);
}

}  // namespace
}  // namespace pellavo
