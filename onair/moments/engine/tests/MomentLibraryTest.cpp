/*
 * Checks that a moment library's list in memory and its moments.json index on disk change as
 * expected through loading, installing, moving, hiding and removing. The fixture gives each test a
 * fresh temporary directory, writes small moment files into a package folder there and builds the
 * entries that point at them. A test then opens a library on a directory, changes it, and compares
 * its lists with the index read back from disk.
 */
#include "onair/moments/engine/MomentLibrary.h"

#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

class MomentLibraryTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString package() const { return root.filePath("pkg"); }
  // Creates missing parent folders first. A failed ASSERT here leaves only this helper, not the
  // test that called it.
  void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Writes the moment's file on every call, so calling again with the same name replaces the file
  // while the id stays the same. The duration fills both places marked %2: with 2, the gray track
  // also ends at t = 2.
  KitLibraryEntry moment(const QString& name, double duration = 1) {
    const QString item = "moments/" + name + ".json";
    write(package() + "/" + item, QStringLiteral(R"({"kit": 1, "type": "moment", "name": "%1", "duration": %2,
      "tracks": {"gray": [{"t": 0, "v": 1}, {"t": %2, "v": 0}]}})")
                                      .arg(name)
                                      .arg(duration)
                                      .toUtf8());
    KitLibraryEntry e;
    e.id = MomentLibrary::itemID("local.ornek", item);
    e.origin.package = "local.ornek";
    e.origin.version = "1.0.0";
    e.origin.item = item;
    e.origin.revision = "r1";
    e.folder = package();
    return e;
  }
  // Gives an empty array when the index cannot be opened, so a missing file looks the same as an
  // empty list.
  QJsonArray index() const {
    QFile f(QDir(root.path()).filePath("moments.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).array();
  }
  QStringList ids(const std::vector<Moment>& moments) const {
    QStringList out;
    for (const Moment& m : moments) out << m.id;
    return out;
  }
};

TEST_F(MomentLibraryTest, LoadsSkipsAndSaves) {
  const auto a = moment("alkis"), b = moment("bum"), c = moment("cay");
  EXPECT_EQ(a.id, "kit:local.ornek/alkis");
  // The id keeps only the file's base name: the folders and the last suffix go, the inner dot
  // stays.
  EXPECT_EQ(MomentLibrary::itemID("a.b", "moments/sub/boom.final.json"), "kit:a.b/boom.final");
  write(root.filePath("moments.json"), QJsonDocument(QJsonArray{a.toJson(), b.toJson(), c.toJson()}).toJson());
  // The index still lists this entry, so loading meets one whose file is gone.
  QFile::remove(package() + "/moments/bum.json");
  // Has to exist before the library, because the skipped entry is logged while the constructor
  // loads.
  test::LogCapture log;
  MomentLibrary library(root.path());
  EXPECT_EQ(ids(library.allMoments()), (QStringList{a.id, c.id}));
  EXPECT_TRUE(log.contains("[paket] an okunamadı, atlandı: " + b.id));
  EXPECT_FALSE(library.moment("kit:yok/yok"));
  library.save();
  // Saving writes what was loaded, so the skipped entry drops out of the index as well.
  EXPECT_EQ(index().size(), 2);
  // Pretty-printed, "/" as it stands.
  QFile f(root.filePath("moments.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("\n    ")) << text.constData();
  EXPECT_TRUE(text.contains("kit:local.ornek/alkis"));
}

// Unlike a missing moment file, which costs only its own entry, an entry that lacks its folder
// also takes the valid one before it out of the list.
TEST_F(MomentLibraryTest, AnEntryWithoutFolderEmptiesTheLibrary) {
  QJsonObject broken = moment("alkis").toJson();
  broken.remove("folder");
  write(root.filePath("moments.json"), QJsonDocument(QJsonArray{moment("bum").toJson(), broken}).toJson());
  MomentLibrary library(root.path());
  EXPECT_TRUE(library.allMoments().empty());
}

TEST_F(MomentLibraryTest, InstallMoveHideRemove) {
  MomentLibrary library(root.path());
  int changes = 0;
  library.setOnChange([&] { ++changes; });
  const auto a = moment("a"), b = moment("b"), c = moment("c");
  ASSERT_TRUE(library.install(a, true));
  ASSERT_TRUE(library.install(b, false));  // shown, not persisted
  ASSERT_TRUE(library.install(c, true));
  EXPECT_EQ(index().size(), 2);
  // The change callback also ran for the install that was not persisted.
  EXPECT_EQ(changes, 3);
  ASSERT_TRUE(library.install(b, true));
  EXPECT_EQ(index().size(), 3);

  EXPECT_TRUE(library.setHidden(a.id, true));
  EXPECT_FALSE(library.setHidden(a.id, true));
  // Rewrites the file behind a's id, so the next install has a new duration to pick up.
  moment("a", 2);
  ASSERT_TRUE(library.install(a, true));  // keeps place and hidden state, new moment
  EXPECT_EQ(library.entry(a.id)->hidden, std::optional<bool>(true));
  EXPECT_EQ(library.moment(a.id)->duration, 2);
  EXPECT_EQ(index()[0].toObject().value("hidden"), QJsonValue(true));
  EXPECT_EQ(ids(library.visibleMoments()), (QStringList{b.id, c.id}));
  EXPECT_TRUE(library.setHidden(a.id, false));
  EXPECT_FALSE(library.setHidden(a.id, false));
  library.save();
  // A shown entry leaves the key out instead of storing false.
  EXPECT_FALSE(index()[0].toObject().contains("hidden"));

  struct Move {
    QString id;
    int target;
    bool moved;
    QStringList order;
  };
  // The cases share one library, so each starts from the order the last one left. Targets beyond
  // either end are clamped: 99 lands last and -3 first. Moving b to 1, where it already is,
  // reports no move.
  for (const Move& m : {Move{a.id, 99, true, {b.id, c.id, a.id}}, Move{a.id, -3, true, {a.id, b.id, c.id}},
                        Move{b.id, 1, false, {a.id, b.id, c.id}}, Move{"kit:yok/x", 0, false, {a.id, b.id, c.id}}}) {
    EXPECT_EQ(library.move(m.id, m.target), m.moved) << m.id.toStdString() << " " << m.target;
    EXPECT_EQ(ids(library.allMoments()), m.order);
  }

  ASSERT_TRUE(library.install(moment("d"), false));
  // The second value is false for d, which was never persisted, and true for the persisted c and
  // for an unknown id.
  EXPECT_FALSE(library.remove(MomentLibrary::itemID("local.ornek", "moments/d.json")).second);
  const auto removed = library.remove(c.id);
  EXPECT_TRUE(removed.second);
  ASSERT_TRUE(removed.first);
  EXPECT_EQ(removed.first->id, c.id);
  EXPECT_TRUE(library.remove("kit:yok/x").second);
}

TEST_F(MomentLibraryTest, AFailedWriteIsLoggedAndNothingIsLost) {
  const QString blocked = root.filePath("file");
  write(blocked, "x");  // a file where the packages root should be
  MomentLibrary library(blocked);
  test::LogCapture log;
  // The install still succeeds and the moment stays in memory; the failed write shows only in the
  // log.
  ASSERT_TRUE(library.install(moment("a"), true));
  EXPECT_TRUE(log.contains("[paket] anlar dizini yazılamadı: "));
  EXPECT_EQ(library.allMoments().size(), 1u);
}

}  // namespace
}  // namespace pellavo
