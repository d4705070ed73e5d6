// The store lab's fixtures: read with the store's own readers, refused whole
// when one file does not read, and the library it makes from them.

#include "diagnostics/labs/windows/StoreLab.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pellavo::test {

namespace {

// Leaves the other fields at their defaults; the cases below count on `owned` starting as false.
store::Item titled(const QString& id, const QString& title) {
  store::Item i;
  i.id = id;
  i.title = title;
  return i;
}

// A failed assertion here ends only this helper, not the test that called it. The file closes on
// return, so the bytes can be read right after.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(StoreLabTest, TheLibraryHoldsTheInstalledItemsThenTheFirstBumOwned) {
  struct Case {
    const char* name;
    std::vector<store::Item> items;
    std::vector<QString> installed;
    QStringList ids;
    std::vector<bool> owned;
  };
  // "Bum!" shows that the title must match exactly, and the installed list {"2", "1"} that fixture
  // order wins over the order of installation.
  const Case cases[] = {
      {"nothing installed, no Bum", {titled("1", "Alfa"), titled("2", "Bum!")}, {}, {}, {}},
      {"two Bums, neither installed", {titled("1", "Bum"), titled("2", "Bum")}, {}, {"1"}, {true}},
      {"an installed Bum once, unmarked", {titled("1", "Alfa"), titled("2", "Bum")}, {"2", "1"}, {"1", "2"},
       {false, false}},
      {"installed in fixture order, then Bum", {titled("1", "Bum"), titled("2", "Beta")}, {"2"}, {"2", "1"},
       {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto library = StoreLab::labLibrary(c.items, c.installed);
    QStringList ids;
    std::vector<bool> owned;
    for (const auto& i : library) {
      ids << i.id;
      owned.push_back(i.owned);
    }
    EXPECT_EQ(ids, c.ids);
    // Both lists are filled in one pass, so equal positions speak of the same item.
    EXPECT_EQ(owned, c.owned);
  }
}

TEST(StoreLabTest, FixturesReadWholeOrNotAtAll) {
  const QString repo = QStringLiteral(PELLAVO_SOURCE_DIR "/diagnostics/labs/windows/fixtures/store");
  const auto fixtures = StoreLab::readFixtures(repo);
  ASSERT_TRUE(fixtures);
  EXPECT_FALSE(fixtures->items.empty());
  EXPECT_FALSE(fixtures->categories.empty());
  EXPECT_FALSE(fixtures->home.hero.empty());

  QTemporaryDir dir;
  for (const char* name : {"home.json", "items.json", "categories.json"})
    ASSERT_TRUE(QFile::copy(repo + "/" + name, dir.filePath(name)));
  // The untouched copy has to read first, so the refusals below can only come from items.json.
  ASSERT_TRUE(StoreLab::readFixtures(dir.path()));
  // Well-formed JSON whose single item has nothing but an id: one refused item must refuse the
  // whole set.
  write(dir.filePath("items.json"), R"({"items": [{"id": "1"}]})");
  EXPECT_FALSE(StoreLab::readFixtures(dir.path()));
  // Now the file is missing altogether, which must end the same way as a bad one.
  ASSERT_TRUE(QFile::remove(dir.filePath("items.json")));
  EXPECT_FALSE(StoreLab::readFixtures(dir.path()));
}

}  // namespace pellavo::test
