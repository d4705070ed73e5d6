/*
 * Drives the panel and the button against a temporary font library and checks the list through its
 * item roles, not through pixels. The fixture gives each test its own folder, settings and
 * library, so recents and added fonts do not carry over between them. The dialogs are replaced by
 * functions that answer at once. Scrolling after opening is queued on the event loop, so the tests
 * that depend on it wait for scrolledTo().
 */
#include "studio/widgets/fontpicker/FontPickerButton.h"
#include "studio/widgets/fontpicker/FontPickerPanel.h"

#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The import test copies these files, so both must be installed at these paths; other tests look
// the DejaVu families up by name among the installed fonts.
const QString kDejaVuMono = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
const QString kDejaVuSerif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

class Picker : public ::testing::Test {
 protected:
  // Declared first because the settings and the library keep their files in this folder. Members
  // are destroyed in reverse order, so the folder goes last.
  QTemporaryDir dir;
  Defaults settings{dir.filePath(QStringLiteral("defaults.json")), {}};
  std::unique_ptr<FontLibrary> library;
  void SetUp() override {
    library = std::make_unique<FontLibrary>(dir.filePath(QStringLiteral("Fonts")),
                                            MadeKey<QStringList>{QStringLiteral("recentFonts"), {}}, &settings);
  }
  void TearDown() override {
    // keys() returns a list of its own, so removing families does not disturb the loop.
    for (const QString& family : library->files().keys()) (void)library->remove(family);
  }
  struct Row {
    QString text;
    QString note;
    bool header = false;
    bool selected = false;
    QString identity;
  };
  // Reads the same roles the delegate paints from. A role that was never set comes back as an
  // empty string or false, so the default row has an empty identity.
  static std::vector<Row> rows(const FontPickerPanel& panel) {
    std::vector<Row> out;
    for (int i = 0; i < panel.list()->count(); ++i) {
      const QListWidgetItem* item = panel.list()->item(i);
      out.push_back({item->text(), item->data(FontPickerPanel::noteRole).toString(),
                     item->data(FontPickerPanel::headerRole).toBool(),
                     item->data(FontPickerPanel::selectedRole).toBool(),
                     item->data(FontPickerPanel::identityRole).toString()});
    }
    return out;
  }
  static std::vector<QString> headers(const FontPickerPanel& panel) {
    std::vector<QString> out;
    for (const Row& r : rows(panel)) {
      // The "not found" message also carries headerRole, so it would be counted here as well.
      if (r.header) out.push_back(r.text);
    }
    return out;
  }
  // QFile::copy does not overwrite, so a test needs a new name for each copy.
  QString copyIn(const QString& file, const QString& name) {
    const QString to = dir.filePath(name);
    QFile::copy(file, to);
    return to;
  }
};

TEST_F(Picker, BrowsingWithNoFamilyChosen) {
  FontPickerPanel panel(*library, std::nullopt);
  EXPECT_TRUE(library->loaded()) << "the first opening builds the lists";
  const auto all = rows(panel);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].text, FontLibrary::systemFamily());
  EXPECT_EQ(all[0].note, localized("Varsayılan"));
  EXPECT_TRUE(all[0].selected);
  const auto titles = headers(panel);
  ASSERT_EQ(titles.size(), 1u) << "no added and no recent families yet";
  // Built from the same localized text and the live family count, so the check holds in any
  // language and with any set of installed fonts.
  const QString expected = appLocale().toUpper(localized("Tüm yazı tipleri · %lld", int64_t(library->system().size())));
  EXPECT_EQ(titles[0], expected);
  if (runningLanguage() == QLatin1String("tr")) {
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("TÜM YAZI TİPLERİ · ")));
  }
  // Every family lacking a Turkish letter carries the note, and only those.
  for (const auto& f : library->system()) {
    for (const Row& r : all) {
      // Matching by identity leaves out the default row, whose note says something else and whose
      // identity is empty.
      if (r.identity == f.name) { EXPECT_EQ(r.note.isEmpty(), f.turkish) << f.name.toStdString(); }
    }
  }
}

TEST_F(Picker, SearchIgnoresCaseAndShowsWhatItDidNotFind) {
  FontPickerPanel panel(*library, std::nullopt);
  panel.setQuery(QStringLiteral("dejavu"));
  auto found = rows(panel);
  ASSERT_FALSE(found.empty());
  // The panel matches anywhere in a name; checking the start is stricter and relies on the
  // installed DejaVu families beginning with that word.
  for (const Row& r : found) EXPECT_TRUE(r.text.startsWith(QStringLiteral("DejaVu"))) << r.text.toStdString();
  EXPECT_TRUE(headers(panel).empty()) << "results have no sections";

  // Shows that the query is not trimmed: a lone space is searched for and does not bring back the
  // full list.
  panel.setQuery(QStringLiteral(" "));
  for (const Row& r : rows(panel)) EXPECT_TRUE(r.text.contains(QLatin1Char(' ')));

  panel.setQuery(QStringLiteral("zzqx"));
  found = rows(panel);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, localized("“%@” bulunamadı", QStringLiteral("zzqx")));
}

TEST_F(Picker, ChoosingClosesAndRemembersRecentFamilies) {
  FontPickerButton button(nullptr, library.get());
  button.show();
  QSignalSpy changed(&button, &FontPickerButton::familyChanged);
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_TRUE(button.isOpen());
  FontPickerPanel* panel = button.panel();
  ASSERT_TRUE(panel);
  panel->choose(QStringLiteral("DejaVu Serif"));
  // The whole chain from choose() through setFamily() to close() runs synchronously, so no waiting
  // is needed. The old panel is due for deletion, which is why the pointer is fetched again after
  // reopening.
  EXPECT_FALSE(button.isOpen());
  EXPECT_EQ(button.family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(library->recents(), QStringList({"DejaVu Serif"}));

  // Reopened: the recent family shows twice, and the list centres its row
  // in the all-families section, never the recent one.
  button.open();
  panel = button.panel();
  const auto titles = headers(*panel);
  // One header for the recents and one for all families; nothing has been added, so that section
  // is absent.
  ASSERT_EQ(titles.size(), 2u);
  int selected = 0;
  for (const Row& r : rows(*panel)) selected += r.selected;
  // One checkmark in the recents and one among all families. The default row is no longer marked,
  // or the sum would be 3.
  EXPECT_EQ(selected, 2);
  // The panel centres the row from a zero timer, so the event loop has to run before there is a
  // value to read.
  ASSERT_TRUE(test::waitUntil([&] { return panel->scrolledTo().has_value(); }));
  EXPECT_EQ(*panel->scrolledTo(), QStringLiteral("DejaVu Serif"));

  panel->choose(std::nullopt);
  EXPECT_EQ(button.family(), std::nullopt);
  EXPECT_EQ(library->recents(), QStringList({"DejaVu Serif"})) << "the default row leaves the recents";
}

TEST_F(Picker, AddingAndRemovingFonts) {
  FontPickerPanel panel(*library, std::nullopt);
  QSignalSpy changed(&panel, &FontPickerPanel::familyChanged);
  QFile bad(dir.filePath(QStringLiteral("notes.ttf")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Plain text under a font's file name, so the import has to fail on the content and not on the
  // extension.
  bad.write("hello");
  bad.close();
  panel.setAdvanced(true);
  panel.pickFiles = [&] { return QStringList{bad.fileName()}; };
  panel.addFontFiles();
  ASSERT_TRUE(panel.error());
  EXPECT_TRUE(panel.error()->contains(QStringLiteral("notes.ttf")));
  EXPECT_EQ(panel.family(), std::nullopt);

  panel.pickFiles = [&] {
    // The copies are made when addFontFiles() calls this function, not when it is assigned.
    return QStringList{copyIn(kDejaVuMono, QStringLiteral("Mono.ttf")), copyIn(kDejaVuSerif, QStringLiteral("Serif.ttf"))};
  };
  panel.addFontFiles();
  EXPECT_FALSE(panel.error()) << "a success clears the error line";
  EXPECT_EQ(panel.family(), QStringLiteral("DejaVu Sans Mono")) << "the first family of the first file";
  // The failed import sent nothing, and the good one sent a single signal although it added two
  // families.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(headers(panel).size(), 3u) << "added, recent and all families";
  // The button exists because the advanced section was opened above; a collapsed footer has no
  // removal rows.
  EXPECT_TRUE(panel.findChild<QToolButton*>(QStringLiteral("remove:DejaVu Serif")));

  panel.confirmRemoval = [](const QString&) { return false; };  // "Vazgeç"
  panel.requestRemoval(QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(panel.family(), QStringLiteral("DejaVu Sans Mono"));
  // A refusal must leave both the selection and the two imported families in place.
  EXPECT_EQ(library->files().size(), 2);

  panel.confirmRemoval = [](const QString&) { return true; };
  panel.requestRemoval(QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(panel.family(), QStringLiteral("DejaVu Sans Mono")) << "removing another family keeps the choice";
  panel.requestRemoval(QStringLiteral("DejaVu Sans Mono"));
  EXPECT_EQ(panel.family(), std::nullopt) << "removing the chosen family resets it";
  EXPECT_TRUE(library->files().isEmpty());
}

TEST_F(Picker, Snapshot) {
  library->noteRecent(QStringLiteral("DejaVu Serif"));
  QWidget window;
  window.resize(300, 460);
  // The window is the panel's parent but is declared earlier, so the panel is destroyed first and
  // detaches itself; the other order would delete it twice.
  FontPickerPanel panel(*library, QStringLiteral("DejaVu Serif"), &window);
  panel.setAdvanced(true);
  window.show();
  // Waiting first lets the queued centring finish; otherwise it could run after scrollToTop() and
  // move the list away again.
  ASSERT_TRUE(test::waitUntil([&] { return panel.scrolledTo().has_value(); }));
  panel.list()->scrollToTop();
  const QImage shot = panel.grab().toImage();
  // The panel has a fixed size of 300 by 460. grab() counts device pixels, so this holds at a
  // device pixel ratio of 1.
  EXPECT_EQ(shot.size(), QSize(300, 460));
  shot.save(QDir::temp().filePath(QStringLiteral("pellavo-font-picker.png")));
  // The reference image is overwritten on request alone, by setting this variable; ordinary runs
  // write to the temporary folder.
  if (qEnvironmentVariableIsSet("PELLAVO_UPDATE_GOLDEN")) {
    shot.save(QDir(QStringLiteral(PELLAVO_PICKER_GOLDEN)).filePath(QStringLiteral("font-picker.png")));
  }
  FontPickerButton button(nullptr, library.get());
  button.setFamily(QStringLiteral("DejaVu Serif"));
  button.resize(260, 32);
  const QImage buttonShot = button.grab().toImage();
  // The height comes from the button's own fixed 32, while the width of 260 is the test's choice.
  EXPECT_EQ(buttonShot.height(), 32);
  buttonShot.save(QDir::temp().filePath(QStringLiteral("pellavo-font-button.png")));
}

}  // namespace
}  // namespace pellavo
