/*
 * Builds the section as real widgets over a test centre and a test library, then checks what it
 * shows and what its buttons do to the centre's runs. Starting or ending a run makes the section
 * build its content anew, so the tests ask for cells and rows again after such a change rather
 * than keep the earlier pointers. The centre belongs to the fixture and outlives each section,
 * which is a local of its test.
 */
#include "onair/interactions/views/InteractionsSection.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "kits/interactions/InteractionLibrary.h"
#include "studio/widgets/Palette.h"
#include "support/DefaultsFrozen.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::interaction {

namespace {

using testing::TestCenter;
using testing::TestLibrary;

struct InteractionsSectionFixture : ::testing::Test {
  void SetUp() override { defaultsFrozen = true; }
  // Runs belong to the centre, so destroying a section leaves them going; they are ended here,
  // before the flag set in SetUp is cleared.
  void TearDown() override {
    for (InteractionRun* run : t.center.runs()) t.center.end(run);
    defaultsFrozen = false;
  }
  TestCenter t;
};

TEST_F(InteractionsSectionFixture, TheStoreHintFollowsTheAppearance) {
  // Starting from dark makes both passes of the loop a real change, dark to light and then light
  // to dark. The label must be drawn between the switch and the check, because it picks its tone
  // while painting.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  TestLibrary lib(0);
  InteractionsSection section(t.center, nullptr, *lib.library, {});
  auto* hint = section.findChild<QLabel*>(QStringLiteral("interactionStoreHint"));
  ASSERT_NE(hint, nullptr);
  for (Appearance a : {Appearance::light, Appearance::dark}) {
    StudioAppearance::shared().setAppearance(a);
    // The colour it draws with, taken as it draws.
    (void)hint->grab();
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), Palette::secondary(a));
  }
}

TEST_F(InteractionsSectionFixture, NoItemsShowTheStoreHintAndRowsStillShow) {
  TestLibrary lib(0);
  InteractionsSection section(t.center, nullptr, *lib.library, {});
  EXPECT_TRUE(section.showsHint());
  EXPECT_TRUE(section.cells().isEmpty());
  t.scripts.insert("kit:t/kalan", testing::countingScript());
  // The library is empty, so this run has no cell. Its row shows all the same, because rows come
  // from the centre's runs and not from the library's items.
  ASSERT_NE(t.center.start(testing::testItem("kit:t/kalan"), std::nullopt, false), nullptr);
  EXPECT_EQ(section.rows().size(), 1);
}

TEST_F(InteractionsSectionFixture, OneTwoOrThreeItemsGiveTheirColumns) {
  // Columns stop at three: five items still give 3, with three cells in the first line and two in
  // the second.
  const struct {
    int items, columns;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 3}};
  for (const auto& c : cases) {
    TestLibrary lib(c.items);
    InteractionsSection section(t.center, nullptr, *lib.library, {});
    EXPECT_EQ(section.columns(), c.columns);
    EXPECT_EQ(section.cells().size(), c.items);
    EXPECT_FALSE(section.showsHint());
  }
}

TEST_F(InteractionsSectionFixture, AnIdleCellStartsALiveRunAndARunningCellEndsIt) {
  TestLibrary lib(1);
  lib.serve(t.center);
  InteractionsSection section(t.center, nullptr, *lib.library, {});
  InteractionCell* cell = section.cells().first();
  EXPECT_EQ(cell->caption(), QStringLiteral("Oyun 0"));
  cell->press();
  ASSERT_EQ(t.center.runs().size(), 1);
  InteractionRun* run = t.center.runs().first();
  EXPECT_FALSE(run->simulated);
  EXPECT_FALSE(run->allowChat());  // never switched on for this item
  // The lit cell keeps the name the user pressed.
  EXPECT_EQ(section.cells().first()->caption(), QStringLiteral("Oyun 0"));
  // The first press rebuilt the section, so the cell that now stands for the item is a new one and
  // is fetched again.
  section.cells().first()->press();
  EXPECT_TRUE(t.center.runs().isEmpty());

  t.center.start(lib.library->items().front(), std::nullopt, true);
  EXPECT_EQ(section.cells().first()->caption(), QStringLiteral("Oyun 0"));
}

TEST_F(InteractionsSectionFixture, RowsOfferTheActionsThenRestartAndEnd) {
  TestLibrary lib(1, QJsonArray{QJsonObject{{"id", "say"}, {"name", "Söyle"}, {"symbol", "megaphone"}}});
  lib.serve(t.center);
  InteractionsSection section(t.center, nullptr, *lib.library, {});
  section.cells().first()->press();
  ASSERT_EQ(section.rows().size(), 1);
  const QList<InteractionRunButton*> buttons = section.rows().first()->buttons();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[0]->title(), QStringLiteral("Söyle"));
  EXPECT_EQ(buttons[1]->title(), localized("Baştan"));
  EXPECT_EQ(buttons[2]->title(), localized("Bitir"));
  InteractionRun* run = t.center.runs().first();
  buttons[0]->click();
  // An empty job run synchronously on the engine's queue lets the work queued by the click finish
  // before the result is read under the lock.
  run->engine().queue().sync([] {});
  std::lock_guard guard(run->engine().lock());
  EXPECT_EQ(run->engine().shared().pendingSay, QStringList{"merhaba"});
}

TEST_F(InteractionsSectionFixture, AnErrorIsCutAfterThreeLines) {
  TestLibrary lib(1);
  lib.serve(t.center);
  InteractionsSection section(t.center, nullptr, *lib.library, {});
  section.resize(280, 600);
  section.cells().first()->press();
  InteractionRunRow* row = section.rows().first();
  row->resize(260, row->heightForWidth(260));
  const int plain = row->heightForWidth(260);
  // Splitting on an empty string adds an empty part at both ends, so each round is 60 letters and
  // 61 spaces, 363 characters in all. That is far more than three lines in the 240 left between
  // the row's paddings.
  t.center.runs().first()->setError(QString(60, 'e').split(QString()).join(QStringLiteral(" ")).repeated(3));
  EXPECT_EQ(row->errorLines().size(), 3);
  EXPECT_GT(row->heightForWidth(260), plain);
}

}  // namespace
}  // namespace pellavo::interaction
