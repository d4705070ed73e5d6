// The list driven by mouse input: selection, drag targets, drops and their
// destinations, the marker, the eye and lock buttons, renaming, and undo.

#include "studio/layers/ItemMenu.h"
#include "studio/layers/LayersPanel.h"
#include "studio/layers/RenameField.h"
#include "studio/layers/tests/LayersFixture.h"
#include "studio/widgets/StudioMotion.h"
#include "test/support/SettleMotions.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>

#include <algorithm>
#include <functional>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Drives a real LayerList with synthetic mouse, key and context menu events and checks what
// reaches the switcher: selection, hover, rename state and the edited scene. A test calls open()
// to load a scene and then showList() to build the widget on that switcher; the header test builds
// a LayersPanel instead. A drag is dragTo(), a look at list->drag() and its marker, then
// release(), which may change the scene. Rows read top to bottom while scene layers are stored
// bottom to top, so rowNames() and stack() run in opposite directions. text() joins a stack for
// failure messages.
std::string text(const QStringList& list) { return list.join(QStringLiteral(", ")).toStdString(); }

// Rows D, G, C, B, A at 28 pt: y inside a row is row × 28 + offset.
constexpr double row(int index, double fraction) { return (index + fraction) * kLayerRowHeight; }

}  // namespace

TEST_F(LayersTest, ClicksSelectAndShiftOrCtrlToggle) {
  Switcher& s = open();
  showList();
  ASSERT_EQ(rowNames(), (QStringList{"D", "G", "C", "B", "A"}));
  click(rowPoint("D"));
  EXPECT_EQ(s.selection(), QSet<QUuid>{ids["D"]});
  click(rowPoint("G"), Qt::ControlModifier);
  EXPECT_EQ(s.selection(), (QSet<QUuid>{ids["D"], ids["G"]}));
  // G was selected as a whole, so adding B drops G: a group and its own member do not stay
  // selected together after a click. D is unrelated and stays.
  click(rowPoint("B"), Qt::ShiftModifier);  // a member replaces its group
  EXPECT_EQ(s.selection(), (QSet<QUuid>{ids["D"], ids["B"]}));
  click(rowPoint("D"), Qt::ShiftModifier);
  EXPECT_EQ(s.selection(), QSet<QUuid>{ids["B"]});
  // The chevron folds, and is not a click on the row.
  click(list->chevronRect(rowIndex("G")).center());
  EXPECT_EQ(rowNames(), (QStringList{"D", "G", "A"}));
  // B has no row once G is folded, yet it stays selected: folding changes what is listed, not the
  // selection.
  EXPECT_EQ(s.selection(), QSet<QUuid>{ids["B"]});
}

TEST_F(LayersTest, AMenuOnAnUnselectedRowActsOnItAloneAndLeavesTheSelection) {
  Switcher& s = open();
  showList();
  s.setSelection({ids["D"], ids["A"]});
  // The event goes straight to the widget with no press before it, so a selection change could
  // only come from the context menu handling itself.
  QContextMenuEvent event(QContextMenuEvent::Mouse, rowPoint("B").toPoint(), list->mapToGlobal(rowPoint("B").toPoint()));
  QApplication::sendEvent(list.get(), &event);
  ASSERT_NE(list->itemMenu(), nullptr);
  EXPECT_EQ(s.selection(), (QSet<QUuid>{ids["D"], ids["A"]}));
  // Acting on B alone: a single target is offered a rename.
  EXPECT_EQ(list->itemMenu()->actions().front()->text(), "Yeniden Adlandır");
  // sendEvent returns with the menu still open, so the test has to close it.
  list->itemMenu()->close();
}

TEST_F(LayersTest, HoverFollowsThePointerAndLeavingKeepsAnotherRowsHover) {
  Switcher& s = open();
  showList();
  mouse(QEvent::MouseMove, rowPoint("D"), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(s.hoveredLayerID(), ids["D"]);
  // The list last reported D, so from here the stored hover is no longer the list's own. If Leave
  // cleared it regardless, it would wipe a hover that another view had set.
  s.setHoveredLayerID(ids["A"]);  // the canvas took the hover
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list.get(), &leave);
  EXPECT_EQ(s.hoveredLayerID(), ids["A"]);
}

// A slot number is the gap above the row of that index, so five rows give slots 0 to 5 and the
// pointer is clamped to them: row 7.5 still yields slot 5. On a plain row the halves choose the
// gap above or below, while a group row keeps its middle band for dropping into it. The flag of a
// slot is true only when the pointer is right of the indent: x = 41 sets it, x = 40 does not.
TEST_F(LayersTest, DragTargetsFollowThePointer) {
  open();
  showList();
  struct Case {
    const char* name;
    const char* dragged;
    QPointF at;  // in the rows' coordinates
    DropTarget target;
  };
  const QUuid g = ids["G"];
  const Case cases[] = {
      {"upper half of the first row", "A", {30, row(0, 0.2)}, DropTarget::slot(0, false)},
      {"above the first row", "A", {30, -12}, DropTarget::slot(0, false)},
      {"middle band of a group row", "A", {30, row(1, 0.5)}, DropTarget::into(g)},
      {"top quarter of a group row", "A", {30, row(1, 0.2)}, DropTarget::slot(1, false)},
      {"bottom quarter of a group row", "A", {30, row(1, 0.8)}, DropTarget::slot(2, false)},
      {"below the last row", "D", {30, row(7, 0.5)}, DropTarget::slot(5, false)},
      {"beyond the indent", "D", {41, row(3, 0.7)}, DropTarget::slot(4, true)},
      {"at the indent", "D", {40, row(3, 0.7)}, DropTarget::slot(4, false)},
      {"a group over its own row is a slot", "G", {30, row(1, 0.5)}, DropTarget::slot(2, false)},
  };
  // All cases share one list, so every drag must start from the same rows.
  for (const Case& c : cases) {
    dragTo(QString::fromLatin1(c.dragged), c.at);
    ASSERT_TRUE(list->drag()) << c.name;
    EXPECT_EQ(list->drag()->item, ids[c.dragged]) << c.name;
    EXPECT_EQ(list->drag()->target, c.target) << c.name;
    // The scene is saved during the drag, before release() can change it, and put back afterwards.
    // The restored layers keep their ids, so the entries in ids stay valid for the next case.
    const StudioScene before = scene();
    release(c.at);
    EXPECT_FALSE(list->drag()) << c.name;
    switcher->sceneList().updateScene(before);
  }
}

// Checks the marker and the resulting order together, so that what the user sees during the drag
// agrees with where the item lands. The marker's y is slot × 28 − 3: slot 0 gives −3, slot 2 gives
// 53, slot 5 gives 137. Its x is 18 for a place outside any group and 38 for one inside a group. A
// drop into a group row has no marker.
TEST_F(LayersTest, DropsLandWhereTheMarkerStands) {
  struct Case {
    const char* name;
    const char* dragged;
    QPointF at;
    bool foldG;
    std::optional<QPointF> marker;  // in the rows' coordinates
    QStringList stack;              // bottom to top after the drop
  };
  // Slot 2, just below G's row, joins G although its flag is false, because the next row is a
  // member. Slot 4, below B, is the ambiguous gap: x = 50 puts D in G at the bottom, x = 30 puts
  // it between A and the group.
  const Case cases[] = {
      {"to the top, out of any group", "A", {30, row(0, 0.2)}, false, QPointF(18, -3), {"B/G", "C/G", "D", "A"}},
      {"into the group, above its top member", "A", {30, row(1, 0.5)}, false, std::nullopt,
       {"B/G", "C/G", "A/G", "D"}},
      {"into a folded group", "A", {30, row(1, 0.5)}, true, std::nullopt, {"B/G", "C/G", "A/G", "D"}},
      {"above the group row stays outside", "A", {30, row(1, 0.2)}, false, QPointF(18, 25),
       {"B/G", "C/G", "A", "D"}},
      {"below the group row joins at its top", "A", {30, row(1, 0.8)}, false, QPointF(38, 53),
       {"B/G", "C/G", "A/G", "D"}},
      {"below the last member, indented, joins at its bottom", "D", {50, row(3, 0.7)}, false, QPointF(38, 109),
       {"A", "D/G", "B/G", "C/G"}},
      {"below the last member, not indented, stays below the group", "D", {30, row(3, 0.7)}, false,
       QPointF(18, 109), {"A", "D", "B/G", "C/G"}},
      {"below the last row goes to the bottom", "D", {30, row(9, 0)}, false, QPointF(18, 137),
       {"D", "A", "B/G", "C/G"}},
      {"a group moves as one block, keeping its members", "G", {30, row(0, 0.2)}, false, QPointF(18, -3),
       {"A", "D", "B/G", "C/G"}},
  };
  // Every case gets a new switcher and list, so neither undo history nor folding carries over.
  for (const Case& c : cases) {
    open();
    showList();
    if (c.foldG) list->toggleExpand(ids["G"]);
    dragTo(QString::fromLatin1(c.dragged), c.at);
    // Read while the button is still down; release() ends the drag and with it the marker.
    const std::optional<QPointF> marker = list->listing().marker(list->drag());
    EXPECT_EQ(marker, c.marker) << c.name;
    const StudioScene before = scene();
    release(c.at);
    EXPECT_EQ(stack(), c.stack) << c.name << ": " << text(stack());
    EXPECT_EQ(switcher->selection(), QSet<QUuid>{ids[c.dragged]}) << c.name;
    EXPECT_FALSE(list->collapsed().contains(ids["G"])) << c.name;  // folded or not, a drop into it opens it
    advance(2);
    EXPECT_TRUE(switcher->undoOrRedo(true)) << c.name;
    // One undo must bring back the whole scene, group membership included, so a drop has to be
    // recorded as a single step.
    EXPECT_EQ(scene(), before) << c.name;
    // The list was built on the switcher, so it is destroyed first.
    list.reset();
    switcher.reset();
  }
}

// Covers a group that would lose its only member and a group dragged over another one. Groups do
// not nest, so a dragged group has to end up beside the other group, never in it.
TEST_F(LayersTest, GroupEdgeCasesOfDragging) {
  // Bottom to top: A, X in H alone, E and F in K, D.
  StudioScene s = makeScene("S", {shapeLayer("A"), shapeLayer("X"), shapeLayer("E"), shapeLayer("F"), shapeLayer("D")});
  s.groups = {LayerGroup{QUuid::createUuid(), QStringLiteral("H"), true, false},
              LayerGroup{QUuid::createUuid(), QStringLiteral("K"), true, false}};
  s.layers[1].group = s.groups[0].id;
  s.layers[2].group = s.groups[1].id;
  s.layers[3].group = s.groups[1].id;
  open(s);
  showList();
  ASSERT_EQ(rowNames(), (QStringList{"D", "K", "F", "E", "H", "X", "A"}));
  const StudioScene start = scene();

  // The only member over its own group row: nothing to drop on, no marker, nothing moves.
  dragTo("X", {30, row(4, 0.5)});
  // There is a drag but it has no destination: X is already all that H holds, so dropping it into
  // H would change nothing.
  EXPECT_EQ(list->drag()->target, DropTarget::none());
  EXPECT_EQ(list->listing().marker(list->drag()), std::nullopt);
  release({30, row(4, 0.5)});
  EXPECT_EQ(scene(), start);

  // A group over another group's row is a slot, never `into`; between K's members it lands above K.
  dragTo("H", {30, row(1, 0.5)});
  EXPECT_FALSE(list->drag()->target->asInto());
  // The same drag goes on with the button held, so the target is worked out anew on each move. Row
  // 2.7 is in the lower half of F, which gives slot 3, the gap between F and E.
  mouse(QEvent::MouseMove, LayerList::fromRows({30, row(2, 0.7)}), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(list->drag()->target, DropTarget::slot(3, false));
  release({30, row(2, 0.7)});
  // Slot 3 would split K, so H lands above the whole of K instead: X/H comes after F/K in the
  // stack, with D still on top.
  EXPECT_EQ(stack(), (QStringList{"A", "E/K", "F/K", "X/H", "D"}));
  EXPECT_EQ(switcher->selection(), QSet<QUuid>{ids["H"]});

  // The lone member dragged just above its own group's row lands there; the empty group goes.
  switcher->sceneList().updateScene(start);
  // The scene was put back to the one with H in it, so X is a member again and H's row is at index
  // 4 for the next drag.
  list->update();
  dragTo("X", {30, row(4, 0.1)});
  EXPECT_EQ(list->drag()->target, DropTarget::slot(4, false));
  // Slot 4 gives y = 4 × 28 − 3 = 109, and x = 18 shows that X will leave its group.
  EXPECT_EQ(list->listing().marker(list->drag()), QPointF(18, row(4, 0) - 3));
  release({30, row(4, 0.1)});
  EXPECT_EQ(stack(), (QStringList{"A", "X", "E/K", "F/K", "D"}));
  EXPECT_TRUE(scene().groupWithID(ids["H"]) == nullptr);
}

// Dragging X out empties H, and no layer lies beneath the group to place X against. X must still
// end up below D, at index 0 of the stack, and without a group.
TEST_F(LayersTest, TheLoneMemberAboveItsGroupWithNothingBelowGoesToTheBottom) {
  StudioScene s = makeScene("S", {shapeLayer("X"), shapeLayer("D")});
  s.groups = {LayerGroup{QUuid::createUuid(), QStringLiteral("H"), true, false}};
  s.layers[0].group = s.groups[0].id;
  open(s);
  showList();
  ASSERT_EQ(rowNames(), (QStringList{"D", "H", "X"}));
  dragTo("X", {30, row(1, 0.1)});
  EXPECT_EQ(list->drag()->target, DropTarget::slot(1, false));
  EXPECT_EQ(list->listing().marker(list->drag()), QPointF(18, 25));
  release({30, row(1, 0.1)});
  EXPECT_EQ(stack(), (QStringList{"X", "D"}));
}

// A press becomes a drag only after the pointer has moved far enough: 3.9 is still a click, while
// the 6 that dragTo() moves first is enough to start one.
TEST_F(LayersTest, AShortDragIsAClickAndADragWhileRenamingReportsNothing) {
  Switcher& s = open();
  showList();
  const StudioScene before = scene();
  const QPointF from = rowPoint("A");
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, from - QPointF(0, 3.9), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(list->drag());
  mouse(QEvent::MouseButtonRelease, from - QPointF(0, 3.9), Qt::LeftButton, Qt::NoButton);
  // The release completes an ordinary click, so A is selected even though the pointer moved a
  // little.
  EXPECT_EQ(s.selection(), QSet<QUuid>{ids["A"]});
  EXPECT_EQ(scene(), before);

  s.setRenamingLayerID(ids["A"]);
  dragTo("A", {30, row(0, 0.1)});
  // With a rename open the same gesture starts no drag, so the release that follows has nothing to
  // drop.
  EXPECT_FALSE(list->drag());
  release({30, row(0, 0.1)});
  EXPECT_EQ(scene(), before);
}

TEST_F(LayersTest, EyeAndLockButtonsWriteTheSceneAndUndo) {
  Switcher& s = open();
  showList();
  const StudioScene before = scene();
  click(list->eyeRect(rowIndex("D")).center());
  EXPECT_FALSE(scene().layerWithID(ids["D"])->visible);
  click(list->lockRect(rowIndex("G")).center());
  EXPECT_TRUE(scene().groupWithID(ids["G"])->locked);
  EXPECT_TRUE(s.selection().isEmpty());  // the buttons do not select
  // A locked, hidden layer is still selected, dragged and dropped like any other.
  dragTo("D", {30, row(5, 0.5)});
  // Row 5.5 lies below the last row, so the target is the bottom slot and D becomes the first
  // entry of the stack.
  release({30, row(5, 0.5)});
  EXPECT_EQ(stack().front(), "D");
  // Three edits were made, the eye, the lock and the drop, and each must be its own undo step.
  for (int i = 0; i < 3; ++i) {
    advance(2);
    EXPECT_TRUE(s.undoOrRedo(true));
  }
  EXPECT_EQ(scene(), before);
}

// A name is trimmed before it is judged: blanks alone leave the old name in place, as does typing
// the same name again. Return and a click elsewhere commit, Escape discards.
TEST_F(LayersTest, RenameCommitsTrimmedChangedNamesAndCancelsTheRest) {
  enum class End { enter, escapeThenFocusLoss, clickElsewhere };
  struct Case {
    const char* typed;
    End end;
    const char* name;
  };
  const Case cases[] = {
      {"  Yeni ad\t ", End::enter, "Yeni ad"},
      {"   ", End::enter, "D"},
      {"D", End::enter, "D"},
      {"Yeni", End::escapeThenFocusLoss, "D"},
      {"Yeni", End::clickElsewhere, "Yeni"},
  };
  for (const Case& c : cases) {
    Switcher& s = open();
    showList();
    // The first click of the double click selects D as usual; the second opens the field.
    doubleClick(rowPoint("D"));
    EXPECT_EQ(s.selection(), QSet<QUuid>{ids["D"]});
    EXPECT_EQ(s.renamingLayerID(), ids["D"]);
    RenameField* field = list->renameField();
    ASSERT_NE(field, nullptr);
    QCoreApplication::processEvents();  // the field takes the focus on the next turn
    EXPECT_TRUE(field->hasFocus());
    field->setText(QString::fromUtf8(c.typed));
    switch (c.end) {
      case End::enter: QTest::keyClick(field, Qt::Key_Return); break;
      case End::escapeThenFocusLoss:
        QTest::keyClick(field, Qt::Key_Escape);
        // Losing the focus would normally commit, as a click elsewhere does. After Escape it must
        // not, or the discarded text would be written after all.
        field->clearFocus();
        break;
      case End::clickElsewhere: click(rowPoint("A")); break;
    }
    EXPECT_EQ(scene().layerWithID(ids["D"])->name, QString::fromUtf8(c.name)) << c.typed;
    EXPECT_EQ(s.renamingLayerID(), std::nullopt) << c.typed;
    // The rename state is cleared at once, but the field itself is only expected to be gone after
    // a turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->renameField(), nullptr) << c.typed;
    // Undo is tried only where the name really changed; the other cases made no edit of their own
    // to take back.
    if (QByteArray(c.name) != "D") {
      advance(2);
      EXPECT_TRUE(s.undoOrRedo(true));
      EXPECT_EQ(scene().layerWithID(ids["D"])->name, "D");
    }
    list.reset();
    switcher.reset();
  }
}

TEST_F(LayersTest, TheHeaderRenamesTheSceneAndAnEmptySceneShowsTheHint) {
  Switcher& s = open();
  LayersPanel panel(s, nullptr);
  panel.resize(248, 400);
  panel.show();
  QApplication::setActiveWindow(&panel);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  // The count is of layers, not rows: the scene has four layers and a group, which makes five rows
  // but four items.
  EXPECT_EQ(panel.statusText(), "Ekranda · 4 öğe");
  // With no scene on program the edited scene is no longer the one on air, and the first word of
  // the status changes.
  s.program().setProgramSceneID(std::nullopt);
  EXPECT_EQ(panel.statusText(), "Sahne · 4 öğe");
  EXPECT_FALSE(panel.showsHint());

  struct Case {
    const char* typed;
    bool escape;
    const char* name;
  };
  // Both cases use the same panel, so Escape in the second must leave the name that the first one
  // committed.
  for (const Case& c : {Case{"  Yeni sahne ", false, "Yeni sahne"}, Case{"Başka", true, "Yeni sahne"}}) {
    const QPointF at = panel.nameRect().center();
    // The fixture's mouse helpers send to `list`, which does not exist here, so the event is built
    // for the panel by hand.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, panel.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&panel, &dbl);
    ASSERT_NE(panel.sceneRenameField(), nullptr);
    QCoreApplication::processEvents();
    panel.sceneRenameField()->setText(QString::fromUtf8(c.typed));
    QTest::keyClick(panel.sceneRenameField(), c.escape ? Qt::Key_Escape : Qt::Key_Return);
    EXPECT_EQ(scene().name, QString::fromUtf8(c.name));
    EXPECT_EQ(panel.sceneRenameField(), nullptr);
  }

  StudioScene empty = scene();
  empty.layers.clear();
  s.sceneList().updateScene(empty);
  EXPECT_TRUE(panel.showsHint());
  EXPECT_EQ(panel.statusText(), "Sahne · 0 öğe");
}

namespace {

// The rows' motion, driven to its end by hand: rows spring from where they
// stood, new rows fade in, a folded group's chevron turns.
TEST_F(LayersTest, RowsSpringFromWhereTheyStoodAndSettleInPlace) {
  // In instant mode there would be no starting pose to observe. The value is read back because the
  // desktop's own setting can still keep motion off, and then the test is skipped.
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  open();
  showList();
  using Pose = LayerList::RowPose;
  const QUuid g = ids["G"];
  const auto raiseToTop = [&](const char* name) {
    StudioScene s = scene();
    auto at = std::find_if(s.layers.begin(), s.layers.end(), [&](const Layer& l) { return l.id == ids[name]; });
    // Copied before the erase, which invalidates `at`. The end of the vector is the top of the
    // list, so push_back raises the layer.
    const Layer moved = *at;
    s.layers.erase(at);
    s.layers.push_back(moved);
    switcher->sceneList().updateScene(s);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* row;
    Pose start;
    QStringList rows;
  };
  // The cases run in order on one list, each starting where the last one ended: open, folded,
  // folded again after two toggles, open, reordered. A shift is old place minus new place: A goes
  // from row 4 to row 2 when G folds, (4 − 2) × 28 = 56, and from row 4 to row 0 when raised, 4 ×
  // 28 = 112.
  const Case cases[] = {
      {"folding moves A up two rows", [&] { list->toggleExpand(g); }, "A", Pose{56, 1, 0}, {"D", "G", "A"}},
      {"and turns the chevron shut", [&] { list->toggleExpand(g); list->toggleExpand(g); }, "G", Pose{0, 1, 90},
       {"D", "G", "A"}},
      {"opening fades the members in", [&] { list->toggleExpand(g); }, "C", Pose{0, 0, 0}, {"D", "G", "C", "B", "A"}},
      {"a new order moves the row", [&] { raiseToTop("A"); }, "A", Pose{112, 1, 0}, {"A", "D", "G", "C", "B"}},
  };
  for (const Case& c : cases) {
    c.change();
    // Read before any motion has advanced, so this is the pose in which the row still appears at
    // its old place.
    const Pose start = list->rowPose(rowIndex(QString::fromLatin1(c.row)));
    EXPECT_NEAR(start.shift, c.start.shift, 0.01) << c.name;
    EXPECT_NEAR(start.opacity, c.start.opacity, 0.01) << c.name;
    EXPECT_NEAR(start.chevron, c.start.chevron, 0.01) << c.name;
    EXPECT_EQ(rowNames(), c.rows) << c.name << ": the rows themselves change at once";
    const int before = list->height();
    EXPECT_GE(settleMotions(list.get()), 1) << c.name;
    // The list holds the room the rows move in, then fits them.
    EXPECT_GE(before, list->height()) << c.name;
    // Five rows need 5 × 28 + 8 = 148, three rows need 92.
    EXPECT_EQ(list->height(), int(c.rows.size() * kLayerRowHeight + 8)) << c.name;
    for (int i = 0; i < int(list->rows().size()); ++i) {
      const Pose end = list->rowPose(i);
      EXPECT_EQ(end.shift, 0) << c.name << " row " << i;
      EXPECT_EQ(end.opacity, 1) << c.name << " row " << i;
    }
  }
  // At rest the list looks as it does without motion.
  const QImage sprung = list->grab().toImage();
  StudioMotion::setInstant(true);
  // Two toggles return to the same open state, this time without springs, so both images show the
  // same rows and can be compared pixel for pixel.
  list->toggleExpand(g);
  list->toggleExpand(g);
  const QImage instant = list->grab().toImage();
  StudioMotion::setInstant(false);
  EXPECT_EQ(sprung, instant);
}

}  // namespace
