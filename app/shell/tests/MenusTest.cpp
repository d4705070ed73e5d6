/*
 * Exercises the studio's menus without a real studio: fakes supply the models, a fixture builds
 * the menu bar, and tests find items by their Turkish title and trigger them. The results are read
 * from the journal, the fakes' fields and a beep counter. Changes announced by a model reach the
 * menus through a queued rebuild, so tests run the event loop before they look an item up again.
 * Undo, pasteboard and blur logic is also called directly, without going through a menu item.
 */
#include "app/shell/AppIdentity.h"
#include "app/shell/KeyCommands.h"
#include "app/shell/StudioMenus.h"
#include "app/shell/tests/Fakes.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <thread>

using namespace pellavo;
using pellavo::test::contains;
using pellavo::test::FakeWorld;

namespace {

// Members are destroyed in reverse order, so the menus go before the bar and the models they refer
// to.
struct MenuFixture {
  FakeWorld world;
  QMenuBar bar;
  std::unique_ptr<StudioMenus> menus;
  int beeps = 0;

  // Items are looked up by their Turkish titles, so the language must be fixed before the menus
  // are built.
  MenuFixture() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  void build(const ShellServices& n) {
    menus = std::make_unique<StudioMenus>(&bar, world.sw, n);
    // Replaces the system beep, so that tests can count refusals. It is set again on every build
    // because each build creates a new StudioMenus.
    menus->beep = [this] { ++beeps; };
  }
  void build() { build(world.neighbours()); }
  // Leaves separators out, so counts and positions refer to real items.
  QList<QAction*> items(const char* menu) const {
    QList<QAction*> out;
    for (QAction* a : menus->menu(QString::fromLatin1(menu))->actions())
      if (!a->isSeparator()) out.append(a);
    return out;
  }
  // Returns the first item with exactly this title, or null. Titles can change with the state, as
  // when the camera item turns from "Kapat" to "Aç", so look items up again after a rebuild
  // instead of keeping the pointer.
  QAction* item(const char* menu, const QString& title) const {
    for (QAction* a : items(menu))
      if (a->text() == title) return a;
    return nullptr;
  }
};

// Numbers start at 1 to match the shortcuts: shots(2) gives shot1 and shot2, which the studio menu
// puts on Ctrl+1 and Ctrl+2.
std::vector<Shot> shots(int n) {
  std::vector<Shot> out;
  for (int i = 1; i <= n; ++i) out.push_back({QStringLiteral("shot%1").arg(i), QStringLiteral("Çekim %1").arg(i)});
  return out;
}

}  // namespace

TEST(KeyCommands, ModifierRule) {
  // ⌘ becomes Ctrl, ⌥⌘ becomes Ctrl+Alt, ⌃ alone becomes Alt, and ⌃⌘ becomes Ctrl+Alt+Shift. ⌥⌘L
  // departs from the pattern: it gains Shift and gives Ctrl+Alt+Shift+L, where ⌥⌘A stays
  // Ctrl+Alt+A. A lower-case letter gives the same key as a capital.
  const std::pair<const char*, const char*> cases[] = {
      {"⌘Z", "Ctrl+Z"},          {"⇧⌘Z", "Ctrl+Shift+Z"},      {"⌘,", "Ctrl+,"},
      {"⌥⌘1", "Ctrl+Alt+1"},     {"⌥⌘A", "Ctrl+Alt+A"},        {"⌃1", "Alt+1"},
      {"⌃⇧0", "Alt+Shift+0"},    {"⌃⌘B", "Ctrl+Alt+Shift+B"},  {"⌃⌘K", "Ctrl+Alt+Shift+K"},
      {"⌥⌘L", "Ctrl+Alt+Shift+L"}, {"⇧⌘L", "Ctrl+Shift+L"},    {"⌃h", "Alt+H"},
  };
  for (const auto& [symbols, expected] : cases) {
    SCOPED_TRACE(symbols);
    EXPECT_EQ(studioShortcut(QString::fromUtf8(symbols)), QKeySequence(QString::fromLatin1(expected)));
  }
}

TEST(Menus, TitlesSequencesAndEnabledStatesFromOneTable) {
  MenuFixture f;
  f.world.sw.shots = shots(2);
  // The tap moment names no key and gets Alt+1 from its position; the hold moment names 'h' and
  // gets Alt+H.
  f.world.moments.taps = {{QStringLiteral("m1"), QStringLiteral("Alkış"), std::nullopt}};
  f.world.moments.holds = {{QStringLiteral("h1"), QStringLiteral("Yağmur"), QChar(u'h')}};
  f.world.records.take = QStringLiteral("/tmp/take");
  f.build();

  QStringList titles;
  for (QAction* a : f.bar.actions()) titles.append(a->text());
  EXPECT_EQ(titles, (QStringList{"Pellavo", "Dosya", "Düzen", "Görünüm", "Yayın", "Ses", "Anlar"}));

  struct Row {
    const char* menu;
    const char* title;
    const char* keys;  // "" for none
    bool enabled;
  };
  const Row rows[] = {
      {"pellavo", "Pellavo Hakkında", "", true},
      {"pellavo", "Üçüncü Taraf Lisansları", "", true},
      {"pellavo", "Ayarlar…", "Ctrl+,", true},
      {"pellavo", "Pellavo'dan Çık", "Ctrl+Q", true},
      {"file", "Yeni Video Projesi", "Ctrl+Shift+N", true},
      {"file", "Video Aç…", "Ctrl+O", true},
      {"file", "Kaydı ya da Projeyi Aç…", "Ctrl+Shift+O", true},
      {"file", "Medya İçe Aktar…", "Ctrl+I", true},
      {"file", "Son Kaydı Düzenle", "", true},
      {"file", "Düzenlemeyi Dışa Aktar…", "", true},
      {"edit", "Geri Al", "Ctrl+Z", true},
      {"edit", "Yinele", "Ctrl+Shift+Z", true},
      {"edit", "Kes", "Ctrl+X", true},
      {"edit", "Kopyala", "Ctrl+C", true},
      {"edit", "Yapıştır", "Ctrl+V", true},
      {"edit", "Çoğalt", "Ctrl+D", true},
      {"edit", "Sil", "", true},
      {"edit", "Tümünü Seç", "Ctrl+A", true},
      {"edit", "Grupla", "Ctrl+G", true},
      {"edit", "Grubu Çöz", "Ctrl+Shift+G", true},
      {"view", "Önizleme", "Ctrl+Alt+1", true},
      {"view", "Canlı Yayın", "Ctrl+Alt+2", true},
      {"view", "Sahneler", "Ctrl+Alt+3", true},
      {"view", "Ses", "Ctrl+Alt+4", true},
      {"view", "Kameralar", "Ctrl+Alt+5", true},
      {"studio", "Canlı Yayın", "Ctrl+Shift+L", true},
      {"studio", "Yayın Penceresini Aç", "Ctrl+Alt+Shift+L", true},
      {"studio", "Ekran Paylaşımını Bulanıklaştır / Aç", "Ctrl+Alt+Shift+B", true},
      {"studio", "Kameraları Kapat", "Ctrl+Alt+Shift+K", true},
      {"studio", "Konuk Davet Et…", "Ctrl+Alt+Shift+I", true},
      {"studio", "Konukları Yayından Al", "Ctrl+Alt+Shift+G", false},  // no guest on air
      {"studio", "Çekim 1", "Ctrl+1", true},
      {"studio", "Çekim 2", "Ctrl+2", true},
      {"studio", "Ekrandaki Sahneyi Düzenle", "Ctrl+E", true},
      {"audio", "Yayın Sesini Kapat / Aç", "Ctrl+Shift+M", true},
      {"audio", "Ses Mikseri", "Ctrl+Alt+A", true},
      {"moments", "Alkış", "Alt+1", true},
      {"moments", "Yağmur (Basılı Tut)", "Alt+H", true},
      {"moments", "Sayfayı Aç / Kapat (Son Seçilen Sayfa)", "Alt+0", true},
      {"moments", "Sayfada \"Beğen\" Çağrısını Göster", "Alt+Shift+1", true},
      {"moments", "Sayfada \"Abone Ol\" / \"Takip Et\" Çağrısını Göster", "Alt+Shift+2", true},
      {"moments", "Sayfada \"Yorum Yaz\" Çağrısını Göster", "Alt+Shift+3", true},
      {"moments", "Sayfada Hepsini Göster", "Alt+Shift+0", true},
  };
  // Comparing the total with the table also catches an item that was added to a menu but not to
  // the table, which the row by row check below would miss.
  size_t total = 0;
  for (const char* menu : {"pellavo", "file", "edit", "view", "studio", "audio", "moments"}) total += f.items(menu).size();
  EXPECT_EQ(total, std::size(rows));

  // Uniqueness is checked across all menus, not within one. The shortcuts work application-wide,
  // and Qt treats a key sequence shared by two enabled actions as ambiguous and triggers neither
  // normally.
  QSet<QString> seen;
  const auto reserved = desktopReservedShortcuts();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    QAction* a = f.item(row.menu, QString::fromUtf8(row.title));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(row.keys)));
    EXPECT_EQ(a->isEnabled(), row.enabled);
    // The remaining checks concern the key sequence, so items without one stop here.
    if (a->shortcut().isEmpty()) continue;
    EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut);
    EXPECT_FALSE(a->text().contains(QLatin1Char('&')));  // no mnemonics: Alt+letter belongs to hold moments
    const QString keys = a->shortcut().toString();
    EXPECT_FALSE(seen.contains(keys)) << "used twice: " << keys.toStdString();
    seen.insert(keys);
    EXPECT_TRUE(std::find(reserved.begin(), reserved.end(), a->shortcut()) == reserved.end()) << keys.toStdString();
  }
}

TEST(Menus, ItemsOfMissingModelsAreDisabled) {
  MenuFixture f;
  // The fixture still passes its switcher, so items that work on the switcher alone stay enabled,
  // as the camera item at the end shows.
  ShellServices n;  // only null forms
  f.build(n);
  for (const char* title : {"Yeni Video Projesi", "Video Aç…", "Kaydı ya da Projeyi Aç…", "Medya İçe Aktar…",
                            "Düzenlemeyi Dışa Aktar…"})
    EXPECT_FALSE(f.item("file", QString::fromUtf8(title))->isEnabled()) << title;
  EXPECT_EQ(f.item("file", QStringLiteral("Son Kaydı Düzenle")), nullptr);  // shown only with a last take
  for (const char* title : {"Yayın Penceresini Aç", "Ekran Paylaşımını Bulanıklaştır / Aç", "Konuk Davet Et…", "Konukları Yayından Al"})
    EXPECT_FALSE(f.item("studio", QString::fromUtf8(title))->isEnabled()) << title;
  // The greyed invitation says why.
  EXPECT_TRUE(f.item("studio", QStringLiteral("Konuk Davet Et…"))->toolTip().contains(QStringLiteral("hesap hizmeti")));
  EXPECT_FALSE(f.item("audio", QStringLiteral("Yayın Sesini Kapat / Aç"))->isEnabled());
  EXPECT_FALSE(f.item("moments", QStringLiteral("Sayfada Hepsini Göster"))->isEnabled());
  EXPECT_TRUE(f.item("studio", QStringLiteral("Kameraları Kapat"))->isEnabled());
}

// The two lists end differently. Of 11 shots only nine appear in the menu, whereas all 12 tap
// moments appear and just the first nine get a shortcut.
TEST(Menus, ShotsAndMomentsStopAtNineShortcuts) {
  MenuFixture f;
  f.world.sw.shots = shots(11);
  for (int i = 1; i <= 12; ++i) f.world.moments.taps.push_back({QStringLiteral("t%1").arg(i), QStringLiteral("An %1").arg(i), std::nullopt});
  f.world.moments.holds = {{QStringLiteral("h"), QStringLiteral("Tut"), std::nullopt}};
  f.build();

  int shotItems = 0;
  for (QAction* a : f.items("studio"))
    if (a->text().startsWith(QStringLiteral("Çekim"))) {
      // Counted before the comparison, so the third shot item must carry Ctrl+3; this checks the
      // order along with the keys.
      ++shotItems;
      EXPECT_EQ(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(shotItems)));
    }
  EXPECT_EQ(shotItems, 9);

  int tapItems = 0, tapShortcuts = 0;
  for (QAction* a : f.items("moments")) {
    if (!a->text().startsWith(QStringLiteral("An "))) continue;
    ++tapItems;
    if (!a->shortcut().isEmpty()) ++tapShortcuts;
  }
  EXPECT_EQ(tapItems, 12);
  EXPECT_EQ(tapShortcuts, 9);
  // A hold moment that names no key gets no shortcut; it does not take a number as tap moments do.
  EXPECT_TRUE(f.item("moments", QStringLiteral("Tut (Basılı Tut)"))->shortcut().isEmpty());

  // A moment past the ninth has no key but still fires from the menu.
  f.item("moments", QStringLiteral("An 12"))->trigger();
  EXPECT_TRUE(contains(f.world.journal, "fire:t12"));
}

// The application menu's first item tells the version and build, in a sheet over the window.
TEST(Menus, AboutShowsTheVersionAndBuildOverTheWindow) {
  MenuFixture f;
  QWidget window;
  window.resize(800, 600);
  // The sheet opens inside the window that holds the menu bar, so the bar needs a parent window
  // for the search below to find it.
  f.bar.setParent(&window);
  f.build();
  window.show();
  ASSERT_EQ(f.items("pellavo").first(), f.item("pellavo", QStringLiteral("Pellavo Hakkında")));
  f.item("pellavo", QStringLiteral("Pellavo Hakkında"))->trigger();
  auto* sheet = window.findChild<InWindowSheet*>();
  ASSERT_NE(sheet, nullptr);
  QStringList texts;
  for (const QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Sürüm %1 (%2)").arg(appVersion(), appBuild()))) << texts.join('|').toStdString();
  sheet->dismiss();
  // For looking at: the sheet in both languages and looks.
  if (const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !dir.isEmpty()) {
    // The application takes ownership of the style.
    QApplication::setStyle(new StudioStyle);
    for (const char* language : {"en", "tr"})
      for (const Appearance look : {Appearance::dark, Appearance::light}) {
        forTesting::setRunningLanguage(QString::fromLatin1(language));
        StudioAppearance::shared().setAppearance(look);
        // The old menus go first, then their leftovers in the bar, so the new build starts empty
        // and takes its titles from the language just set.
        f.menus.reset();
        f.bar.clear();
        f.build();
        // The title has to be translated here, because this loop also runs in English and a fixed
        // Turkish title would find nothing.
        f.item("pellavo", localized("Pellavo Hakkında"))->trigger();
        // Lets pending layout and paint events run before the window is written to a picture.
        QApplication::processEvents();
        const QString name = QStringLiteral("/hakkinda-%1-%2.png").arg(QString::fromLatin1(language), look == Appearance::dark ? "koyu" : "acik");
        EXPECT_TRUE(gfx::writeWindowPng(&window, dir + name).ok());
        for (InWindowSheet* open : window.findChildren<InWindowSheet*>()) open->dismiss();
        QApplication::processEvents();
      }
    // The language is global to the process, so it is put back for whatever runs next.
    forTesting::setRunningLanguage(QStringLiteral("tr"));
  }
  // The window is destroyed before the fixture and would delete the bar as its child; the fixture
  // would then destroy the same bar a second time.
  f.bar.setParent(nullptr);  // the fixture owns it
}

TEST(Menus, ActionsCallTheirModels) {
  MenuFixture f;
  f.world.sw.shots = shots(3);
  f.build();

  f.item("studio", QStringLiteral("Çekim 2"))->trigger();
  EXPECT_TRUE(contains(f.world.journal, "program:shot2"));
  // The flag changes without a signal, so there is no rebuild. The same item must therefore ask
  // for the studio mode when it is triggered, not when the menu is built.
  f.world.sw.studio = true;
  f.item("studio", QStringLiteral("Çekim 2"))->trigger();
  EXPECT_TRUE(contains(f.world.journal, "preview:shot2"));

  // Leaving editing comes before the section switch.
  f.world.sw.setEditing(true);
  f.item("view", QStringLiteral("Kameralar"))->trigger();
  EXPECT_FALSE(f.world.sw.isEditing());
  EXPECT_EQ(f.world.sw.section(), AppSection::cameras);

  f.world.guests.live = 1;
  // The count is set first and the signal sent by hand, because a plain field announces nothing.
  // Without the signal the item would stay disabled.
  f.world.guests.changed();
  QCoreApplication::processEvents();  // menus rebuild after the change
  QAction* backstage = f.item("studio", QStringLiteral("Konukları Yayından Al"));
  ASSERT_TRUE(backstage->isEnabled());
  backstage->trigger();
  EXPECT_TRUE(contains(f.world.journal, "backstage"));

  f.item("studio", QStringLiteral("Kameraları Kapat"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.world.sw.camerasOff());
  EXPECT_NE(f.item("studio", QStringLiteral("Kameraları Aç")), nullptr);

  f.item("studio", QStringLiteral("Yayın Penceresini Aç"))->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.world.liveWidget.isOpen());
  EXPECT_NE(f.item("studio", QStringLiteral("Yayın Penceresini Kapat")), nullptr);

  // With neither a chosen page nor an open one the toggle has nothing to open or close.
  f.item("moments", QStringLiteral("Sayfayı Aç / Kapat (Son Seçilen Sayfa)"))->trigger();
  EXPECT_FALSE(contains(f.world.journal, "page.close"));  // no page installed, page view closed: nothing
  EXPECT_FALSE(f.world.pages.isOpen());

  f.item("studio", QStringLiteral("Ekran Paylaşımını Bulanıklaştır / Aç"))->trigger();
  // A single trigger must leave one flip, one generation step and one rescan.
  EXPECT_TRUE(f.world.secretGuard.all);
  EXPECT_EQ(f.world.secretGuard.generation, 1);
  EXPECT_EQ(f.world.secretGuard.rescans.load(), 1);
}

// Eight threads flip 20000 times each, 160000 flips in all. If flipping and raising the generation
// were not done under one lock, updates could overwrite each other and the totals would fall
// short.
TEST(Menus, BlurSwitchLosesNoFlipUnderContention) {
  pellavo::test::FakeSecretGuard guard;
  constexpr int kThreads = 8, kFlips = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kFlips; ++i) flipBlurAll(guard);
    });
  // Joining first makes every thread's writes visible here, so the guard's plain fields can be
  // read without its lock.
  for (auto& t : threads) t.join();
  EXPECT_EQ(guard.generation, kThreads * kFlips);
  EXPECT_FALSE(guard.all);  // an even number of flips, none lost
  EXPECT_EQ(guard.rescans.load(), kThreads * kFlips);
}

// Walks down the chain one step at a time. The field has one undo step and the scene history has
// one, so the first call restores the text, the second uses up the history, and the third finds
// both empty and beeps.
TEST(Menus, UndoGoesToTheTextFieldThenTheSceneHistoryThenTheBeep) {
  MenuFixture f;
  f.world.sw.historySteps = 1;
  f.build();
  QWidget editor;
  editor.setObjectName(QStringLiteral("editor"));
  auto* field = new QLineEdit(&editor);
  // setText clears the field's undo history, so the replacement made below is the only thing that
  // can be undone.
  field->setText(QStringLiteral("a"));
  field->selectAll();
  field->insert(QStringLiteral("b"));  // one undo step
  ASSERT_TRUE(field->isUndoAvailable());

  f.menus->undoOrRedo(true, &editor, field);
  EXPECT_EQ(field->text(), QStringLiteral("a"));
  EXPECT_FALSE(contains(f.world.journal, "sceneUndo"));

  f.menus->undoOrRedo(true, &editor, field);
  EXPECT_EQ(std::count(f.world.journal.begin(), f.world.journal.end(), "sceneUndo"), 1);
  EXPECT_EQ(f.beeps, 0);

  f.menus->undoOrRedo(true, &editor, field);
  EXPECT_EQ(f.beeps, 1);

  QWidget other;  // not an editor window, no text field: nothing to undo
  f.menus->undoOrRedo(true, &other, nullptr);
  EXPECT_EQ(f.beeps, 2);
  // The two entries come from the second and third calls above; the third was refused but still
  // asked the history. The window that is no editor beeps without asking it.
  EXPECT_EQ(std::count(f.world.journal.begin(), f.world.journal.end(), "sceneUndo"), 2);
}

// Before Qt runs a shortcut it sends ShortcutOverride to the focused widget. Accepting that event
// claims the key for the widget; leaving it ignored lets the shortcut run. The filter decides this
// in the field's place.
TEST(Menus, TextFieldKeepsUndoKeysOnlyWhileItCanUndo) {
  UndoKeyFilter filter;
  QLineEdit field;
  auto override = [&](QKeyCombination keys) {
    QKeyEvent event(QEvent::ShortcutOverride, keys.key(), keys.keyboardModifiers());
    // A new event starts out accepted, so it is cleared here; otherwise the second value of the
    // pair would be true without the filter doing anything.
    event.ignore();
    const bool handled = filter.eventFilter(&field, &event);
    return std::pair{handled, event.isAccepted()};
  };
  EXPECT_EQ(override(Qt::ControlModifier | Qt::Key_Z), (std::pair{true, false}));  // nothing to undo: the menu routes
  field.insert(QStringLiteral("x"));
  EXPECT_EQ(override(Qt::ControlModifier | Qt::Key_Z), (std::pair{true, true}));  // the field undoes itself
  // The insert left something to undo but nothing to redo, so redo still goes to the menu. Handled
  // but not accepted means that the field never sees the event and cannot claim the key itself.
  EXPECT_EQ(override(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z), (std::pair{true, false}));
  EXPECT_EQ(override(Qt::ControlModifier | Qt::Key_C).first, false);  // other keys pass untouched
}

// Where the focus is decides who acts. In a text field copy works on the text and duplicate does
// nothing, without a beep; with the scene editor focused both go to the selected layers.
TEST(Menus, PasteboardItemsInAndOutsideTheEditor) {
  MenuFixture f;
  f.build();
  QLineEdit field;
  field.setText(QStringLiteral("kopya"));
  field.selectAll();

  f.menus->pasteboard(PasteboardItem::copy, &field);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kopya"));
  f.menus->pasteboard(PasteboardItem::duplicate, &field);  // outside the editor: nothing
  EXPECT_FALSE(contains(f.world.journal, "duplicateLayers"));
  EXPECT_EQ(f.beeps, 0);

  f.world.editorTools.focused = true;
  f.menus->pasteboard(PasteboardItem::copy, nullptr);  // nothing selected: beep
  EXPECT_TRUE(contains(f.world.journal, "copyLayers"));
  EXPECT_EQ(f.beeps, 1);
  f.world.sw.selection = true;
  f.menus->pasteboard(PasteboardItem::duplicate, nullptr);
  // The count stays at 1 because the switcher now reports a selection, so duplicating succeeds
  // without another beep.
  EXPECT_EQ(f.beeps, 1);
}
