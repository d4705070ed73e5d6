/*
 * Checks how font names and weights resolve to faces, and how a library instance keeps imported
 * files and recent names. The plain tests call static functions that share process-wide state: a
 * face cache, a resolution count and a generation number. They compare these counters with a value
 * read beforehand, since other tests in the same run move them too. The fixture tests each build a
 * library on a temporary folder and a settings file, then follow a name or file through import,
 * listing and removal. The expected faces assume that the DejaVu and Inter families are installed.
 */
#include "engine/text/FontLibrary.h"

#include "engine/model/LiveBoxes.h"
#include "engine/text/TextImages.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Absolute paths on the machine that runs the tests: the import tests copy these two files, so
// they must be installed there.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kDejaVuBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

QString styleOf(const std::optional<QString>& face) {
  return face ? face->section(QLatin1Char('\t'), 1) : QStringLiteral("<none>");
}

// DejaVu Sans has to settle for the nearest face at the weights between Book and Bold, while Inter
// is expected to give a different face for each of the five weights.
TEST(FontLibrary, FacesAreScoredByWeightWidthAndSlant) {
  struct Case {
    const char* family;
    TextStyle::Weight weight;
    const char* style;
  };
  // Upright normal-width faces win; the nearest weight trait wins among them.
  const Case cases[] = {
      {"DejaVu Sans", TextStyle::Weight::regular, "Book"},
      {"DejaVu Sans", TextStyle::Weight::semibold, "Bold"},  // 0.3: Bold (0.4) is nearer than Book (0)
      {"DejaVu Sans", TextStyle::Weight::heavy, "Bold"},
      {"DejaVu Sans", TextStyle::Weight::medium, "Bold"},  // 0.23: Bold is 0.17 away, Book 0.23
      {"Inter", TextStyle::Weight::regular, "Regular"},
      {"Inter", TextStyle::Weight::medium, "Medium"},
      {"Inter", TextStyle::Weight::semibold, "Semi Bold"},
      {"Inter", TextStyle::Weight::bold, "Bold"},
      {"Inter", TextStyle::Weight::heavy, "Extra Bold"},
  };
  // The family and weight are streamed into the message because the failing line is the same for
  // every row.
  for (const Case& c : cases) {
    EXPECT_EQ(styleOf(FontLibrary::faceName(QString::fromLatin1(c.family), c.weight)), QString::fromLatin1(c.style))
        << c.family << " " << int(c.weight);
  }
}

TEST(FontLibrary, NamesThatAreFacesAndNamesThatAreNothing) {
  // The name already picks a face, so the regular weight passed with it must not turn Bold back
  // into Book.
  const auto face = FontLibrary::faceName(QStringLiteral("DejaVu Sans Bold"), TextStyle::Weight::regular);
  ASSERT_TRUE(face);
  EXPECT_EQ(styleOf(face), QStringLiteral("Bold")) << "a face name is taken as it is";
  // Both lookups answer an unknown family with nothing at all. Substituting another family is left
  // to textFont, checked below.
  EXPECT_FALSE(FontLibrary::faceName(QStringLiteral("No Such Family 123"), TextStyle::Weight::bold));
  EXPECT_FALSE(FontLibrary::font(QStringLiteral("No Such Family 123"), TextStyle::Weight::bold, 20));

  // A family the library cannot provide falls back to the interface family.
  TextStyle style;
  style.font = QStringLiteral("No Such Family 123");
  style.weight = TextStyle::Weight::bold;
  // The size is not set here, so 64 is what a default TextStyle carries: 64 * 0.5 * 0.75 gives 24
  // points. The bold weight has to survive the change of family.
  const QFont font = textFont(style, 0.5);
  EXPECT_EQ(font.family(), FontLibrary::systemFamily());
  EXPECT_NEAR(font.pointSizeF(), 64 * 0.5 * 0.75, 0.01);
  EXPECT_EQ(font.weight(), QFont::Bold);
}

TEST(FontLibrary, PartStylesFallBackToTheInterfaceFontAtTheirWeight) {
  // With neither font nor weight set on the part, the family is the interface one and the weight
  // is the one passed as the second argument.
  PartStyle part;
  QFont f = partStyleFont(part, TextStyle::Weight::medium, 20);
  EXPECT_EQ(f.family(), FontLibrary::systemFamily());
  EXPECT_EQ(f.weight(), QFont::Medium);
  // Sets both fields at once: the unknown family falls back, yet the weight set beside it is still
  // used in place of the medium passed in.
  part.font = QStringLiteral("No Such Family 123");
  part.weight = TextStyle::Weight::heavy;
  f = partStyleFont(part, TextStyle::Weight::medium, 20);
  EXPECT_EQ(f.family(), FontLibrary::systemFamily());
  EXPECT_EQ(f.weight(), QFont::ExtraBold) << "the style's weight wins";
  // Only a family that can be provided replaces the interface family.
  part.font = QStringLiteral("DejaVu Serif");
  EXPECT_EQ(partStyleFont(part, TextStyle::Weight::medium, 20).family(), QStringLiteral("DejaVu Serif"));
}

TEST(FontLibrary, FaceNamesAreCachedAcrossSizesUntilFontsChange) {
  // Clears what earlier tests may have looked up. A DejaVu Serif entry left in the cache would
  // need no resolution and bring the count below 2.
  FontLibrary::resetFaceCache();
  const int64_t before = FontLibrary::resolutions();
  // Four lookups follow, two sizes each of a known and an unknown family. Size is not part of what
  // is cached, so they cost two resolutions, not four.
  const auto small = FontLibrary::font(QStringLiteral("DejaVu Serif"), TextStyle::Weight::bold, 12);
  const auto large = FontLibrary::font(QStringLiteral("DejaVu Serif"), TextStyle::Weight::bold, 48);
  (void)FontLibrary::font(QStringLiteral("No Such Family 123"), TextStyle::Weight::bold, 12);
  (void)FontLibrary::font(QStringLiteral("No Such Family 123"), TextStyle::Weight::bold, 13);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(FontLibrary::resolutions() - before, 2) << "one resolution per family and weight, misses included";
  // A reset moves the generation on by exactly one and leaves the resolution count alone, so
  // looking up DejaVu Serif again takes the difference from 2 to 3.
  const int64_t generation = FontLibrary::generation();
  FontLibrary::resetFaceCache();
  EXPECT_EQ(FontLibrary::generation(), generation + 1);
  (void)FontLibrary::font(QStringLiteral("DejaVu Serif"), TextStyle::Weight::bold, 12);
  EXPECT_EQ(FontLibrary::resolutions() - before, 3);
}

// Gives each test its own library, fonts folder and settings file. The order of the members
// matters: settings takes its path from dir, and the library is declared last so that it is
// destroyed before the settings it was handed.
class LibraryFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Kept apart from dir, so a file waiting to be imported is not already inside the library's own
  // folder.
  QTemporaryDir sources;
  Defaults settings{dir.filePath(QStringLiteral("defaults.json")), {}};
  // The tests also read the settings directly under the text "recentFonts", so the name here and
  // the one there have to stay equal.
  const MadeKey<QStringList> recentsKey{QStringLiteral("recentFonts"), {}};
  std::unique_ptr<FontLibrary> library;
  void SetUp() override {
    // The Fonts folder is only named here, not created; a test that puts files in it by hand has
    // to make it first.
    library = std::make_unique<FontLibrary>(dir.filePath(QStringLiteral("Fonts")), recentsKey, &settings);
  }
  // Returns the target path whether or not the copy worked. QFile::copy does not overwrite, so
  // each name should be used once per test.
  QString copyOf(const QString& file, const QString& name) {
    const QString to = sources.filePath(name);
    QFile::copy(file, to);
    return to;
  }
};

// Six names go into five places, so A, the oldest, drops out. Noting C again moves it to the front
// without a second entry, and the other four keep their order.
TEST_F(LibraryFixture, RecentsKeepTheLastFiveNewestFirst) {
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) library->noteRecent(QString::fromLatin1(name));
  EXPECT_EQ(library->recents(), QStringList({"F", "E", "D", "C", "B"}));
  library->noteRecent(QStringLiteral("C"));
  EXPECT_EQ(library->recents(), QStringList({"C", "F", "E", "D", "B"}));
}

TEST_F(LibraryFixture, RecentsLiveInTheSettingsTheLibraryIsHanded) {
  library->noteRecent(QStringLiteral("A"));
  library->noteRecent(QStringLiteral("B"));
  // Writes the list to disk, since the second Defaults below reads the same file and shares no
  // memory with this one.
  ASSERT_TRUE(settings.flush());
  Defaults reread(settings.filePath(), {});
  EXPECT_EQ(reread.stringList(QStringLiteral("recentFonts")), QStringList({"B", "A"}));
  // A second library on the reread settings shows the same list, so the recents come from the
  // settings and not from the first instance.
  EXPECT_EQ(FontLibrary(dir.filePath(QStringLiteral("Fonts")), recentsKey, &reread).recents(), QStringList({"B", "A"}));

  // Without settings the recents last for the run only; handed settings later, it takes theirs.
  FontLibrary alone(dir.filePath(QStringLiteral("Fonts")), recentsKey, nullptr);
  EXPECT_TRUE(alone.recents().isEmpty());
  alone.noteRecent(QStringLiteral("C"));
  // A name noted by a library without settings must not reach the settings that the fixture's
  // library uses.
  EXPECT_EQ(settings.stringList(QStringLiteral("recentFonts")), QStringList({"B", "A"}));
  // The spy has to be connected before the settings are handed over, or the one expected signal
  // would be missed.
  QSignalSpy changed(&alone, &FontLibrary::changed);
  alone.keepRecentsIn(settings);
  EXPECT_EQ(changed.count(), 1);
  // The C noted earlier is gone: the list from the settings replaces the one held in memory, and
  // the two are not merged.
  EXPECT_EQ(alone.recents(), QStringList({"B", "A"}));
  alone.noteRecent(QStringLiteral("D"));
  // From the handover on, a newly noted name is written through to the settings, in front of what
  // was there.
  EXPECT_EQ(settings.stringList(QStringLiteral("recentFonts")), QStringList({"D", "B", "A"}));
}

// Follows one family through its whole life: imported twice, listed as added, removed from disk,
// and listed as installed again.
TEST_F(LibraryFixture, ImportingTheSameFileTwiceKeepsBothCopies) {
  const QString source = copyOf(kDejaVu, QStringLiteral("A.ttf"));
  const int64_t generation = FontLibrary::generation();
  auto first = library->importFonts({source});
  auto second = library->importFonts({source});
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.value(), QStringList({"DejaVu Sans"}));
  // Taken by value before the removal further down, because files() is empty by then and the paths
  // are needed to check that the copies are gone.
  const QStringList copies = library->files().value(QStringLiteral("DejaVu Sans"));
  ASSERT_EQ(copies.size(), 2);
  EXPECT_EQ(QFileInfo(copies[0]).fileName(), QStringLiteral("A.ttf"));
  // The first copy keeps its name. The second gets six upper-case hex digits and a dash in front,
  // as in 1A2B3C-A.ttf, so it does not replace the first.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{6}-A\\.ttf$")).match(QFileInfo(copies[1]).fileName()).hasMatch())
      << QFileInfo(copies[1]).fileName().toStdString();
  // Each of the two imports has to advance the generation at least once; more steps are allowed.
  EXPECT_GE(FontLibrary::generation(), generation + 2);
  EXPECT_TRUE(library->loaded());

  // A family both installed and added is listed only among the added ones.
  const auto named = [](const std::vector<FontLibrary::Family>& list, const QString& name) {
    return std::any_of(list.begin(), list.end(), [&](const FontLibrary::Family& f) { return f.name == name; });
  };
  EXPECT_TRUE(named(library->uploaded(), QStringLiteral("DejaVu Sans")));
  EXPECT_FALSE(named(library->system(), QStringLiteral("DejaVu Sans")));
  EXPECT_TRUE(named(library->system(), QStringLiteral("Inter")));
  // Families whose name starts with a dot are kept out of the list.
  for (const auto& f : library->system()) EXPECT_FALSE(f.name.startsWith(QLatin1Char('.')));
  // Both copies belong to the same family, so the first entry is the one to look at.
  const auto dejavu = library->uploaded().front();
  EXPECT_TRUE(dejavu.turkish);
  EXPECT_TRUE(dejavu.previewFont);

  // Puts the family among the recents first, so that the removal has a name to forget.
  library->noteRecent(QStringLiteral("DejaVu Sans"));
  // remove() returns the paths it could not delete, so an empty list means that both copies went.
  EXPECT_TRUE(library->remove(QStringLiteral("DejaVu Sans")).isEmpty());
  for (const QString& copy : copies) EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_TRUE(library->files().isEmpty());
  EXPECT_FALSE(library->recents().contains(QStringLiteral("DejaVu Sans")));
  EXPECT_TRUE(named(library->system(), QStringLiteral("DejaVu Sans"))) << "installed again once no file adds it";
}

// The order of the three files is the point: a good one, a broken one, then another good one that
// must not be reached.
TEST_F(LibraryFixture, AFailedImportKeepsTheFilesBeforeItAndResetsTheFaces) {
  const QString good = copyOf(kDejaVuBold, QStringLiteral("Good.ttf"));
  QFile bad(sources.filePath(QStringLiteral("Bad.ttf")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a font at all");
  // Closing writes the buffered bytes out, so the import finds the broken content and not an empty
  // file.
  bad.close();
  const QString late = copyOf(kDejaVu, QStringLiteral("Late.ttf"));
  const int64_t generation = FontLibrary::generation();
  auto result = library->importFonts({good, bad.fileName(), late});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().code, QStringLiteral("unreadable"));
  // The message has to name the file, since the caller passed several.
  EXPECT_TRUE(result.failure().message.contains(QStringLiteral("Bad.ttf")));
  // Good.ttf and Late.ttf are both of the family DejaVu Sans. One entry therefore shows that only
  // the first was added; had the import gone on, there would be two.
  EXPECT_EQ(library->files().value(QStringLiteral("DejaVu Sans")).size(), 1) << "the file before stays, the one after is not read";
  EXPECT_GT(FontLibrary::generation(), generation) << "faces of the added file are found at once";
  EXPECT_FALSE(library->uploaded().empty());
}

TEST_F(LibraryFixture, DeletionsThatFailAreReported) {
  auto added = library->importFonts({copyOf(kDejaVu, QStringLiteral("Stuck.ttf"))});
  ASSERT_TRUE(added.ok());
  // A directory where the file was cannot be removed as a file, even by root.
  const QString copy = library->files().value(QStringLiteral("DejaVu Sans")).front();
  ASSERT_TRUE(QFile::remove(copy));
  // The inner folder also keeps the directory from being empty, so it could not be removed as an
  // empty directory either.
  ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/inner")));
  const QStringList failed = library->remove(QStringLiteral("DejaVu Sans"));
  // The path that resisted comes back to the caller, which is how a failed deletion is told apart
  // from the empty list of a full success.
  EXPECT_EQ(failed, QStringList({copy}));
  EXPECT_TRUE(library->files().isEmpty()) << "unlisted all the same";
  QDir(copy).removeRecursively();
}

// No file belongs to this name, so nothing can fail and the result is empty. The recents are
// cleaned and the generation advances by one all the same.
TEST_F(LibraryFixture, RemovingAnUnknownFamilyStillForgetsItsName) {
  library->noteRecent(QStringLiteral("Ghost"));
  const int64_t generation = FontLibrary::generation();
  EXPECT_TRUE(library->remove(QStringLiteral("Ghost")).isEmpty());
  EXPECT_TRUE(library->recents().isEmpty());
  EXPECT_EQ(FontLibrary::generation(), generation + 1);
}

TEST_F(LibraryFixture, StartRegistersTheFolderButNotHiddenFiles) {
  // QFile::copy does not create folders, so the folder has to exist before the files are put into
  // it.
  QDir().mkpath(library->fontsFolder());
  // Both files are placed by hand instead of imported, so registerUserFonts() alone can have
  // listed them. They share one family, and a count of 1 means the hidden one was passed over.
  QFile::copy(kDejaVu, QDir(library->fontsFolder()).filePath(QStringLiteral("Sans.ttf")));
  QFile::copy(kDejaVuBold, QDir(library->fontsFolder()).filePath(QStringLiteral(".Hidden.ttf")));
  library->registerUserFonts();
  EXPECT_EQ(library->files().value(QStringLiteral("DejaVu Sans")).size(), 1);
  EXPECT_EQ(FontLibrary::familyNames(kDejaVu), QStringList({"DejaVu Sans"}));
  // A path that cannot be read gives an empty list, the same answer as a file without families.
  EXPECT_TRUE(FontLibrary::familyNames(QStringLiteral("/nonexistent.ttf")).isEmpty());
}

// The installed list names each family once, without its foundry, and a
// symbol font, which answers for "a" with a picture, draws its name in the
// interface font instead of in its own glyphs.
TEST_F(LibraryFixture, InstalledFamiliesAreNamedOnceAndSymbolFontsNotDrawnInThemselves) {
  // No import has run in this test, so the lists are loaded explicitly before they are read.
  library->reload();
  QStringList names;
  for (const FontLibrary::Family& f : library->system()) names << f.name;
  EXPECT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    // Qt writes a family that several foundries provide as "Name [Foundry]", so a closing bracket
    // at the end means the foundry was left in.
    EXPECT_FALSE(name.endsWith(QLatin1Char(']'))) << name.toStdString();
    EXPECT_EQ(names.count(name), 1) << name.toStdString();
  }
  // Null for a family that is not listed, which lets the symbol check below pass over fonts the
  // machine lacks.
  const auto family = [&](const QString& name) -> const FontLibrary::Family* {
    for (const FontLibrary::Family& f : library->system())
      if (f.name == name) return &f;
    return nullptr;
  };
  const FontLibrary::Family* letters = family(QStringLiteral("DejaVu Sans"));
  ASSERT_NE(letters, nullptr);
  EXPECT_TRUE(letters->previewFont.has_value());
  EXPECT_TRUE(letters->turkish);
  // Counts the symbol fonts found, so that a machine with neither reports a skip instead of a pass
  // that checked nothing. The checks above have run by then.
  int symbolFonts = 0;
  for (const char* name : {"D050000L", "Standard Symbols PS"})
    if (const FontLibrary::Family* symbols = family(QString::fromLatin1(name))) {
      ++symbolFonts;
      EXPECT_FALSE(symbols->previewFont.has_value()) << name;
    }
  if (symbolFonts == 0) GTEST_SKIP() << "no symbol font of the URW set is installed";
}

}  // namespace
}  // namespace pellavo
