// The scene strip on a real switcher: cards and keys, takes, menus, rename,
// scene from camera, the empty state and scrolling.

#include "studio/stage/FilmCard.h"
#include "studio/stage/FilmStrip.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/SettleMotions.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Drives a FilmStrip on a running switcher through keys, clicks, card menus and direct calls, then
// reads back its cards and the program state. Each test calls show() first, because it writes the
// scenes, starts the switcher and fills the window, field and strip pointers that the helpers use.
// Once a test has changed the switcher, settle() lets queued work run before the cards are read
// again. The tests that press arrows or watch motion also call settleMotions(), which brings
// running animations to their end.
const CameraDevice kStripAlfa{"av:a", "a", "Alfa", CameraDevice::Kind::external};
const CameraDevice kBeta{"av:b", "b", "Beta", CameraDevice::Kind::external};

// The window owns the field and the strip as Qt children, so both raw pointers stay good only
// while the window lives. They are null until show() has run.
class FilmStripTest : public SwitcherTest {
 protected:
  // The strip in a window of its own; `scenes` scene names, `live` cameras.
  FilmStrip& show(const QStringList& names, bool withCameras, int width = 1200) {
    // Scenes and cameras are in place before start(), so the switcher comes up with them and the
    // strip's first cards already show them.
    std::vector<StudioScene> list;
    for (const QString& name : names) list.push_back(makeScene(name));
    writeScenes(list);
    if (withCameras) {
      cameras.connected = {kStripAlfa, kBeta};
      cameras.statuses[kStripAlfa.id] = CameraSourceStatus{true, true, 1920, 1080};
      cameras.statuses[kBeta.id] = CameraSourceStatus{true, true, 1920, 1080};
    }
    start();
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    field = new QLineEdit(window.get());
    column->addWidget(field);
    strip = new FilmStrip(*switcher, 144, 34, window.get());
    column->addWidget(strip);
    // Without margins the strip gets the full window width, which lets the scrolling test expect a
    // view of exactly 900 for a 900 wide window.
    column->setContentsMargins(0, 0, 0, 0);
    window->resize(width, 200);
    window->show();
    // Focus and key handling need an active window. The wait is only an EXPECT, so a desktop that
    // refuses activation marks the test failed but still lets it run on.
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    return *strip;
  }
  // Lets the strip rebuild after a switcher change.
  void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

  QStringList titles() const {
    QStringList out;
    for (FilmCard* card : strip->cards()) out << card->title();
    return out;
  }
  // A card without a shortcut reads as "-", so the list keeps one entry per card and positions can
  // be compared.
  QStringList keys() const {
    QStringList out;
    for (FilmCard* card : strip->cards()) out << card->shortcut().value_or(QStringLiteral("-"));
    return out;
  }
  // Gives an empty string when the scene list has no scene with the program's id.
  QString programName() const {
    const auto scene = switcher->sceneList().sceneWithID(switcher->program().programSceneID());
    return scene ? scene->name : QString();
  }
  // Builds the card's menu anew on each call, so `card` is an index into the strip as it stands
  // now. A missing entry is recorded as a failure without ending the test.
  void trigger(int card, const QString& text) {
    std::unique_ptr<QMenu> menu(strip->menuForCard(card));
    for (QAction* action : menu->actions())
      if (action->text() == text) return action->trigger();
    ADD_FAILURE() << "no menu entry " << text.toStdString();
  }

  std::unique_ptr<QWidget> window;
  QLineEdit* field = nullptr;
  FilmStrip* strip = nullptr;
};

TEST_F(FilmStripTest, CamerasComeFirstAndOnlyTheFirstNineCardsHaveKeys) {
  show({"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}, true);
  // Two cameras and eight scenes make ten cards, so the tenth is the one that has to go without a
  // key.
  ASSERT_EQ(titles().size(), 10) << titles().join(',').toStdString();
  EXPECT_EQ(titles().mid(0, 3), (QStringList{"Alfa", "Beta", "S1"}));
  EXPECT_EQ(keys(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "-"}));
  EXPECT_TRUE(strip->hasDivider());
  EXPECT_NE(strip->allScenesTile(), nullptr);
}

TEST_F(FilmStripTest, DividerOnlyBetweenCamerasAndScenes) {
  show({"S1", "S2"}, false);
  EXPECT_EQ(keys(), (QStringList{"1", "2"}));
  EXPECT_FALSE(strip->hasDivider());
  EXPECT_NE(strip->allScenesTile(), nullptr);
}

TEST_F(FilmStripTest, DigitKeysTakeTheCardsButNotWhileATextFieldHasFocus) {
  show({"S1", "S2", "S3"}, true);
  strip->setFocus();
  // The cards are Alfa, Beta, S1, S2, S3, so key 3 takes S1 and key 5 takes S3. The second press
  // carries the keypad modifier to show that keypad digits work too.
  QTest::keyClick(window.get(), Qt::Key_3);
  EXPECT_EQ(programName(), "S1");
  QTest::keyClick(window.get(), Qt::Key_5, Qt::KeypadModifier);
  EXPECT_EQ(programName(), "S3");
  QTest::keyClick(window.get(), Qt::Key_9);  // no ninth card: nothing changes
  EXPECT_EQ(programName(), "S3");

  // Key 4 would take S2 if the strip caught it. The digit must land in the field and the program
  // must stay on S3.
  field->setFocus();
  QTest::keyClick(field, Qt::Key_4);
  EXPECT_EQ(field->text(), "4");
  EXPECT_EQ(programName(), "S3");
}

TEST_F(FilmStripTest, ClickTakesToProgramOrInStudioModeToPreview) {
  show({"S1", "S2"}, false);
  QTest::mouseClick(strip->cards()[1], Qt::LeftButton, {}, QPoint(72, 40));
  EXPECT_EQ(programName(), "S2");
  settle();
  EXPECT_TRUE(strip->cards()[1]->live());
  EXPECT_FALSE(strip->cards()[0]->live());

  // In studio mode the same click may only move the preview, so the program id is kept from before
  // the click and compared after it.
  switcher->program().setStudioMode(true);
  const auto program = switcher->program().programSceneID();
  QTest::mouseClick(strip->cards()[0], Qt::LeftButton, {}, QPoint(72, 40));
  EXPECT_EQ(switcher->program().programSceneID(), program);
  EXPECT_EQ(switcher->program().previewSceneID(), switcher->sceneList().scenes()[0].id);
  settle();
  EXPECT_FALSE(strip->cards()[0]->live()) << "the preview scene is not marked";
}

TEST_F(FilmStripTest, HidingACardTakesItOffTheStripUnlessItIsOnProgram) {
  show({"S1", "S2", "S3"}, true);
  // Taking off index 0 leaves Beta, S1, S2, S3, so index 2 in the next call is S2 and not S1.
  trigger(0, "Önizleme'den Kaldır");  // a camera
  trigger(2, "Önizleme'den Kaldır");  // S2: the menu reads the strip as it is now
  settle();
  EXPECT_EQ(titles(), (QStringList{"Beta", "S1", "S3"}));
  // S1 goes on program and is also card 1 of the strip, so the same menu entry must now leave the
  // row unchanged.
  switcher->program().goToScene(switcher->sceneList().scenes()[0].id);
  trigger(1, "Önizleme'den Kaldır");
  settle();
  EXPECT_EQ(titles(), (QStringList{"Beta", "S1", "S3"})) << "the program scene stays";
}

TEST_F(FilmStripTest, RenameTrimsAndKeepsTheNameForBlank) {
  show({"S1"}, false);
  struct Case {
    const char* typed;
    const char* name;
  };
  // The rows build on each other: the first sets "Haber", and the two blank ones must leave that
  // name standing. The last shows that a trailing line break does not reach the name.
  const Case cases[] = {{"  Haber  ", "Haber"}, {"   ", "Haber"}, {"", "Haber"}, {"Spor\n", "Spor"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    trigger(0, "Adını Değiştir…");
    ASSERT_TRUE(strip->renaming());
    ASSERT_NE(strip->renameField(), nullptr);
    strip->renameField()->setText(QString::fromUtf8(c.typed));
    strip->commitRename();
    EXPECT_FALSE(strip->renaming());
    EXPECT_EQ(switcher->sceneList().scenes()[0].name, c.name);
  }
}

TEST_F(FilmStripTest, RenameOfASceneThatIsGoneChangesNothing) {
  show({"S1", "S2"}, false);
  trigger(1, "Adını Değiştir…");
  // The scene disappears while its rename field is still open. The commit must then close the
  // field without giving the typed name to the scene that remains.
  switcher->sceneList().deleteScene(switcher->sceneList().scenes()[1].id);
  strip->renameField()->setText("Yeni");
  strip->commitRename();
  EXPECT_FALSE(strip->renaming());
  ASSERT_EQ(switcher->sceneList().scenes().size(), 1u);
  EXPECT_EQ(switcher->sceneList().scenes()[0].name, "S1");
}

TEST_F(FilmStripTest, SceneFromCameraAddsAUniqueSceneAndEditsIt) {
  // The scene is named like the first camera on purpose: the camera's own name is taken, so the
  // new scene has to become "Alfa 2". Card 0 is the camera, since cameras come first.
  show({"Alfa"}, true);
  trigger(0, "Bu Kameradan Sahne Oluştur…");
  ASSERT_EQ(switcher->sceneList().scenes().size(), 2u);
  const StudioScene& made = switcher->sceneList().scenes()[1];
  EXPECT_EQ(made.name, "Alfa 2");
  ASSERT_EQ(made.layers.size(), 1u);
  // The single layer points at the camera by its device id, not by its name.
  EXPECT_EQ(made.layers[0].sourceID(), std::optional<QString>("av:a"));
  EXPECT_EQ(switcher->editingSceneID(), made.id);
}

TEST_F(FilmStripTest, EmptyStateWhenNothingIsOnTheStrip) {
  show({"S1"}, false);
  EXPECT_FALSE(strip->showsEmptyState());
  switcher->program().setProgramSceneID(std::nullopt);  // the program scene would keep its card
  switcher->setStageHidden(uuidText(switcher->sceneList().scenes()[0].id), false);
  settle();
  EXPECT_TRUE(strip->showsEmptyState());
  EXPECT_TRUE(strip->cards().empty());
  EXPECT_EQ(strip->height(), 81 + 44);
}

TEST_F(FilmStripTest, ArrowsScrollByTheStepAndStopAtTheEnds) {
  QStringList names;
  for (int i = 1; i <= 14; ++i) names << QStringLiteral("Sahne %1").arg(i);
  show(names, false, 900);
  EXPECT_FALSE(strip->backArrowShown());
  EXPECT_TRUE(strip->forwardArrowShown());
  // Taken before any press, so the end position can be worked out from the starting content and
  // view widths.
  const stage::StripMetrics start = strip->metrics();
  // Each press glides; this looks at where each one ends.
  const auto press = [&](int direction) {
    strip->scroll(direction);
    settleMotions(strip);
  };
  EXPECT_EQ(start.view, 900);
  press(1);
  EXPECT_EQ(strip->metrics().offset, 605);  // 604.8 on whole pixels
  EXPECT_TRUE(strip->backArrowShown());
  // Far more presses than the row needs, so the later ones push against the end. The offset must
  // rest at content minus view, and at 0 on the way back.
  for (int i = 0; i < 10; ++i) press(1);
  EXPECT_EQ(strip->metrics().offset, start.content - start.view);
  EXPECT_FALSE(strip->forwardArrowShown());
  for (int i = 0; i < 10; ++i) press(-1);
  EXPECT_EQ(strip->metrics().offset, 0);
}

TEST_F(FilmStripTest, SnapshotHookScrollsTheRowOnceItShows) {
  QStringList names;
  for (int i = 1; i <= 14; ++i) names << QStringLiteral("Sahne %1").arg(i);
  show(names, false, 900);
  const double end = strip->metrics().content - strip->metrics().view;
  struct Case {
    const char* value;
    double offset;
  };
  // A number scrolls to it (within the content); anything else is ignored.
  const Case cases[] = {{"400", 400}, {"99999", end}, {"yarım", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no key)");
    // Back to 0 before each case: after "99999" the row stands at its end, and an ignored value
    // could not otherwise be told from one that scrolled.
    strip->scrollTo(0);
    // The directives are set while the strip is hidden, because the hook acts when the row comes
    // on screen.
    strip->hide();
    QHash<QString, QString> directives;
    if (c.value) directives.insert(QStringLiteral("stripscroll"), QString::fromUtf8(c.value));
    directives.insert(QStringLiteral("snap"), QStringLiteral("serit"));
    strip->setSnapshotDirectives(directives, 0);
    strip->show();  // the row comes on screen again
    settle();       // the hook's wait, here none, has run
    EXPECT_EQ(strip->metrics().offset, c.offset);
  }
}

}  // namespace

namespace {

// One fixed pixel format, so comparing two images compares their pixels.
QImage look(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

TEST_F(FilmStripTest, ATakeSpringsTheCardsItChangesAndEndsAsAFreshStripLooks) {
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  show({"S1", "S2", "S3"}, false);
  ASSERT_EQ(strip->cards().size(), 3u);
  const std::vector<FilmCard*> before = strip->cards();
  // A first take, fully settled, gives the second take one card that leaves the live state and one
  // that enters it.
  strip->take(switcher->stageScenes()[0].id);
  settle();
  settleMotions(window.get());
  FilmCard* leaving = strip->cards()[0];

  strip->take(switcher->stageScenes()[1].id);
  settle();
  // Compares pointers: the same card objects must survive, since a rebuilt card would have no
  // earlier look to ease from.
  EXPECT_EQ(strip->cards(), before) << "a take keeps the cards";
  FilmCard* coming = strip->cards()[1];
  EXPECT_TRUE(coming->live());
  EXPECT_FALSE(leaving->live());
  // Read before the motions are settled. The bound of 0.5 leaves room for the little progress that
  // settle() may allow.
  EXPECT_LT(coming->liveAmount(), 0.5) << "the new live card starts from its idle look";
  EXPECT_GT(leaving->liveAmount(), 0.5);

  // At least two motions must have been running, as two cards changed.
  EXPECT_GE(settleMotions(window.get()), 2);
  EXPECT_DOUBLE_EQ(coming->liveAmount(), 1.0);
  EXPECT_DOUBLE_EQ(leaving->liveAmount(), 0.0);
  EXPECT_DOUBLE_EQ(strip->cards()[2]->liveAmount(), 0.0);

  // Settled, each card looks the same as one built in that state.
  const std::vector<QImage> sprung = {look(leaving), look(coming)};
  // The fresh strip is built with motion off, so its cards take their final look at once. The
  // settled cards were grabbed before this, because adding a second strip changes the window's
  // layout.
  StudioMotion::setInstant(true);
  auto* fresh = new FilmStrip(*switcher, 144, 34, window.get());
  window->layout()->addWidget(fresh);
  settle();
  StudioMotion::setInstant(false);
  ASSERT_EQ(fresh->cards().size(), 3u);
  EXPECT_EQ(look(fresh->cards()[0]), sprung[0]);
  EXPECT_EQ(look(fresh->cards()[1]), sprung[1]);
}

}  // namespace

namespace {

TEST_F(FilmStripTest, AnArrowGlidesTheRowToWhereAJumpWouldLand) {
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  QStringList names;
  for (int i = 1; i <= 14; ++i) names << QStringLiteral("Sahne %1").arg(i);
  show(names, false, 900);
  strip->scroll(1);
  EXPECT_EQ(strip->metrics().offset, 0) << "it starts where it stood";
  // The animation is found by its object name, so renaming it in the strip breaks this lookup.
  auto* glide = strip->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_scroll"));
  ASSERT_TRUE(glide);
  // Sets the clock of the glide by hand to an eighth of its length, so the halfway check does not
  // depend on real time.
  glide->setCurrentTime(glide->duration() / 8);
  EXPECT_GT(strip->metrics().offset, 0);
  EXPECT_LT(strip->metrics().offset, 605);
  settleMotions(strip);
  // The same 605 that the arrow test reaches from offset 0 with one press.
  EXPECT_EQ(strip->metrics().offset, 605);
  EXPECT_TRUE(strip->backArrowShown());
}

}  // namespace
