// The canvas' pure rules: fitting, snapping, moving, resizing, the
// full-frame toggle, click targets, marquee hits and labels.

#include "studio/sceneeditor/canvas/CanvasRules.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::canvasrules;

namespace {

Layer picture(const QString& name, NRect frame) { return Layer::make(name, LayerKind::Image{QStringLiteral("a.png")}, frame); }

Layer text(const QString& name, NRect frame, double size = 64) {
  TextStyle style;
  style.size = size;
  return Layer::make(name, LayerKind::Text{name, style}, frame);
}

StudioScene sceneOf(std::vector<Layer> layers, std::vector<LayerGroup> groups = {}) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = QStringLiteral("S");
  s.layers = std::move(layers);
  s.groups = std::move(groups);
  return s;
}

// A 16:9 canvas in points. The drag functions take deltas in points, so the tests multiply
// fractions by this size: -0.06 of the width is -60 points.
const QSizeF kCanvas(1000, 562.5);

void expectFrame(const NRect& a, const NRect& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.w, b.w, 1e-9);
  EXPECT_NEAR(a.h, b.h, 1e-9);
}

}  // namespace

// The expected sizes follow from 80 points of margin across and 148 down: 942 - 80 = 862 wide, 700
// - 148 = 552 or 400 - 148 = 252 high, whichever binds first. An area of 100 × 100 has almost
// nothing left after that, so the least size takes over.
TEST(CanvasRules, FitsWithMarginsAndALeastWidth) {
  struct Case {
    QSizeF area;
    bool tall;
    QSizeF fitted;
  } cases[] = {
      {{942, 700}, false, {862, 862 * 9.0 / 16}},       // width-bound
      {{942, 400}, false, {252 * 16.0 / 9, 252}},       // height-bound
      {{100, 100}, false, {160, 90}},                   // the least width
      {{100, 100}, true, {90, 160}},                    // tall: 90 wide
      {{942, 700}, true, {552 * 9.0 / 16, 552}},
  };
  for (const Case& c : cases) {
    const QSizeF f = fittedSize(c.area, c.tall);
    EXPECT_NEAR(f.width(), c.fitted.width(), 1e-9);
    EXPECT_NEAR(f.height(), c.fitted.height(), 1e-9);
  }
  // The centre is not the area's own middle: the 148 points of vertical margin split into 62 above
  // and 86 below, so y is 62 + 552 / 2 = 338 rather than 350.
  EXPECT_EQ(fitCenter({942, 700}), QPointF(471, 62 + 276));
}

// 0.1 - 0.06 puts the left edge at 0.04, 0.005 from the margin line, so it is pulled; 0.1 - 0.08 =
// 0.02 is 0.015 away and stays.
TEST(CanvasRules, MoveSnapsTheBoxToTheSafeMarginAndLetsGoFurtherOn) {
  StudioScene s = sceneOf({picture("A", {0.1, 0.31, 0.2, 0.2})});
  const QUuid a = s.layers[0].id;
  CanvasDrag drag;
  // The left edge to 0.04: within 0.008 of the margin line 0.035.
  ASSERT_TRUE(moveSelection(s, {a}, drag, {-0.06 * kCanvas.width(), 0}, kCanvas, false));
  EXPECT_NEAR(s.layers[0].frame.x, 0.035, 1e-12);
  EXPECT_EQ(drag.guides, (std::vector<CanvasGuide>{{true, 0.035}}));
  // Further on: no snap, the pointer rules.
  moveSelection(s, {a}, drag, {-0.08 * kCanvas.width(), 0}, kCanvas, false);
  EXPECT_NEAR(s.layers[0].frame.x, 0.02, 1e-12);
  EXPECT_TRUE(drag.guides.empty());
  // The frames are taken from the start of the drag, not the last update.
  moveSelection(s, {a}, drag, {0, 0}, kCanvas, false);
  EXPECT_NEAR(s.layers[0].frame.x, 0.1, 1e-12);
}

TEST(CanvasRules, SnapTiesGoToTheFirstCandidateAndTheNearestWins) {
  // Targets at exact binary fractions so that distances compare exactly.
  auto run = [](double leftTarget, double centreTarget) {
    // B and C have no width, so each gives a single x for its left, centre and right. A's left
    // edge is at 0.125 and its centre at 0.25, so the two arguments set how far each is from a
    // line.
    StudioScene s = sceneOf({picture("A", {0.125, 0.25, 0.25, 0.125}), picture("B", {leftTarget, 0.9, 0, 0.05}),
                             picture("C", {centreTarget, 0.9, 0, 0.05})});
    CanvasDrag drag;
    moveSelection(s, {s.layers[0].id}, drag, {0, 0}, kCanvas, false);
    return s.layers[0].frame.x;
  };
  EXPECT_EQ(run(0.125 + 0.00390625, 0.25 + 0.00390625), 0.125 + 0.00390625);        // equal: the left edge
  // The centre is 3/1024 from its line and the left edge 4/1024 from its own, so the whole box
  // shifts by 3/1024 although the pointer has not moved.
  EXPECT_EQ(run(0.125 + 0.00390625, 0.25 + 0.0029296875), 0.125 + 0.0029296875);    // the centre is nearer
}

// Selecting the group stands for its unlocked members: A alone gets a start frame and moves from
// 0.2 to 0.3, while B keeps its place.
TEST(CanvasRules, MovingAGroupLeavesItsLockedMemberAsASnapTarget) {
  const QUuid g = QUuid::createUuid();
  Layer a = picture("A", {0.2, 0.2, 0.1, 0.1});
  Layer b = picture("B", {0.6, 0.6, 0.1, 0.1});
  a.group = g;
  b.group = g;
  b.locked = true;
  StudioScene s = sceneOf({a, b}, {{g, QStringLiteral("G"), true, false}});
  CanvasDrag drag;
  moveSelection(s, {g}, drag, {0.1 * kCanvas.width(), 0.0}, kCanvas, false);
  EXPECT_NEAR(s.layers[0].frame.x, 0.3, 1e-12);
  expectFrame(s.layers[1].frame, {0.6, 0.6, 0.1, 0.1});
  EXPECT_EQ(drag.startFrames->size(), 1);
  EXPECT_NE(std::find(snapTargetsX(s, {a.id}, false).begin(), snapTargetsX(s, {a.id}, false).end(), 0.65),
            snapTargetsX(s, {a.id}, false).end());
}

TEST(CanvasRules, ResizeRulesPerKind) {
  struct Case {
    const char* name;
    Layer layer;
    // The handle: -1 is left or top, 1 is right or bottom, 0 leaves that axis alone. The opposite
    // edge stays put until the least size is reached: in the top handle row y goes from 0.2 to
    // 0.15 and the bottom stays at 0.3.
    int hx, hy;
    // On the wide canvas shift has opposite effects by kind: it locks a picture's aspect and frees
    // a text's, while a screen keeps its aspect without it.
    bool shift;
    QPointF delta;  // canvas fractions
    bool tall;
    NRect frame;
    // On the wide canvas the size follows the width in a corner drag: 0.2 to 0.4 turns 64 into
    // 128. Side handles and the tall layout leave it at 64.
    double size;  // the text size after, 0 for no text
    bool fixedWidth;
  };
  Layer screen = Layer::make(QStringLiteral("S"), LayerKind::Source{QStringLiteral("screen:1")}, {0.1, 0.1, 0.2, 0.2});
  // Where the aspect is kept, the larger scale wins: a delta of (0.1, 0.05) on a 0.2 square gives
  // 1.5 and 1.25, hence 0.3 × 0.3. Widths stop at 0.02, or 0.03 for text. In the left sliver row
  // the edge goes to 0.31 + 0.2 = 0.51, past the right edge at 0.41, and the sliver starts there;
  // from the right handle it stays at 0.31.
  const std::vector<Case> cases = {
      {"picture corner is free", picture("P", {0.1, 0.1, 0.2, 0.2}), 1, 1, false, {0.1, 0.05}, false,
       {0.1, 0.1, 0.3, 0.25}, 0, false},
      {"picture corner with shift keeps aspect", picture("P", {0.1, 0.1, 0.2, 0.2}), 1, 1, true, {0.1, 0.05}, false,
       {0.1, 0.1, 0.3, 0.3}, 0, false},
      {"screen always keeps aspect", screen, 1, 1, false, {0.1, 0.05}, false, {0.1, 0.1, 0.3, 0.3}, 0, false},
      {"text corner doubles size", text("T", {0.1, 0.1, 0.2, 0.1}), 1, 1, false, {0.2, 0.0}, false,
       {0.1, 0.1, 0.4, 0.2}, 128, false},
      {"text corner with shift is free, size follows width", text("T", {0.1, 0.1, 0.2, 0.1}), 1, 1, true, {0.2, 0.0},
       false, {0.1, 0.1, 0.4, 0.1}, 128, false},
      {"text width handle keeps 0.03", text("T", {0.1, 0.1, 0.2, 0.1}), 1, 0, false, {-1.0, 0.0}, false,
       {0.1, 0.1, 0.03, 0.1}, 64, true},
      {"text top handle changes the box only", text("T", {0.1, 0.2, 0.2, 0.1}), 0, -1, true, {0.0, -0.05}, false,
       {0.1, 0.15, 0.2, 0.15}, 64, false},
      {"tall text keeps aspect and size", text("T", {0.1, 0.1, 0.2, 0.1}), 1, 1, true, {0.2, 0.0}, true,
       {0.1, 0.1, 0.4, 0.2}, 64, false},
      {"left sliver follows the pointer", picture("P", {0.31, 0.3, 0.1, 0.1}), -1, 0, false, {0.2, 0.0}, false,
       {0.51, 0.3, 0.02, 0.1}, 0, false},
      {"right past the left edge stays at the fixed edge", picture("P", {0.31, 0.3, 0.1, 0.1}), 1, 0, false,
       {-0.2, 0.0}, false, {0.31, 0.3, 0.02, 0.1}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioScene s = sceneOf({c.layer});
    CanvasDrag drag;
    const QPointF points(c.delta.x() * kCanvas.width(), c.delta.y() * kCanvas.height());
    resizeLayer(s, c.layer.id, drag, c.hx, c.hy, c.shift, points, kCanvas, c.tall);
    expectFrame(s.layers[0].frame, c.frame);
    if (const TextStyle* style = s.layers[0].kind.textStyle()) {
      EXPECT_EQ(style->size, c.size);
      EXPECT_EQ(style->fixedWidth.value_or(false), c.fixedWidth);
    }
  }
}

// The joint box is 0.2 square from (0.1, 0.1). Pulling its corner out by 0.2 doubles it, and
// offsets from the fixed corner double too, so T at offset 0.1 lands at 0.1 + 0.2 = 0.3 and its
// text goes from 40 to 80.
TEST(CanvasRules, SeveralLayersScaleTogetherWhateverShiftSays) {
  StudioScene s = sceneOf({picture("A", {0.1, 0.1, 0.1, 0.1}), text("T", {0.2, 0.2, 0.1, 0.1}, 40)});
  CanvasDrag drag;
  const std::vector<QUuid> ids{s.layers[0].id, s.layers[1].id};
  resizeSelection(s, ids, drag, 1, 1, {0.2 * kCanvas.width(), 0}, kCanvas, false);
  expectFrame(s.layers[0].frame, {0.1, 0.1, 0.2, 0.2});
  expectFrame(s.layers[1].frame, {0.3, 0.3, 0.2, 0.2});
  EXPECT_EQ(s.layers[1].kind.textStyle()->size, 80);
  expectFrame(*drag.startBox, {0.1, 0.1, 0.2, 0.2});
}

TEST(CanvasRules, FullFrameToggle) {
  Layer camera = Layer::make(QStringLiteral("K"), LayerKind::Source{QStringLiteral("av:1")}, kWholeCanvas);
  EXPECT_EQ(fullFrameToggle(camera), (NRect{0.2, 0.2, 0.6, 0.6}));
  camera.frame = {0.2, 0.2, 0.6, 0.6};
  EXPECT_EQ(fullFrameToggle(camera), kWholeCanvas);
  Layer screen = Layer::make(QStringLiteral("E"), LayerKind::Source{QStringLiteral("screen:1")}, {0.2, 0, 0.6, 1});
  // Full height is enough here for a screen to count as full, even at 0.6 of the width, so it
  // shrinks; the 0.5 × 0.5 frame below fills neither side and grows.
  EXPECT_EQ(fullFrameToggle(screen), (NRect{0.2, 0.2, 0.6, 0.6}));
  screen.frame = {0.1, 0.2, 0.5, 0.5};
  EXPECT_EQ(fullFrameToggle(screen), kWholeCanvas);
}

TEST(CanvasRules, ClickTargetsAndPressSelections) {
  const QUuid g = QUuid::createUuid();
  Layer a = picture("A", {0.1, 0.1, 0.2, 0.2});
  Layer b = picture("B", {0.4, 0.1, 0.2, 0.2});
  Layer c = picture("C", {0.7, 0.1, 0.2, 0.2});
  a.group = g;
  b.group = g;
  const StudioScene s = sceneOf({a, b, c}, {{g, QStringLiteral("G"), true, false}});
  struct Case {
    const char* name;
    Selection selection;
    const Layer* layer;
    // No flag says that a group has been entered: clickTarget sees that from a selection that
    // holds one of its members.
    bool command, doubleClick, shift;
    QUuid target;
    Selection after;
  } cases[] = {
      {"a member of an unselected group picks the group", {}, &a, false, false, false, g, {g}},
      {"again on the selected group keeps it", {g}, &b, false, false, false, g, {g}},
      {"ctrl picks the member", {g}, &a, true, false, false, a.id, {a.id}},
      {"double click inside the selected group enters it", {g}, &a, false, true, false, a.id, {a.id}},
      {"an entered group picks members", {a.id}, &b, false, false, false, b.id, {b.id}},
      {"shift adds the target", {c.id}, &a, false, false, true, g, {c.id, g}},
      {"shift removes it again", {c.id, g}, &a, false, false, true, g, {c.id}},
      {"shift-adding a member drops its group", {g, c.id}, &a, true, false, true, a.id, {a.id, c.id}},
      {"pressing one of several keeps them for dragging", {a.id, c.id}, &c, false, false, false, c.id, {a.id, c.id}},
      {"an ungrouped layer", {a.id}, &c, false, false, false, c.id, {c.id}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QUuid target = clickTarget(s, k.selection, *k.layer, k.command, k.doubleClick);
    EXPECT_EQ(target, k.target);
    // A group and its own member do not stay selected together: shift-adding A to {g, C} gives {A,
    // C}.
    EXPECT_EQ(pressSelection(s, k.selection, *k.layer, target, k.shift), k.after);
  }
}

TEST(CanvasRules, MarqueeCatchesUnrotatedFramesOfShownUnlockedLayers) {
  const QUuid g = QUuid::createUuid();
  Layer turned = picture("R", {0.1, 0.1, 0.2, 0.2});
  // Turned by 45° the picture no longer covers its frame's corner at (0.1, 0.1), so the hit at
  // 0.1001 can come from the unrotated frame alone.
  turned.rotation = 45;
  Layer locked = picture("L", {0.1, 0.5, 0.2, 0.2});
  locked.locked = true;
  Layer hidden = picture("H", {0.5, 0.1, 0.2, 0.2});
  hidden.visible = false;
  Layer member = picture("M", {0.5, 0.5, 0.2, 0.2});
  member.group = g;
  const StudioScene s = sceneOf({turned, locked, hidden, member}, {{g, QStringLiteral("G"), true, false}});
  // Touching the unrotated frame's corner by a hair.
  EXPECT_EQ(marqueeHits(s, {0.0, 0.0, 0.1001, 0.1001}), Selection{turned.id});
  EXPECT_EQ(marqueeHits(s, {0, 0, 1, 1}), (Selection{turned.id, g}));
  EXPECT_TRUE(marqueeHits(s, {0.0, 0.0, 0.0999, 0.0999}).isEmpty());
}

TEST(CanvasRules, ShownBoundsSkipHiddenAndStaleIds) {
  Layer a = picture("A", {0.1, 0.1, 0.2, 0.2});
  Layer h = picture("H", {0.5, 0.5, 0.2, 0.2});
  h.visible = false;
  const StudioScene s = sceneOf({a, h});
  expectFrame(*shownBounds(s, {a.id, h.id, QUuid::createUuid()}), {0.1, 0.1, 0.2, 0.2});
  EXPECT_FALSE(shownBounds(s, {h.id}));
}

TEST(CanvasRules, Labels) {
  TextStyle style;
  style.size = 64.9;
  // The size is cut, not rounded: 64.9 gives 64.
  EXPECT_EQ(pointLabel(style), "64 pt");
  EXPECT_EQ(pixelLabel({0, 0, 0.5, 0.5}, false), "960 × 540");
  EXPECT_EQ(pixelLabel({0, 0, 0.5, 0.5}, true), "540 × 960");
}
