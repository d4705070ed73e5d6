/*
 * Drives the moments section with synthesised clicks and menu triggers over a real library, engine
 * and centre, then compares what it shows with what the engine recorded. The section tests fill a
 * fixture with moments first and open the section afterwards, since the centre starts on its first
 * use. Some changes reach the view only after the event loop has run, so those tests wait for a
 * condition before they read. Tiles and rows are fetched again after such a change, because a
 * rebuild may have replaced them.
 */
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/views/MomentCell.h"
#include "onair/moments/views/MomentRemoval.h"
#include "onair/moments/views/MomentsSection.h"
#include "onair/moments/views/RowTool.h"
#include "platform/MediaClock.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/SettleMotions.h"
#include "test/support/WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The order of the members matters: the library and the defaults live in the temporary folder, and
// the engine looks its moments up in the library, so each is declared after what it uses.
struct SectionFixture {
  QTemporaryDir dir;
  Defaults defaults{dir.filePath("defaults.json"), {}};
  MomentLibrary library{dir.path()};
  MomentEngine::Engine engine{false, [this](const QString& id) { return library.moment(id); }};
  std::unique_ptr<MomentCenter> center;
  int configured = 0, stores = 0;
  std::vector<MomentEngine::Event> events;

  // Without a hold the moment becomes a tile that fires with one click; with one it becomes a row.
  // The id doubles as the title, so a test can look for either by the same text.
  void add(const QString& id, std::optional<Moment::Hold> hold = std::nullopt, double duration = 2) {
    Moment m;
    m.id = id;
    m.title = id;
    m.note = QStringLiteral("Not");
    m.symbol = QStringLiteral("bolt.fill");
    m.duration = duration;
    m.hold = hold;
    MomentLibrary::Entry e;
    e.id = id;
    e.origin = SceneOrigin{QStringLiteral("local.d"), QStringLiteral("1"), id, QStringLiteral("r")};
    e.folder = dir.path();
    library.installLoaded(e, m, false);
  }
  // The centre is made at the first call, so moments added before are already in the library when
  // it starts. Recording is hooked up after the start, and events therefore holds only what
  // happens from then on.
  MomentCenter& mc() {
    if (!center) {
      MomentCenter::Services links;
      links.engine = &engine;
      links.library = &library;
      links.defaults = &defaults;
      center = std::make_unique<MomentCenter>(links);
      center->start();
      engine.onRecord = [this](const MomentEngine::Event& e) { events.push_back(e); };
    }
    return *center;
  }
  // The caller owns the section and must let it go before the fixture, because it refers to the
  // centre and its callbacks count in the fixture. The tests get this by declaring it after the
  // fixture.
  std::unique_ptr<MomentsSection> section() {
    auto s = std::make_unique<MomentsSection>(mc(), [this] { ++configured; }, [this] { ++stores; });
    s->resize(300, 400);
    s->show();
    return s;
  }
  // The centre goes first, while the event list, which is declared after it and would otherwise be
  // destroyed earlier, still exists.
  ~SectionFixture() { center.reset(); }
};

// Compares the whole text, so callers pass it through the same localisation as the menu. Null
// means that the menu has no such entry.
QAction* action(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(MomentsSection, CellsCardsAndRows) {
  {
    SectionFixture f;
    // Two digits keep the order of the texts equal to the order of the numbers: an02 comes before
    // an10.
    for (int i = 0; i < 12; ++i) f.add(QStringLiteral("an%1").arg(i, 2, 10, QLatin1Char('0')));
    auto s = f.section();
    const auto cells = s->cells();
    ASSERT_EQ(cells.size(), 12);
    // The index counts from one and ends at nine: cells[8] has 9, while cells[9] to cells[11] have
    // none.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(cells[i]->index(), i < 9 ? std::optional<int>(i + 1) : std::nullopt);
    // The shortcut is written differently on each platform, so the expected ending is built from
    // the key itself. The third tile answers to Alt+3.
    EXPECT_TRUE(cells[2]->toolTip().endsWith(QStringLiteral("(") +
                                             QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_3)).toString(QKeySequence::NativeText) +
                                             QStringLiteral(")")));
    // The tenth tile has no shortcut, which leaves the bare note as its tooltip.
    EXPECT_EQ(cells[9]->toolTip(), QStringLiteral("Not"));
    EXPECT_EQ(s->card(), MomentsSection::Card::none);
  }
  {
    SectionFixture f;
    // The last field of the hold is its key. The first row has none; the second has 'i', which
    // must show as Alt and I. Rows alone are enough to keep the card away.
    f.add(QStringLiteral("h1"), Moment::Hold{0.2, 0.5, std::nullopt});
    f.add(QStringLiteral("h2"), Moment::Hold{0.2, 0.5, QChar(u'i')});
    auto s = f.section();
    EXPECT_TRUE(s->cells().isEmpty());
    ASSERT_EQ(s->holdRows().size(), 2);
    EXPECT_EQ(s->holdRows()[1]->keyHint(),
              QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_I)).toString(QKeySequence::NativeText));
    EXPECT_EQ(s->card(), MomentsSection::Card::none);
  }
  {
    SectionFixture f;
    auto s = f.section();
    // With no moment at all the card leads to the store, so its click must reach the second
    // callback and leave the first alone.
    EXPECT_EQ(s->card(), MomentsSection::Card::store);
    auto* card = s->findChild<QAbstractButton*>(QStringLiteral("momentsCard"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(f.stores, 1);
    EXPECT_EQ(f.configured, 0);
  }
}

TEST(MomentsSection, VoicePhrasesAddALineUnderTheTitle) {
  SectionFixture f;
  f.add(QStringLiteral("bravo"));
  f.add(QStringLiteral("bos"));
  MomentCenter& mc = f.mc();
  Moment own;
  // One phrase has words to show, the other consists of punctuation only. Both are set while voice
  // is off, when they must not change the height of a tile.
  mc.setPhrase(QStringLiteral("bravo"), QStringLiteral("Helal olsun, BRAVO"), own);
  mc.setPhrase(QStringLiteral("bos"), QStringLiteral("?!"), own);
  auto s = f.section();
  EXPECT_EQ(s->cells()[0]->sizeHint().height(), 56);
  // Voice adds a line to every tile here: the height grows from 56 to 68. The result is read
  // without a wait, so the change has to be in place when the call returns.
  mc.setVoice(true);
  const auto cells = s->cells();
  ASSERT_EQ(cells.size(), 2);
  EXPECT_EQ(cells[0]->sizeHint().height(), 68);
  // Of "Helal olsun, BRAVO" the tile shows the first phrase alone, in small letters and curly
  // quotes.
  EXPECT_EQ(cells[0]->phraseLine(), QString::fromUtf8("“helal olsun”"));
  EXPECT_EQ(cells[1]->phraseLine(), QStringLiteral(" "));  // keeps the grid's height
}

TEST(MomentsSection, MenusHideAndRemove) {
  SectionFixture f;
  f.add(QStringLiteral("tek"));
  f.add(QStringLiteral("tut"), Moment::Hold{0.2, 0.5, std::nullopt}, 2.9);
  auto s = f.section();
  ASSERT_EQ(s->cells().size(), 1);
  // A copy, because the moment is still needed after its row has been removed.
  const Moment hold = s->holdRows()[0]->moment();
  std::unique_ptr<QMenu> menu(s->menuFor(hold, s.get()));
  // The menu cuts the duration to whole seconds rather than rounding it: 2.9 is offered as 2.
  EXPECT_NE(action(menu.get(), localized("%lld Saniye Çal", 2LL)), nullptr);
  // The last argument names who holds the moment; the release below passes the same name.
  f.mc().hold(hold.id, true, QStringLiteral("deneme"));
  ASSERT_TRUE(test::waitUntil([&] { return f.mc().held().contains(hold.id); }));
  // The entries are chosen when the menu is built, so a fresh one is needed to see the stop entry
  // of a held moment.
  menu.reset(s->menuFor(hold, s.get()));
  EXPECT_NE(action(menu.get(), localized("Durdur")), nullptr);
  f.mc().hold(hold.id, false, QStringLiteral("deneme"));

  // "Kaldır…" then "Vazgeç": nothing changes.
  menu.reset(s->menuFor(hold, s.get()));
  action(menu.get(), localized("Kaldır…"))->trigger();
  ASSERT_NE(s->removalDialog(), nullptr);
  // The moment waits in removing() while the question is open. Cancelling clears it within the
  // click, so the next check needs no wait.
  EXPECT_EQ(s->removing()->id, hold.id);
  s->removalDialog()->cancelButton()->click();
  EXPECT_FALSE(s->removing());
  EXPECT_TRUE(f.library.moment(hold.id));
  // "Kaldır" removes it; the rows follow.
  s->askRemoval(hold);
  s->removalDialog()->removeButton()->click();
  // The library has lost the moment as soon as the click returns; the rows follow later, hence the
  // wait after this.
  EXPECT_FALSE(f.library.moment(hold.id));
  ASSERT_TRUE(test::waitUntil([&] { return s->holdRows().isEmpty(); }));

  // Hiding the only visible moment leaves the hidden card, which opens the settings.
  menu.reset(s->menuFor(s->cells()[0]->moment(), s.get()));
  action(menu.get(), localized("Önizleme'den Gizle"))->trigger();
  // The library still has the moment, so the card must be the one for hidden moments and not the
  // one for an empty library.
  ASSERT_TRUE(test::waitUntil([&] { return s->card() == MomentsSection::Card::hidden; }));
  auto* card = s->findChild<QAbstractButton*>(QStringLiteral("momentsCard"));
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_EQ(f.configured, 1);
}

// The removal question says the store can bring a moment back only where the
// centre knows the moment's store creator.
TEST(MomentsSection, TheRemovalQuestionNamesTheStoreOnlyForAKnownStoreMoment) {
  SectionFixture f;
  f.add(QStringLiteral("magaza"));
  f.add(QStringLiteral("yerel"));
  // Stands in for the store lookup: one of the two ids is known, the other is not.
  f.mc().setStoreCreatorKnown([](const QString& id) { return id == QStringLiteral("magaza"); });
  auto s = f.section();
  for (const auto& [id, fromStore] : {std::pair{"magaza", true}, std::pair{"yerel", false}}) {
    s->askRemoval(*f.library.moment(QLatin1String(id)));
    ASSERT_NE(s->removalDialog(), nullptr);
    QStringList texts;
    // All labels are gathered so that both sides can be checked: the fitting message is there and
    // the other one is absent.
    for (const QLabel* label : s->removalDialog()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(MomentRemoval::messageFor(fromStore))) << id;
    EXPECT_FALSE(texts.contains(MomentRemoval::messageFor(!fromStore))) << id;
    // Closes this question before the next round asks about the other moment.
    s->removalDialog()->cancelButton()->click();
  }
}

// Hiding a tile from its menu: the tiles after it slide into the freed place
// with the studio spring instead of jumping there.
TEST(MomentsSection, TilesSlideIntoAHiddenTilesPlace) {
  SectionFixture f;
  for (const char* id : {"a", "b", "c"}) f.add(QString::fromLatin1(id));
  auto s = f.section();
  // Lets the layout run once, so the tiles have their real places when they are measured.
  QApplication::processEvents();
  // Places are measured from the section, not from the tile's direct parent, so they stay
  // comparable when a rebuild changes what lies between.
  const QPoint firstPlace = s->cells()[0]->mapTo(s.get(), QPoint());
  const QPoint secondPlace = s->cells()[1]->mapTo(s.get(), QPoint());
  // If both places were the same, the checks at the end would pass without any slide.
  ASSERT_NE(firstPlace, secondPlace);
  std::unique_ptr<QMenu> menu(s->menuFor(s->cells()[0]->moment(), s.get()));
  action(menu.get(), localized("Önizleme'den Gizle"))->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return s->cells().size() == 2; }));
  MomentCell* b = s->cells()[0];
  ASSERT_EQ(b->moment().id, QStringLiteral("b"));
  // This has to be read before the motions are settled: the layout already has b in the first
  // place, but it is still shown where it stood.
  EXPECT_EQ(b->mapTo(s.get(), QPoint()), secondPlace);  // where it stood
  // A count above zero shows that the tile was moving; one that had jumped would leave nothing to
  // settle.
  EXPECT_GT(test::settleMotions(s.get()), 0);
  EXPECT_EQ(b->mapTo(s.get(), QPoint()), firstPlace);  // where it belongs now
}

TEST(MomentsSection, HoldRowsFollowThePress) {
  SectionFixture f;
  f.add(QStringLiteral("tut"), Moment::Hold{0.2, 0.5, std::nullopt});
  auto s = f.section();
  MomentHoldRow* row = s->holdRows()[0];
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(10, 10));
  // The point lies far outside the 300 × 400 section. The hold must outlast the pointer leaving
  // the row and end with the release, wherever that happens.
  QTest::mouseMove(row, QPoint(900, 700));
  EXPECT_EQ(f.engine.heldIDs(), std::vector<QString>{QStringLiteral("tut")});
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(900, 700));
  EXPECT_TRUE(f.engine.heldIDs().empty());
  EXPECT_FALSE(row->down());
  // Assistive tools see one button whose press is the timed firing.
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->role(), QAccessible::Button);
  EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("tut"));
  EXPECT_EQ(access->text(QAccessible::Value), localized("Kapalı"));
  ASSERT_NE(access->actionInterface(), nullptr);
  // A press from an assistive tool has no matching release, so it must fire for a set time instead
  // of holding on; the recorded source tells the two apart.
  access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.events.back().source, QString::fromUtf8("süreli"));
  // Ends the timed firing before the list is cleared, so that the following press starts from rest
  // and its events stand alone.
  f.engine.stop(QStringLiteral("tut"));
  f.events.clear();
  // Hidden while pressed lets go.
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(10, 10));
  // Hiding must end the hold by itself. The mouse release that comes after it finds nothing held
  // and must not record a second release, which is why exactly two events are expected.
  row->hide();
  EXPECT_TRUE(f.engine.heldIDs().empty());
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(10, 10));
  // The second press and its release, both by the mouse.
  ASSERT_EQ(f.events.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(f.events[i].source, QStringLiteral("fare"));
    // The first event switches the moment on, the second switches it off.
    EXPECT_EQ(f.events[i].on, i == 0);
  }
}

TEST(MomentsSection, OnlyTheLastFiredCellPlays) {
  SectionFixture f;
  // Five seconds leave the first tile well within its duration when the second is clicked, so it
  // stops playing because another was fired and not because its time ran out.
  f.add(QStringLiteral("a"), std::nullopt, 5);
  f.add(QStringLiteral("b"), std::nullopt, 5);
  f.add(QStringLiteral("sifir"), std::nullopt, 0);
  auto s = f.section();
  const auto cells = s->cells();
  EXPECT_FALSE(cells[0]->waitsForEnd());
  QTest::mouseClick(cells[0], Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return cells[0]->playing(); }));
  EXPECT_TRUE(cells[0]->waitsForEnd());
  QTest::mouseClick(cells[1], Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return cells[1]->playing(); }));
  EXPECT_FALSE(cells[0]->playing());
  EXPECT_FALSE(cells[0]->waitsForEnd());
  QTest::mouseClick(cells[2], Qt::LeftButton);
  // A moment of zero length has no playing state to wait for, so the test waits until the centre
  // names it as the last one fired.
  ASSERT_TRUE(test::waitUntil([&] { return f.mc().lastFired() == QStringLiteral("sifir"); }));
  EXPECT_FALSE(cells[2]->playing());
}

TEST(MomentsSection, DemonstrationRunsOnce) {
  SectionFixture f;
  f.add(QStringLiteral("tut"), Moment::Hold{0.05, 0.05, std::nullopt});
  auto s = f.section();
  // "yok" is not a number, so the hold falls back to its default of 6 seconds, far longer than
  // this test runs.
  const QHash<QString, QString> options{{"moment", "tut"}, {"momentat", "0.05"}, {"momentfor", "yok"}};
  s->demonstrate(options);
  // The flag is set by the call itself, before the moment has fired.
  EXPECT_TRUE(MomentsSection::demonstrated());
  ASSERT_TRUE(test::waitUntil([&] { return !f.engine.heldIDs().empty(); }));
  // Were this second call obeyed, its delay of 0 would fire within the 50 ms waited below and add
  // an event. The flag belongs to the process, so another test in the same run could not
  // demonstrate again.
  s->demonstrate({{"moment", "tut"}, {"momentat", "0"}});
  QTest::qWait(50);
  // Pressed once for the test holder, released only after the default 6 s.
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].source, QStringLiteral("deneme"));
  EXPECT_TRUE(f.events[0].on);
}

// MOMENT_VIEWS_KEEP names a folder that keeps pictures of the section (a
// playing tile, a held row) and of the removal question, dark and light.
TEST(MomentsSection, PicturesForLooking) {
  const QString keep = qEnvironmentVariable("MOMENT_VIEWS_KEEP");
  if (keep.isEmpty()) GTEST_SKIP() << "MOMENT_VIEWS_KEEP not set";
  QDir().mkpath(keep);
  // Without motions the pictures show the final state and not a tile on its way.
  StudioMotion::setInstant(true);
  for (const Appearance look : {Appearance::dark, Appearance::light}) {
    SectionFixture f;
    for (const char* id : {"Bum", "Gol", "Dondur Kare", "Sarsıntı"}) f.add(QString::fromUtf8(id));
    f.add(QStringLiteral("Sinema"), Moment::Hold{0.2, 0.5, QChar(u'c')});
    f.add(QStringLiteral("Yağmur"), Moment::Hold{0.2, 0.5, std::nullopt});
    // The section is pictured through a window filled with the panel's colour, so it appears on
    // its usual ground. The window is declared after the fixture and takes the section with it
    // before the centre goes.
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Palette::panel.in(look));
    window.setPalette(palette);
    setWindowAppearance(&window, look);
    auto* s = new MomentsSection(f.mc(), [] {}, [] {}, &window);
    s->setGeometry(0, 0, 300, 260);
    window.resize(300, 260);
    window.show();
    f.mc().fire(QStringLiteral("Gol"));
    f.mc().hold(QStringLiteral("Sinema"), true, QStringLiteral("deneme"));
    // Both states have to be on at the same moment, since one picture shows the playing tile and
    // the held row. The second tile is the one fired above.
    ASSERT_TRUE(test::waitUntil([&] { return f.mc().held().contains(QStringLiteral("Sinema")) && s->cells()[1]->playing(); }));
    const QString suffix = look == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik");
    EXPECT_TRUE(window.grab().save(keep + QStringLiteral("/anlar-bolumu-") + suffix + QStringLiteral(".png")));
    s->askRemoval(s->cells()[0]->moment());
    MomentRemoval* dialog = s->removalDialog();
    ASSERT_NE(dialog, nullptr);
    // The question is pictured by itself, so it gets the appearance and palette directly and is
    // then fitted to its contents.
    setWindowAppearance(dialog, look);
    dialog->setPalette(qtPalette(look));
    dialog->adjustSize();
    EXPECT_TRUE(dialog->grab().save(keep + QStringLiteral("/anlar-kaldir-") + suffix + QStringLiteral(".png")));
    dialog->cancelButton()->click();
  }
}

TEST(RowTool, HoverAndCorners) {
  int clicks = 0;
  RowTool tool(QStringLiteral("arrow.counterclockwise"), QStringLiteral("Sıfırla"), [&] { ++clicks; });
  tool.show();
  EXPECT_EQ(tool.size(), QSize(24, 24));
  EXPECT_EQ(tool.toolTip(), QStringLiteral("Sıfırla"));
  // The point (1, 1) lies in the corner that the painted ground, rounded by 6, leaves empty; the
  // click must count all the same.
  QTest::mouseClick(&tool, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(clicks, 1);
  // The events are sent straight to the button, so the result does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&tool, &enter);
  EXPECT_TRUE(tool.hovered());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&tool, &leave);
  EXPECT_FALSE(tool.hovered());
}

}  // namespace
}  // namespace pellavo
