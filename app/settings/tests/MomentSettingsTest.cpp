/*
 * Drives the settings widgets for moments, live events and single items with synthetic mouse, key
 * and signal input, then reads the result back from the library, the centre, the triggers or the
 * stored settings. TableFixture sets those objects up over a temporary folder and makes the centre
 * on first use; LiveFixture adds triggers and a page whose effects land in plain vectors and
 * counters. Several widgets redraw only once the event loop has run, which is why events are
 * processed between a write and the check of what is shown. The pure rules, such as rounding, drag
 * targets and stored forms, are checked from tables of cases.
 */
#include "app/settings/ItemSettingsCard.h"
#include "app/settings/LiveSettings.h"
#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/views/MomentRow.h"
#include "onair/moments/views/MomentTable.h"
#include "onair/moments/views/RowTool.h"
#include "app/settings/SettingsBlocks.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/HeaderButton.h"
#include "engine/livedata/DataSources.h"
#include "studio/dataviews/DataPick.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "kits/library/ItemSettings.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/SettleMotions.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Member order matters: the folder exists before the objects that keep files in it and is removed
// after them, since members are destroyed in reverse. Some members hold pointers or references to
// others, so a fixture has to stay where it was built.
struct TableFixture {
  TextLookupPause turkish;  // the Turkish texts as they stand
  QTemporaryDir dir;
  Defaults defaults{dir.filePath("defaults.json"), {}};
  MomentLibrary library{dir.path()};
  // The studio's settings card left out: a row's settings popover holds its heading only.
  MomentRowServices rows{.settings = &defaults};
  // The live data the stamps' pickers list: none, never read.
  DataSources data{dir.filePath("datasources.json")};
  // The lookup goes to the library on each call, so moments added after the engine was made are
  // found too.
  MomentEngine::Engine engine{false, [this](const QString& id) { return library.moment(id); }};
  std::unique_ptr<MomentCenter> center;

  // With motion instant, hover and row movements reach their end at once and a test can check
  // positions straight after an event. A test about the motion itself has to switch this off and
  // on again.
  TableFixture() { StudioMotion::setInstant(true); }
  ~TableFixture() {
    // The centre was given pointers to the engine, the library and the defaults, so it goes first,
    // while all three still exist.
    center.reset();
    StudioMotion::setInstant(false);
  }
  // Installs a moment whose title is its id, so menus and pickers show the id as text. The package
  // decides the origin shown later: "store.x" counts as from the store, the default "local.d" as
  // the user's own.
  void add(const QString& id, const QString& phrase = {}, std::optional<Moment::Hold> hold = std::nullopt,
           double duration = 2, const QString& package = QStringLiteral("local.d")) {
    Moment m;
    m.id = id;
    m.title = id;
    m.symbol = QStringLiteral("bolt.fill");
    m.duration = duration;
    m.hold = hold;
    m.phrase = phrase;
    MomentLibrary::Entry e;
    e.id = id;
    e.origin = SceneOrigin{package, QStringLiteral("1"), id, QStringLiteral("r")};
    e.folder = dir.path();
    library.installLoaded(e, m, true);
  }
  // Made and started once, on first use; later calls return the same centre, so a table and the
  // test's own checks share one state.
  MomentCenter& mc() {
    if (!center) {
      MomentCenter::Services links;
      links.engine = &engine;
      links.library = &library;
      links.defaults = &defaults;
      center = std::make_unique<MomentCenter>(links);
      center->start();
    }
    return *center;
  }
  // The table keeps working on the fixture's objects, so it has to be destroyed before the
  // fixture: declare it after `f`. The store callback does nothing here.
  std::unique_ptr<MomentTable> table(MomentTable::PresetDrag presetDrag = std::nullopt) {
    auto t = std::make_unique<MomentTable>(mc(), library, data, rows, [] {}, nullptr, presetDrag);
    t->resize(660, t->sizeHint().height());
    t->show();
    return t;
  }
  // Hidden moments are included, in the library's stored order; the drag test relies on that with
  // "e".
  QStringList order() const {
    QStringList ids;
    for (const Moment& m : library.allMoments()) ids << m.id;
    return ids;
  }
};

// Matches the whole text exactly and returns null when there is no such entry, which lets a test
// check that an entry is absent.
QAction* menuEntry(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(MomentTable, DragArithmetic) {
  TextLookupPause turkish;
  // `dy` is the raw pointer distance, `limited` what remains of it once the row is kept inside the
  // table, and `offsets` how far each of the five rows is drawn from its own place.
  struct Case {
    int from;
    double dy;
    double limited;
    int target;
    std::vector<double> offsets;
  };
  // Rows are 46 high and the target is the distance rounded to whole rows. From row 1, 68 is 1.48
  // rows and lands on 2, while 69 is exactly 1.5 and lands on 3. The rows passed over shift by 46
  // the other way to fill the gap. Row 0 cannot go up nor row 4 down, so those distances become 0.
  const std::vector<Case> cases{
      {1, 100, 100, 3, {0, 100, -46, -46, 0}},
      {1, 68, 68, 2, {0, 68, -46, 0, 0}},
      {1, 69, 69, 3, {0, 69, -46, -46, 0}},
      {0, -30, 0, 0, {0, 0, 0, 0, 0}},
      {4, 500, 0, 4, {0, 0, 0, 0, 0}},
      {3, -100, -100, 1, {0, 46, 46, -100, 0}},
      {3, -120, -120, 0, {46, 46, 46, -120, 0}},
  };
  // The target and the offsets are worked out from the limited distance, not the raw one, as the
  // drag holds what the table allowed.
  for (const Case& c : cases) {
    const double limited = limitedDragOffset(c.dy, c.from, 5);
    EXPECT_DOUBLE_EQ(limited, c.limited) << c.from << " " << c.dy;
    const std::optional<MomentDrag> drag = MomentDrag{QStringLiteral("x"), c.from, limited};
    EXPECT_EQ(dragTarget(drag, 5), c.target) << c.from << " " << c.dy;
    for (int g = 0; g < 5; ++g) EXPECT_DOUBLE_EQ(rowOffset(drag, g, 5), c.offsets[size_t(g)]) << c.from << " " << g;
  }
  // Without a drag there is no target at all, which differs from a drag that ends on its own row.
  EXPECT_EQ(dragTarget(std::nullopt, 5), std::nullopt);
  // Turkish writes the percent sign first.
  EXPECT_EQ(volumePercent(0.335), QStringLiteral("%34"));
  EXPECT_EQ(volumePercent(0.8), QStringLiteral("%80"));
  // A half rounds up: 12.5 becomes 13, where rounding halves to the even number would give 12.
  EXPECT_EQ(volumePercent(0.125), QStringLiteral("%13"));
}

TEST(MomentTable, DraggingTheHandleReordersAndADropInPlaceWritesNothing) {
  TableFixture f;
  for (const char* id : {"a", "b", "c", "d", "e"}) f.add(QString::fromLatin1(id));
  f.library.setHidden(QStringLiteral("e"), true);
  auto t = f.table();
  ASSERT_EQ(t->rows().size(), 5u);  // the hidden one is listed too
  MomentRow* first = t->rows()[1];
  const QPoint handle = first->handleRect().center();
  // The press has to land on the handle; the row receives the events itself, so the points are in
  // its own coordinates.
  QTest::mousePress(first, Qt::LeftButton, {}, handle);
  QTest::mouseMove(first, handle + QPoint(0, 100));
  ASSERT_TRUE(t->drag());
  EXPECT_EQ(dragTarget(t->drag(), 5), 3);
  // Row 2 normally starts two rows below the header, at 92; the dragged row has passed it, so it
  // is drawn one row higher, at 46.
  EXPECT_DOUBLE_EQ(t->rowTop(2), MomentTable::kHeader + 2 * 46 - 46);
  EXPECT_EQ(f.order(), QStringList({"a", "b", "c", "d", "e"}));  // nothing stored while dragging
  // Only the release stores the order. Row 1 moved by 100 lands on index 3, so "b" comes after
  // "d", and the hidden "e" keeps its place at the end.
  QTest::mouseRelease(first, Qt::LeftButton, {}, handle + QPoint(0, 100));
  EXPECT_FALSE(t->drag());
  EXPECT_EQ(f.order(), QStringList({"a", "c", "d", "b", "e"}));

  // With the index file deleted, any write by the library would bring it back, so its absence
  // after the second drop proves that nothing was stored.
  QFile::remove(f.library.indexPath());
  // Taken from the table again, since the drop has just changed the order. A move of 10 is about
  // 0.2 of a row and rounds to none, so the row drops where it was.
  MomentRow* row = t->rows()[2];
  QTest::mousePress(row, Qt::LeftButton, {}, row->handleRect().center());
  QTest::mouseMove(row, row->handleRect().center() + QPoint(0, 10));
  QTest::mouseRelease(row, Qt::LeftButton, {}, row->handleRect().center() + QPoint(0, 10));
  EXPECT_FALSE(t->drag());
  EXPECT_FALSE(QFile::exists(f.library.indexPath()));
}

TEST(MomentTable, PresetDragShowsADragInProgress) {
  TableFixture f;
  for (const char* id : {"a", "b", "c", "d"}) f.add(QString::fromLatin1(id));
  // The preset is a row and a distance counted in rows: 1.6 rows of 46 make 73.6. That rounds to
  // two rows, so row 0 would land on index 2, and row 1 moves up to the place directly under the
  // header.
  auto t = f.table(std::pair<int, double>{0, 1.6});
  ASSERT_TRUE(t->drag());
  EXPECT_DOUBLE_EQ(t->drag()->dy, 73.6);
  EXPECT_EQ(dragTarget(t->drag(), 4), 2);
  EXPECT_DOUBLE_EQ(t->rowTop(1), MomentTable::kHeader + 0.0);
  EXPECT_TRUE(t->rows()[0]->dragging());
}

TEST(MomentTable, EmptyLibraryLeadsToTheStore) {
  TableFixture f;
  int stores = 0;
  // Built by hand because the fixture's own `table` passes a store callback that does nothing, and
  // here the click has to be counted.
  MomentTable t(f.mc(), f.library, f.data, f.rows, [&] { ++stores; });
  t.show();
  EXPECT_TRUE(t.showsEmptyState());
  ASSERT_NE(t.storeButton(), nullptr);
  t.storeButton()->click();
  EXPECT_EQ(stores, 1);
}

TEST(MomentRow, ShowBoxIsNamedForAssistiveToolsAndFollowsTheCentre) {
  TableFixture f;
  f.add(QStringLiteral("a"));
  auto t = f.table();
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(t->rows()[0]->showBox());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->role(), QAccessible::CheckBox);
  EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Önizleme'de göster"));
  EXPECT_TRUE(box->state().checked);
  ASSERT_NE(box->actionInterface(), nullptr);
  // Toggled through the accessibility interface, as a screen reader would do it. The box shows the
  // opposite of the stored flag: unchecking it sets `hidden`.
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  ASSERT_TRUE(f.library.entry(QStringLiteral("a")));
  EXPECT_TRUE(f.library.entry(QStringLiteral("a"))->hidden);
  // Asked for again after the toggle, so the check doesn't rest on an interface obtained before
  // the change.
  box = QAccessible::queryAccessibleInterface(t->rows()[0]->showBox());
  EXPECT_FALSE(box->state().checked);
  EXPECT_EQ(t->rows()[0]->showBox()->toolTip(), QStringLiteral("Önizleme'de göster"));
  // A real click takes the moment back to shown, so both ways of toggling are seen to reach the
  // same stored flag.
  QTest::mouseClick(t->rows()[0]->showBox(), Qt::LeftButton);
  EXPECT_FALSE(f.library.entry(QStringLiteral("a"))->hidden);
  EXPECT_TRUE(t->rows()[0]->showBox()->isChecked());
}

TEST(MomentRow, HoverFadesAndTheLastRowKeepsTheTableCorners) {
  TableFixture f;
  f.add(QStringLiteral("a"));
  f.add(QStringLiteral("b"));
  auto t = f.table();
  MomentRow* last = t->rows()[1];
  // The fixture makes motion instant, which would jump the hover level straight to 1 and leave
  // nothing to catch halfway.
  StudioMotion::setInstant(false);
  // The enter event is sent straight to the row, so the test doesn't depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(100, 20), QPointF(100, 20), QPointF(100, 20));
  QApplication::sendEvent(last, &enter);
  ASSERT_GT(test::halfwayMotions(last), 0);
  EXPECT_GT(last->hoverLevel(), 0.0);
  EXPECT_LT(last->hoverLevel(), 1.0);
  test::settleMotions(last);
  EXPECT_DOUBLE_EQ(last->hoverLevel(), 1.0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(last, &leave);
  test::settleMotions(last);
  EXPECT_DOUBLE_EQ(last->hoverLevel(), 0.0);
  StudioMotion::setInstant(true);

  // A dragged row is filled edge to edge; at the table's bottom corners that fill must stay inside the curve.
  last->setDragging(true);
  // The point at mid width, 10 above the bottom edge, lies inside the last row and must show the
  // fill. The two points next to the bottom corners lie outside the curve and must not.
  const QImage picture = t->grab().toImage();
  // The fill is resolved for the table's own appearance, so the comparison holds in a dark and in
  // a light look.
  const QColor fill = Palette::elevated.in(appearanceOf(t.get()));
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 10).rgb(), fill.rgb());
  EXPECT_NE(picture.pixelColor(1, picture.height() - 2).rgb(), fill.rgb());
  EXPECT_NE(picture.pixelColor(picture.width() - 2, picture.height() - 2).rgb(), fill.rgb());
}

TEST(MomentRow, MenuEntries) {
  TableFixture f;
  f.add(QStringLiteral("solo"));
  {
    // This table lives only inside the block; the one made further down starts fresh with three
    // rows.
    auto t = f.table();
    // The caller owns the returned menu, hence the unique_ptr. A single row is first and last at
    // once, so both moves are there but disabled.
    std::unique_ptr<QMenu> m(t->rows()[0]->menu(nullptr, true));
    EXPECT_FALSE(menuEntry(m.get(), QStringLiteral("Yukarı Taşı"))->isEnabled());
    EXPECT_FALSE(menuEntry(m.get(), QStringLiteral("Aşağı Taşı"))->isEnabled());
    EXPECT_NE(menuEntry(m.get(), QStringLiteral("Çal")), nullptr);
    EXPECT_EQ(menuEntry(m.get(), QStringLiteral("Anın Ayarları…")), nullptr);
    t->rows()[0]->openSettings();
    EXPECT_EQ(t->rows()[0]->popover(), nullptr) << "nothing to set: no popover holding only its heading";
  }
  // A held moment names its length in its play entry, and the fraction is dropped: 2.9 seconds
  // reads as 2, not 3.
  f.add(QStringLiteral("tut"), {}, Moment::Hold{}, 2.9);
  f.add(QStringLiteral("son"));
  auto t = f.table();
  std::unique_ptr<QMenu> firstMenu(t->rows()[0]->menu(nullptr, true));
  EXPECT_FALSE(menuEntry(firstMenu.get(), QStringLiteral("Yukarı Taşı"))->isEnabled());
  EXPECT_TRUE(menuEntry(firstMenu.get(), QStringLiteral("Aşağı Taşı"))->isEnabled());
  std::unique_ptr<QMenu> holdMenu(t->rows()[1]->menu(nullptr, true));
  EXPECT_EQ(holdMenu->actions().first()->text(), QStringLiteral("2 Saniye Çal"));
  std::unique_ptr<QMenu> lastMenu(t->rows()[2]->menu(nullptr, true));
  EXPECT_FALSE(menuEntry(lastMenu.get(), QStringLiteral("Aşağı Taşı"))->isEnabled());
  // The named actions assistive tools call check the ends of the table too.
  const auto act = [&](int row, const QString& name) {
    // Each call looks the row up by its index in the table as it is now, so the same index may
    // mean another moment after a move.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(t->rows()[size_t(row)]);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(name);
  };
  // At the ends of the table both actions do nothing and the order stays. Moving the last row up
  // then swaps "son" with "tut".
  act(2, QStringLiteral("Aşağı taşı"));
  act(0, QStringLiteral("Yukarı taşı"));
  EXPECT_EQ(f.order(), QStringList({"solo", "tut", "son"}));
  act(2, QStringLiteral("Yukarı taşı"));
  EXPECT_EQ(f.order(), QStringList({"solo", "son", "tut"}));
}

TEST(MomentRow, TokensTooltipsAndCustomisation) {
  TextLookupPause outer;
  struct TokenCase {
    QString current;
    DataFormat format;
    QString expected;
  };
  // The cases below show the joining rule: one space goes between existing text and the token, and
  // none is added when the text is empty or already ends in one. The compact format adds "|kisa"
  // inside the braces.
  const QString token = QStringLiteral("{{yayin.izleyici.toplam}}");
  for (const TokenCase& c : std::vector<TokenCase>{
           {{}, DataFormat::plain, token},
           {QStringLiteral("Merhaba"), DataFormat::plain, QStringLiteral("Merhaba ") + token},
           {QStringLiteral("Merhaba "), DataFormat::plain, QStringLiteral("Merhaba ") + token},
           {{}, DataFormat::compact, QStringLiteral("{{yayin.izleyici.toplam|kisa}}")},
       })
    EXPECT_EQ(stampWithToken(c.current, pick::Value{QStringLiteral("yayin.izleyici.toplam"), c.format}), c.expected);
  // Only a single value has a token; picking a list gives an empty string, even though there was
  // text before.
  EXPECT_EQ(stampWithToken(QStringLiteral("x"), pick::List{QStringLiteral("a")}), QString());

  // Rows 1 and 2 share the phrase "bravo" for the conflict checks further down, and row 1 comes
  // from a store package for the origin check. Row 0 is the one edited.
  TableFixture f;
  f.add(QStringLiteral("bir"), QStringLiteral("bum"));
  f.add(QStringLiteral("iki"), QStringLiteral("bravo"), std::nullopt, 2, QStringLiteral("store.x"));
  f.add(QStringLiteral("uc"), QStringLiteral("bravo"));
  auto t = f.table();
  MomentRow* row = t->rows()[0];
  // A pick goes to the centre and the visible field alike, so the stored stamp and the text shown
  // have to agree.
  row->insertPick(pick::Value{QStringLiteral("yayin.izleyici.toplam"), DataFormat::plain});
  EXPECT_EQ(f.mc().stamp(QStringLiteral("bir")), token);
  EXPECT_EQ(row->stampField()->text(), token);

  // 28 characters as the user sees them, one of them a two-unit emoji.
  const QString shortText = QStringLiteral("abcdefghijklmnopqrstuvwxyz") + QString::fromUtf8("é\xF0\x9F\x98\x80");
  // 26 letters, one accented letter and one emoji make 28, while the string's own size is 29
  // because the emoji takes two units.
  ASSERT_EQ(visibleLength(shortText), 28);
  // Selecting everything first makes the insert replace the token left by the pick instead of
  // adding to it.
  row->stampField()->edit()->selectAll();
  row->stampField()->edit()->insert(shortText);
  EXPECT_TRUE(row->stampField()->toolTip().isEmpty());
  // The 29th visible character is the first to bring up the tooltip with the full text; at 28 it
  // is still empty.
  QTest::keyClicks(row->stampField()->edit(), QStringLiteral("!"));
  EXPECT_EQ(row->stampField()->toolTip(), shortText + QStringLiteral("!"));

  // The live-data tool replaces the reset tool while the text field has the focus; pressing it
  // opens the popover, which takes the focus from the field.
  t->activateWindow();
  // Focus changes take effect only in an active window, and the row picks its tool by which field
  // has the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
  row->stampField()->edit()->setFocus();
  ASSERT_NE(row->firstTool(), nullptr);
  EXPECT_EQ(row->firstTool()->toolTip(), QStringLiteral("Yazıya canlı veri ekle (izleyici sayısı, son söylenen cümle…)"));
  row->firstTool()->click();
  ASSERT_NE(row->popover(), nullptr);
  row->popover()->dismiss();
  QCoreApplication::processEvents();
  row->phraseField()->edit()->setFocus();
  ASSERT_NE(row->firstTool(), nullptr);  // the text is customised: the reset tool
  // Resetting removes the customisation, and with it the tool: with nothing left to reset, the row
  // has no first tool.
  row->firstTool()->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.mc().isCustomized(QStringLiteral("bir")));
  EXPECT_EQ(row->firstTool(), nullptr);

  // The phrase typed back to the moment's own drops the customisation.
  f.mc().resetCustom(QStringLiteral("bir"));
  row->phraseField()->edit()->setFocus();
  QTest::keyClicks(row->phraseField()->edit(), QStringLiteral("x"));
  EXPECT_TRUE(f.mc().isCustomized(QStringLiteral("bir")));
  // Customised means different from the moment's own phrase, not touched: "bumx" counts, and
  // deleting the "x" makes it "bum" again.
  QTest::keyClick(row->phraseField()->edit(), Qt::Key_Backspace);
  EXPECT_FALSE(f.mc().isCustomized(QStringLiteral("bir")));

  // Only the later of two rows with one phrase warns, and only while both are shown.
  EXPECT_FALSE(t->rows()[1]->conflict());
  // The conflict names the earlier row, the one that would play. Hiding either of the two ends the
  // warning, as the next steps check one at a time.
  EXPECT_EQ(t->rows()[2]->conflict(), QStringLiteral("iki"));
  EXPECT_EQ(t->rows()[2]->conflictTooltip(), QStringLiteral("Bu söz \"iki\" anında da var; söylenince iki çalar."));
  f.mc().setHidden(QStringLiteral("iki"), true);
  EXPECT_FALSE(t->rows()[2]->conflict());
  f.mc().setHidden(QStringLiteral("iki"), false);
  f.mc().setHidden(QStringLiteral("uc"), true);
  EXPECT_FALSE(t->rows()[2]->conflict());

  EXPECT_EQ(momentOrigin(f.library, QStringLiteral("iki")).text, QStringLiteral("Mağazadan"));
  EXPECT_EQ(momentOrigin(f.library, QStringLiteral("bir")).text, QStringLiteral("Ürettiklerim"));
  // An id the library doesn't know falls back to the user's own origin instead of failing.
  EXPECT_EQ(momentOrigin(f.library, QStringLiteral("yok")).text, QStringLiteral("Ürettiklerim"));
}

TEST(MomentsSettings, ControlsWriteTheCentre) {
  TableFixture f;
  f.add(QStringLiteral("a"));
  MomentsSettings page(f.mc(), f.library, f.data, f.rows, [] {});
  page.resize(660, 800);
  page.show();
  // Set on the centre, not through the page, to check that the page follows changes made
  // elsewhere; the slider below checks the other direction.
  f.mc().setVolume(0.335);
  EXPECT_EQ(page.volumeText(), QStringLiteral("%34"));
  page.voiceToggle()->toggle()->click();
  EXPECT_TRUE(f.mc().voice());
  // The signal is emitted by hand in place of a user dragging the slider.
  emit page.volumeSlider()->valueEdited(0.5);
  EXPECT_DOUBLE_EQ(f.mc().volume(), 0.5);
}

// Adds the live page's side to the table fixture. Its callbacks capture `this` and write to the
// members here, so the page has to be gone before the fixture is. The triggers are destroyed
// before the base, whose library and defaults they use.
struct LiveFixture : TableFixture {
  std::vector<QString> fired;
  std::vector<ChatMessage> alerts;
  bool autoAlerts = true;
  std::optional<LiveSettingsServices::LookInfo> look;
  int looksChanged = 0;
  std::unique_ptr<MomentTriggers> triggers;

  // Made on first use, like the centre. Nothing is really played or sent: a fired moment leaves
  // its id in `fired`, a pushed alert its message in `alerts`.
  MomentTriggers& tr() {
    if (!triggers) {
      MomentTriggers::Services links;
      links.moment = [this](const QString& id) { return library.moment(id); };
      links.fire = [this](const QString& id) { fired.push_back(id); };
      links.autoAlerts = [this] { return autoAlerts; };
      links.pushAlert = [this](const ChatMessage& m) { alerts.push_back(m); };
      triggers = std::make_unique<MomentTriggers>(defaults, links);
    }
    return *triggers;
  }
  std::unique_ptr<LiveSettings> page() {
    LiveSettingsServices links;
    // The page and the triggers read the same `autoAlerts` flag, so switching it on the page also
    // changes what the triggers see.
    links.autoAlerts = [this] { return autoAlerts; };
    links.setAutoAlerts = [this](bool on) { autoAlerts = on; };
    // The order counts: the first look is the one shown as chosen while none is stored.
    links.alertLooks = [] {
      return std::vector<std::pair<QString, QString>>{{QStringLiteral("builtin:alert/kart"), QStringLiteral("Kart")},
                                                     {QStringLiteral("builtin:alert/serit"), QStringLiteral("Şerit")}};
    };
    // Read from the member at each call, so a test can change the look while the page is open.
    links.currentLook = [this] { return look; };
    links.looksChanged = [this] { ++looksChanged; };
    links.pushAlert = [this](const ChatMessage& m) { alerts.push_back(m); };
    auto p = std::make_unique<LiveSettings>(tr(), mc(), library, defaults, links);
    p->resize(660, 900);
    p->show();
    return p;
  }
};

TEST(LiveSettings, GapSteps) {
  // Steps of five with halves going up: 37.4 is 7.48 steps and gives 35, 37.5 is 7.5 steps and
  // gives 40, and 2.4 falls to 0.
  for (const auto& [value, stored] : std::vector<std::pair<double, double>>{{37.4, 35}, {37.5, 40}, {2.4, 0}, {120, 120}})
    EXPECT_DOUBLE_EQ(gapStep(value), stored) << value;
  LiveFixture f;
  auto p = f.page();
  // The slider hands over the raw 37.5; what gets stored and shown is the stepped value.
  emit p->gapSlider()->valueEdited(37.5);
  EXPECT_DOUBLE_EQ(f.tr().gap(), 40);
  EXPECT_EQ(p->gapText(), QStringLiteral("40 sn"));
}

TEST(LiveSettings, EventPickers) {
  {
    LiveFixture f;
    auto p = f.page();
    QComboBox* follow = p->eventPicker(StreamEvent::follow);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->count(), 2);  // "An çalmaz" and the divider
    EXPECT_EQ(follow->currentText(), QStringLiteral("An çalmaz"));
    EXPECT_EQ(p->footnote(),
              QStringLiteral("Henüz an yok: anlar mağazadan eklenir. Eklenen an, yapıldığı olaya kendiliğinden bağlanır."));
  }
  LiveFixture f;
  f.add(QStringLiteral("bum"));
  f.add(QStringLiteral("gizli"));
  f.library.setHidden(QStringLiteral("gizli"), true);
  auto p = f.page();
  QComboBox* tip = p->eventPicker(StreamEvent::tip);
  // A hidden moment is still offered here. The first entry is "An çalmaz", so a moment's index has
  // to be above 0; -1 would mean that it wasn't found.
  const int hidden = tip->findData(QStringLiteral("gizli"));
  ASSERT_GT(hidden, 0);
  tip->setCurrentIndex(hidden);
  // Setting the index in code doesn't make a combo box emit `activated`, which Qt keeps for the
  // user's choice, so it is emitted by hand.
  emit tip->activated(hidden);
  EXPECT_EQ(f.tr().map().at(StreamEvent::tip), QStringLiteral("gizli"));
  EXPECT_EQ(p->eventPicker(StreamEvent::tip)->currentText(), QStringLiteral("gizli"));

  // A bound moment that leaves the library shows as not playing.
  f.mc().remove(QStringLiteral("gizli"));
  // The page catches up with the removal only after the event loop has run. The picker is then
  // asked for again instead of reusing `tip`.
  QCoreApplication::processEvents();
  EXPECT_EQ(p->eventPicker(StreamEvent::tip)->currentText(), QStringLiteral("An çalmaz"));

  EXPECT_EQ(LiveSettings::tryHelp(StreamEvent::gift),
            QStringLiteral("Dene: örnek bir hediye abonelik olayı gönderir; uyarı kartı ve bağlı an çıkar. Yayındaysan "
                           "izleyici de görür."));
  // Trying an event with alerts on queues its card; the bound moment comes with the card.
  emit p->eventPicker(StreamEvent::follow)->activated(p->eventPicker(StreamEvent::follow)->findData(QStringLiteral("bum")));
  p->tryTool(StreamEvent::follow)->click();
  ASSERT_EQ(f.alerts.size(), 1u);
}

TEST(LiveSettings, LookSettingsBlockAndAlertPicker) {
  LiveFixture f;
  auto p = f.page();
  EXPECT_FALSE(p->showsLookSettings());
  // Nothing is stored yet, so the first look in the list counts as chosen.
  EXPECT_EQ(p->alertPicker()->chosen(), QStringLiteral("builtin:alert/kart"));
  EXPECT_EQ(p->alertPicker()->picker()->currentText(), QStringLiteral("Kart"));

  // Set before the choice is made, since the page asks for the current look while it reacts to the
  // choice.
  f.look = LiveSettingsServices::LookInfo{QStringLiteral("builtin:alert/serit"), QStringLiteral("Şerit"), false, true};
  const int revision = f.mc().revision();
  p->alertPicker()->choose(QStringLiteral("builtin:alert/serit"));
  EXPECT_EQ(f.defaults.string(QStringLiteral("live.alertLook")), QStringLiteral("builtin:alert/serit"));
  EXPECT_EQ(f.looksChanged, 1);
  // The centre's revision has to grow as well, besides the stored value and the callback.
  EXPECT_GT(f.mc().revision(), revision);
  EXPECT_TRUE(p->showsLookSettings());
  EXPECT_EQ(p->alertPicker()->picker()->currentText(), QStringLiteral("Şerit"));

  // The sample alert is a card only: no moment, nothing through the triggers.
  f.add(QStringLiteral("bum"));
  f.tr().assign(StreamEvent::follow, QStringLiteral("bum"));
  // "bum" is bound to follow events just above, so an empty `fired` afterwards means that the
  // sample went past the triggers and not that there was nothing to play.
  p->alertPicker()->tryTool()->click();
  ASSERT_EQ(f.alerts.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ChatMessage::Follow>(f.alerts[0].kind));
  EXPECT_EQ(f.alerts[0].author, QStringLiteral("deneme_izleyici"));
  EXPECT_TRUE(f.fired.empty());
}

// The id doubles as the visible name, and `number` is the default that a stored value is compared
// with. For a choice it is an index, for a toggle 0 or 1.
KitSetting cardSetting(const char* id, KitSetting::Kind kind, double number = 0) {
  KitSetting s;
  s.id = QString::fromUtf8(id);
  s.name = s.id;
  s.kind = std::move(kind);
  s.number = number;
  return s;
}

TEST(ItemSettingsCard, StoredFormsAndShownValues) {
  const KitSetting slider = cardSetting("boy", KitSetting::Slider{0, 2}, 1);
  const KitSetting choice = cardSetting("yon", KitSetting::Choice{{"sol", "orta", "sag"}}, 1);
  const KitSetting toggle = cardSetting("acik", KitSetting::Toggle{}, 1);
  KitSetting color = cardSetting("renk", KitSetting::Color{});
  color.color = QStringLiteral("#FF0000");
  KitSetting line = cardSetting("yazi", KitSetting::Text{5});
  line.string = QStringLiteral("Gol");
  KitSetting lines = line;
  lines.lines = true;

  // (setting, the user's action) → the stored value, or none when the default shows again.
  struct Case {
    const char* what;
    std::optional<QJsonValue> got, want;
  };
  // A value equal to the default isn't stored, so resetting and choosing the default come to the
  // same. Numbers are compared with some slack: 1.000001 counts as 1 and a level of 0.996 as full.
  // Half red becomes 80 in hex. A carriage return with its line feed gives one space, not two. The
  // five-character limit counts an emoji as one, so two emoji keep "abc" after them.
  const std::vector<Case> cases{
      {"slider moved", ItemSettingsCard::storedNumber(slider, 1.5), QJsonValue(1.5)},
      {"slider back to its default", ItemSettingsCard::storedNumber(slider, 1.000001), std::nullopt},
      {"choice", ItemSettingsCard::storedNumber(choice, 2), QJsonValue(2.0)},
      {"choice of the default", ItemSettingsCard::storedNumber(choice, 1), std::nullopt},
      {"toggle off", ItemSettingsCard::storedNumber(toggle, 0), QJsonValue(0.0)},
      {"toggle on, its default", ItemSettingsCard::storedNumber(toggle, 1), std::nullopt},
      {"colour", ItemSettingsCard::storedColor(color, QColor::fromRgbF(0.5f, 0.0f, 1.0f)), QJsonValue("#8000FF")},
      {"colour of the default", ItemSettingsCard::storedColor(color, QColor(255, 0, 0)), std::nullopt},
      {"text cut to five", ItemSettingsCard::storedText(line, QStringLiteral("abcdefg")), QJsonValue("abcde")},
      {"line breaks become spaces", ItemSettingsCard::storedText(line, QStringLiteral("a\r\nb\u2028c")),
       QJsonValue("a b c")},
      {"multi-line keeps breaks", ItemSettingsCard::storedText(lines, QStringLiteral("a\nb")), QJsonValue("a\nb")},
      {"text of the default", ItemSettingsCard::storedText(line, QStringLiteral("Gol")), std::nullopt},
      {"emoji count once", ItemSettingsCard::storedText(line, QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "abcd")),
       QJsonValue(QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "abc"))},
      {"sound off", ItemSettingsCard::storedSound(false), QJsonValue(false)},
      {"sound on", ItemSettingsCard::storedSound(true), std::nullopt},
      {"level lowered", ItemSettingsCard::storedLevel(0.5), QJsonValue(0.5)},
      {"level at the top", ItemSettingsCard::storedLevel(0.996), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  // Stored values may be of the wrong kind or out of range. Anything that isn't a finite number
  // shows the setting's default, here 1. For a choice, a usable number is rounded and then kept
  // within the list: 1.5 gives 2, 9 gives 2 and -3 gives 0.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_DOUBLE_EQ(ItemSettingsCard::shownNumber(slider, QJsonValue(inf)), 1);
  EXPECT_DOUBLE_EQ(ItemSettingsCard::shownNumber(slider, QJsonValue(true)), 1);
  EXPECT_DOUBLE_EQ(ItemSettingsCard::shownNumber(slider, QJsonValue(QStringLiteral("x"))), 1);
  EXPECT_EQ(ItemSettingsCard::shownChoice(choice, QJsonValue(nan)), 1);
  EXPECT_EQ(ItemSettingsCard::shownChoice(choice, QJsonValue(1.5)), 2);
  EXPECT_EQ(ItemSettingsCard::shownChoice(choice, QJsonValue(9)), 2);
  EXPECT_EQ(ItemSettingsCard::shownChoice(choice, QJsonValue(-3)), 0);
  // The toggle's default is on, so off here comes from 0.4 itself and not from a fallback.
  EXPECT_FALSE(ItemSettingsCard::shownToggle(toggle, QJsonValue(0.4)));
  // A colour that can't be read shows as white, not as the setting's own red default.
  EXPECT_EQ(ItemSettingsCard::shownColor(color, QJsonValue(QStringLiteral("kirmizi"))), QColor(255, 255, 255));
  // A kit's figure is written as the interface writes figures, not as the kit's file does.
  const QString running = runningLanguage();
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  // Two decimals at most, a half rounded up, and the Turkish decimal comma.
  EXPECT_EQ(ItemSettingsCard::numberText(0.125), QStringLiteral("0,13"));
  forTesting::setRunningLanguage(running);
}

TEST(ItemSettingsCard, ALongTextShowsItsStart) {
  TextLookupPause turkish;
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  ItemSettings store(defaults, false);
  KitSetting question = cardSetting("soru", KitSetting::Text{80});
  question.string = QStringLiteral("Bu akşam hangi oyunu birlikte oynayalım, sohbette oy ver?");
  ItemSettingsCard card(store, QStringLiteral("kit:a/b"), {question}, {}, {}, nullptr);
  card.show();
  auto* field = qobject_cast<QLineEdit*>(card.controlFor(QStringLiteral("soru")));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), question.string);
  // A line edit scrolls to keep its cursor in view, and setting its text leaves the cursor at the
  // end. At position 0 a question wider than the field shows its beginning.
  EXPECT_EQ(field->cursorPosition(), 0);
}

TEST(ItemSettingsCard, WritesTheStoreAndResets) {
  TextLookupPause turkish;
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  ItemSettings store(defaults, false);
  // Two separate notices are counted: `changes` from the card's own callback and `notified` from
  // the store. One click has to raise each exactly once.
  int changes = 0, notified = 0;
  store.onChange = [&] { ++notified; };
  const std::vector<KitSetting> settings{cardSetting("boy", KitSetting::Slider{0, 2}, 1),
                                         cardSetting("acik", KitSetting::Toggle{}, 1)};
  ItemSettingsCard::Options full;
  full.hasSound = true;
  full.soundLevel = true;
  ItemSettingsCard card(store, QStringLiteral("kit:a/b"), settings, full, [&] { ++changes; }, nullptr);
  card.show();
  EXPECT_TRUE(card.showsSoundRows());
  EXPECT_TRUE(card.showsLevel());
  EXPECT_FALSE(card.showsReset());
  auto* toggle = qobject_cast<SettingsToggle*>(card.controlFor(QStringLiteral("acik")));
  ASSERT_NE(toggle, nullptr);
  toggle->toggle()->click();
  // The toggle is on by default, so the click turns it off and stores 0; turning it on again would
  // leave nothing stored.
  EXPECT_EQ(store.values(QStringLiteral("kit:a/b")).value(QStringLiteral("acik")), QJsonValue(0.0));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(notified, 1);
  // The store has the value at once, but the card shows its reset only after the event loop has
  // run.
  QCoreApplication::processEvents();
  EXPECT_TRUE(card.showsReset());
  card.write(QString::fromLatin1(ItemSettings::kSoundKey), ItemSettingsCard::storedSound(false), true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(card.showsLevel());  // the level only while the sound is on
  // Resetting empties the item's values, the sound key included. Sound is on by default, so the
  // level row comes back too.
  card.resetAll();
  QCoreApplication::processEvents();
  EXPECT_TRUE(store.values(QStringLiteral("kit:a/b")).isEmpty());
  EXPECT_FALSE(card.showsReset());
  EXPECT_TRUE(card.showsLevel());

  ItemSettingsCard::Options compact;
  compact.hasSound = true;
  compact.soundLevel = true;
  compact.compact = true;
  // The compact layout leaves out the sound and level rows even though the options say that the
  // item has both.
  ItemSettingsCard small(store, QStringLiteral("kit:a/b"), settings, compact, {}, nullptr);
  EXPECT_FALSE(small.showsSoundRows());
  EXPECT_FALSE(small.showsLevel());
}

// A colour setting is edited with the studio's colour field and panel; the
// card is not drawn again under the open panel, only once it closes.
TEST(ItemSettingsCard, AColourSettingUsesTheStudiosColourField) {
  TextLookupPause turkish;
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  ItemSettings store(defaults, false);
  KitSetting tint = cardSetting("renk", KitSetting::Color{});
  tint.color = QStringLiteral("#FF0000");
  QWidget window;
  // The window owns the card. It is declared after the store, so it is destroyed first and the
  // card never outlives what it writes to.
  auto* card = new ItemSettingsCard(store, QStringLiteral("kit:a/b"), {tint}, {}, {}, nullptr, &window);
  window.resize(420, 300);
  window.show();
  auto* field = qobject_cast<ColorField*>(card->controlFor(QStringLiteral("renk")));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->color(), (RGBA{1, 0, 0, 1}));
  field->setOpen(true);
  ASSERT_TRUE(field->panel());
  // Half opacity is picked on purpose, to see that it doesn't reach the stored colour.
  field->panel()->pick(RGBA{0, 0, 1, 0.5});
  QCoreApplication::processEvents();
  EXPECT_EQ(store.values(QStringLiteral("kit:a/b")).value(QStringLiteral("renk")), QJsonValue("#0000FF"))
      << "six digits: no opacity";
  // The value is already stored, yet the control is the same object: a rebuild now would destroy
  // the field whose panel the user is still working in.
  EXPECT_EQ(card->controlFor(QStringLiteral("renk")), field) << "rebuilt under an open colour panel";
  EXPECT_FALSE(card->showsReset());
  // Closing the panel lets the delayed redraw happen, and only then does the reset appear.
  field->setOpen(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(card->showsReset());
}

// Set ITEM_CARD_KEEP to a folder to get the card's pictures in both layouts and looks.
TEST(ItemSettingsCard, PicturesForLooking) {
  const QString keep = qEnvironmentVariable("ITEM_CARD_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "ITEM_CARD_KEEP not set";
  QDir().mkpath(keep);
  TextLookupPause turkish;
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  ItemSettings store(defaults, false);
  KitSetting size = cardSetting("Boyut", KitSetting::Slider{0, 2}, 1);
  size.note = QStringLiteral("Kartın ekrandaki büyüklüğü.");
  KitSetting side = cardSetting("Yön", KitSetting::Choice{{"Sol", "Orta", "Sağ"}}, 1);
  KitSetting glow = cardSetting("Parıltı", KitSetting::Toggle{}, 1);
  KitSetting tint = cardSetting("Renk", KitSetting::Color{});
  tint.color = QStringLiteral("#FF453A");
  KitSetting title = cardSetting("Başlık", KitSetting::Text{24, false, {}, 0.06, true});
  const std::vector<KitSetting> settings{size, side, glow, tint, title};
  // A stored size away from the default of 1 puts the card in its changed state in every picture.
  store.change(QStringLiteral("kit:a/b"), QStringLiteral("Boyut"), QJsonValue(1.4));
  for (const Appearance look : {Appearance::dark, Appearance::light})
    for (const bool compact : {false, true}) {
      QWidget window;
      window.setAutoFillBackground(true);
      QPalette palette = qtPalette(look);
      palette.setColor(QPalette::Window, Palette::window.in(look));
      window.setPalette(palette);
      setWindowAppearance(&window, look);
      ItemSettingsCard::Options options;
      options.hasSound = true;
      options.soundLevel = true;
      options.compact = compact;
      auto* card = new ItemSettingsCard(store, QStringLiteral("kit:a/b"), settings, options, {}, nullptr, &window);
      const int width = compact ? 260 : 520;
      // The height is asked for only after the card is built, since it depends on the layout and
      // the settings. The 28 added to the window is the margin of 14 on both sides.
      card->setGeometry(14, 14, width, card->sizeHint().height());
      window.resize(width + 28, card->sizeHint().height() + 28);
      window.show();
      QCoreApplication::processEvents();
      // Four pictures result, one for each layout and look, for example "kart-dar-koyu.png" for
      // the compact card in dark.
      const QString name = QStringLiteral("/kart-%1-%2.png")
                               .arg(compact ? QStringLiteral("dar") : QStringLiteral("tam"),
                                    look == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
      EXPECT_TRUE(window.grab().save(keep + name));
    }
}

}  // namespace
}  // namespace pellavo
