// The canvas under pointer input: placement with zoom and pan, clicks on
// groups, drag and marquee thresholds, double clicks, handle drags,
// panning and placeholder cards.

#include "studio/sceneeditor/canvas/InlineTextEditor.h"
#include "studio/sceneeditor/shell/tests/CanvasFixture.h"

#include "studio/canvaszoom/CanvasZoom.h"
#include "studio/sceneeditor/EditorWindows.h"
#include "studio/navigation/Navigation.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWheelEvent>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Frames are fractions of the canvas: x, y, width and height.
Layer shape(const QString& name, NRect frame) {
  return Layer::make(name, LayerKind::Shape{ShapeStyle{{1, 0, 0, 1}, std::nullopt}}, frame);
}

Layer image(const QString& name, NRect frame) {
  return Layer::make(name, LayerKind::Image{QStringLiteral("x.png")}, frame);
}

}  // namespace

TEST_F(CanvasTest, ZoomAndPanMoveTheCanvasAndItsHits) {
  Switcher& s = open(makeScene("S", {shape("A", {0.1, 0.1, 0.2, 0.2})}));
  EXPECT_EQ(canvas->canvasSize(), QSizeF(862, 862 * 9.0 / 16));
  EXPECT_EQ(Navigation::of(s).canvasBase, QSizeF(862, 862 * 9.0 / 16));
  // Kept from before the zoom, as the fitted rectangle that the zoomed one is measured against.
  const QRectF before = canvas->canvasRect();
  const QPointF inA = at(0.2, 0.2);
  EXPECT_EQ(canvas->layerAt(inA), layer("A").id);
  Navigation::of(s).setCanvasZoom(2);
  Navigation::of(s).setCanvasPan({100, 0});
  const QRectF after = canvas->canvasRect();
  EXPECT_EQ(after.size(), before.size() * 2);
  EXPECT_EQ(after.center(), before.center() + QPointF(100, 0));
  EXPECT_EQ(Navigation::of(s).canvasBase, before.size());  // the fitted size stays
  // The old point now falls outside A. Zoom 2 about the centre takes its height from 0.2 to 0.5 -
  // 0.3 / 2 = 0.35, below A's lower edge at 0.3. The same fractions, turned into points again
  // through at(), hit A once more.
  EXPECT_FALSE(canvas->layerAt(inA));
  EXPECT_EQ(canvas->layerAt(at(0.2, 0.2)), layer("A").id);
  // Moves follow the pointer at every zoom: 10 % of the canvas is twice as many points now.
  s.setSelection({layer("A").id});
  // A tenth of the zoomed width is 0.1 × 1724 = 172.4 points, and it must move the layer by a
  // tenth of the canvas, from 0.1 to 0.2.
  dragBy(at(0.2, 0.2), {0.1 * after.width(), 0});
  EXPECT_NEAR(layer("A").frame.x, 0.2, 1e-9);
}

TEST_F(CanvasTest, ClicksSelectGroupsMembersAndToggleWithShift) {
  const QUuid g = QUuid::createUuid();
  Layer a = shape("A", {0.1, 0.1, 0.2, 0.2});
  Layer b = shape("B", {0.4, 0.1, 0.2, 0.2});
  a.group = g;
  b.group = g;
  StudioScene sc = makeScene("S", {a, b, shape("C", {0.7, 0.5, 0.2, 0.2})});
  sc.groups = {{g, QStringLiteral("G"), true, false}};
  Switcher& s = open(sc);
  // A first click on a member picks its whole group; the double click after it goes inside and
  // picks the member.
  click(centreOf("A"));
  EXPECT_EQ(s.selection(), Selection{g});
  doubleClick(centreOf("A"));
  EXPECT_EQ(s.selection(), Selection{a.id});
  click(centreOf("B"));  // the group counts as entered
  EXPECT_EQ(s.selection(), Selection{b.id});
  click(centreOf("C"), Qt::ShiftModifier);
  EXPECT_EQ(s.selection(), (Selection{b.id, layer("C").id}));
  // With both modifiers A joins as a layer of its own, beside B, and not as the group they share.
  click(centreOf("A"), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(s.selection(), (Selection{a.id, b.id, layer("C").id}));
  // Hover names the click target; a plain click on the background clears.
  s.setSelection({});
  // With the selection cleared the group no longer counts as entered, so hovering over A names the
  // group, just as a click would pick it.
  send(QEvent::MouseMove, centreOf("A"), Qt::NoButton);
  EXPECT_EQ(s.hoveredLayerID(), g);
  send(QEvent::MouseMove, at(0.5, 0.9), Qt::NoButton);
  EXPECT_FALSE(s.hoveredLayerID());
  // Selects something first, so that the click on the background has a selection to clear.
  s.setSelection({b.id});
  click(at(0.5, 0.9));
  EXPECT_TRUE(s.selection().isEmpty());
}

TEST_F(CanvasTest, SmallDragsAndMarqueesChangeNothing) {
  Switcher& s = open(makeScene("S", {shape("A", {0.1, 0.1, 0.2, 0.2}), shape("B", {0.6, 0.6, 0.2, 0.2})}));
  const NRect start = layer("A").frame;
  // At 1.9 points the press still counts as a click: A is selected but stays where it was. The
  // same drag at 2.5 points further down does move it.
  dragBy(centreOf("A"), {1.9, 0});
  EXPECT_EQ(layer("A").frame, start);
  EXPECT_EQ(s.selection(), Selection{layer("A").id});
  const int before = writes;
  // Starts on the empty background. At 2.9 points no marquee begins, so this is a background
  // click, which clears the selection and must not cause a write.
  dragBy(at(0.5, 0.02), {2.9, 0});
  EXPECT_TRUE(s.selection().isEmpty());
  EXPECT_EQ(writes, before);
  // Past the thresholds.
  dragBy(centreOf("A"), {2.5, 0});
  EXPECT_GT(layer("A").frame.x, start.x);
  const QPointF from = at(0.5, 0.5);
  // The marquee runs from 0.5 to 0.7 and covers just a part of B, which begins at 0.6; touching a
  // layer is enough to select it. Pulled back to 0.55 it no longer reaches B, so the selection
  // follows the marquee while the button is still down.
  press(from);
  moveTo(at(0.7, 0.7));
  ASSERT_TRUE(canvas->marquee());
  EXPECT_EQ(s.selection(), Selection{layer("B").id});
  moveTo(at(0.55, 0.55));  // back again: the marquee lets go
  EXPECT_TRUE(s.selection().isEmpty());
  release(at(0.55, 0.55));
  EXPECT_FALSE(canvas->marquee());
}

TEST_F(CanvasTest, DraggingSeveralMovesThemAsOneAndLockedNever) {
  Layer locked = shape("L", {0.5, 0.1, 0.1, 0.1});
  locked.locked = true;
  Switcher& s = open(makeScene("S", {shape("A", {0.1, 0.3, 0.1, 0.1}), shape("B", {0.3, 0.6, 0.1, 0.1}), locked}));
  click(centreOf("A"));
  click(centreOf("B"), Qt::ShiftModifier);
  EXPECT_EQ(s.selection().size(), 2);
  const double w = canvas->canvasSize().width();
  // Pressing on a layer that is already selected keeps the whole selection, so A travels with B by
  // the same 0.05 of the width.
  press(centreOf("B"));
  moveTo(centreOf("B") + QPointF(0.05 * w, 0));
  release(centreOf("B"));
  EXPECT_NEAR(layer("A").frame.x, 0.15, 1e-9);
  EXPECT_NEAR(layer("B").frame.x, 0.35, 1e-9);
  // The frames noted at the start of a drag are dropped on release, or the next drag could begin
  // from old positions.
  EXPECT_FALSE(canvas->drag().startFrames);
  // A locked layer can be selected by pressing on it, but the drag leaves its frame alone.
  dragBy(centreOf("L"), {0.1 * w, 0});
  EXPECT_EQ(s.selection(), Selection{layer("L").id});
  EXPECT_EQ(layer("L").frame, (NRect{0.5, 0.1, 0.1, 0.1}));
  // The locked layer's box has no handles.
  ASSERT_TRUE(canvas->selectionBox());
  EXPECT_TRUE(canvas->selectionBox()->handles().empty());
}

TEST_F(CanvasTest, GuidesShowWhileSnappingAndGoAtTheEnd) {
  open(makeScene("S", {shape("A", {0.1, 0.31, 0.2, 0.2})}));
  const double w = canvas->canvasSize().width();
  press(centreOf("A"));
  // The pointer asks for x = 0.1 - 0.062 = 0.038. That is 0.003 of the width, about 2.6 points,
  // from the guide at 0.035, so the layer snaps to it. The whole list is compared, so no
  // horizontal guide may show either.
  moveTo(centreOf("A") + QPointF(-0.062 * w, 0));
  EXPECT_EQ(canvas->drag().guides, (std::vector<CanvasGuide>{{true, 0.035}}));
  release(centreOf("A"));
  EXPECT_TRUE(canvas->drag().guides.empty());
  // The tight tolerance tells the snapped 0.035 from the 0.038 the pointer asked for.
  EXPECT_NEAR(layer("A").frame.x, 0.035, 1e-12);
}

TEST_F(CanvasTest, HandlesResizeTheSelectedLayer) {
  Switcher& s = open(makeScene("S", {image("P", {0.2, 0.2, 0.2, 0.2})}));
  s.setSelection({layer("P").id});
  const auto box = canvas->selectionBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->handles().size(), 8u);
  // The size is told in pixels of the 1920 × 1080 output: 0.2 × 1920 = 384 and 0.2 × 1080 = 216.
  EXPECT_EQ(box->info, "384 × 216");
  // Handle points are measured from the canvas's own corner, while pointer events use the
  // widget's, so the origin is added. {1, 1} is the bottom right corner.
  const QPointF corner = box->handlePoint({1, 1}) + canvas->canvasOrigin();
  const QSizeF c = canvas->canvasSize();
  press(corner);
  moveTo(corner + QPointF(0.5, 0));  // under a point: not yet a drag
  EXPECT_EQ(layer("P").frame, (NRect{0.2, 0.2, 0.2, 0.2}));
  // The two directions grow on their own, 0.2 + 0.1 = 0.3 wide and 0.2 + 0.05 = 0.25 high, so a
  // corner drag does not hold the image's proportions.
  moveTo(corner + QPointF(0.1 * c.width(), 0.05 * c.height()));
  release(corner + QPointF(0.1 * c.width(), 0.05 * c.height()));
  EXPECT_NEAR(layer("P").frame.w, 0.3, 1e-9);
  EXPECT_NEAR(layer("P").frame.h, 0.25, 1e-9);
  EXPECT_FALSE(canvas->drag().startFrames);
}

TEST_F(CanvasTest, DoubleClicks) {
  // The screen needs a picture with a known shape, here a square, for the double click to fit its
  // frame to.
  putPicture(frames, QStringLiteral("screen:1"), 1000, 1000);
  Switcher& s = open(makeScene("S", {sourceLayer(QStringLiteral("av:1"), kWholeCanvas),
                                     sourceLayer(QStringLiteral("screen:1"), {0.2, 0, 0.5625, 1}),
                                     textLayer(QStringLiteral("Başlık"), {0.6, 0.7, 0.3, 0.1})}));
  // A text layer in the wide layout opens the in-place editor and selects only it.
  doubleClick(centreOf("Başlık"));
  EXPECT_EQ(s.selection(), Selection{layer("Başlık").id});
  EXPECT_EQ(Navigation::of(s).inlineTextLayerID(), layer("Başlık").id);
  ASSERT_NE(canvas->inlineEditor(), nullptr);
  // While its text is edited in place, the layer's box acts as locked.
  EXPECT_TRUE(canvas->selectionBox()->locked);
  Navigation::of(s).setInlineTextLayerID(std::nullopt);
  QApplication::processEvents();
  EXPECT_EQ(canvas->inlineEditor(), nullptr);
  // A screen that spans the height goes to the 60 % box, then takes its picture's square shape.
  click(at(0.5, 0.5));
  ASSERT_EQ(s.selection(), Selection{layer("screen:1").id});
  doubleClick(at(0.5, 0.5));
  EXPECT_EQ(layer("screen:1").frame, (NRect{0.2, 0, 0.5625, 1}));  // glides, does not jump
  settleMotions(canvas.get());
  // Square in pixels means unequal fractions, so the width is scaled by 1920 and the height by
  // 1080 before they are compared.
  const NRect screen = layer("screen:1").frame;
  EXPECT_NEAR(screen.x + screen.w / 2, 0.5, 1e-6);
  EXPECT_NEAR(screen.w * 1920, screen.h * 1080, 1e-3);
  // A selected full-canvas camera toggles between the whole canvas and the 60 % box.
  s.sceneList().setLayersVisible(sceneID, {layer("screen:1").id, layer("Başlık").id}, false);
  click(at(0.1, 0.1));
  ASSERT_EQ(s.selection(), Selection{layer("av:1").id});
  doubleClick(at(0.1, 0.1));
  // Stopped halfway, the frame must match neither end, which shows that it glides.
  halfwayMotions(canvas.get());
  const NRect between = layer("av:1").frame;
  EXPECT_NE(between, kWholeCanvas);
  EXPECT_NE(between, (NRect{0.2, 0.2, 0.6, 0.6}));
  settleMotions(canvas.get());
  EXPECT_EQ(layer("av:1").frame, (NRect{0.2, 0.2, 0.6, 0.6}));
  // The camera now covers just 0.2 to 0.8, so the earlier point at 0.1 would miss it.
  doubleClick(at(0.5, 0.5));
  settleMotions(canvas.get());
  EXPECT_EQ(layer("av:1").frame, kWholeCanvas);
}

TEST_F(CanvasTest, HandlesEaseIntoTheirActiveStateAndTheInfoTagFades) {
  Switcher& s = open(makeScene("S", {image("P", {0.2, 0.2, 0.2, 0.2})}));
  s.setSelection({layer("P").id});
  const auto box = canvas->selectionBox();
  ASSERT_TRUE(box);
  const QPointF corner = box->handlePoint({1, 1}) + canvas->canvasOrigin();
  // Hovering one handle eases it alone.
  send(QEvent::MouseMove, corner, Qt::NoButton);
  // Right after the pointer arrives nothing has moved yet; the activity rises from 0 with time,
  // not with the event.
  EXPECT_EQ(canvas->handleActivity({1, 1}), 0);
  halfwayMotions(canvas.get());
  EXPECT_GT(canvas->handleActivity({1, 1}), 0.2);
  EXPECT_LT(canvas->handleActivity({1, 1}), 1);
  settleMotions(canvas.get());
  EXPECT_EQ(canvas->handleActivity({1, 1}), 1);
  // The opposite corner stays at rest, so hovering does not wake the other handles.
  EXPECT_EQ(canvas->handleActivity({-1, -1}), 0);
  // A drag makes every handle active and fades the size tag in; the release fades it out.
  press(corner);
  moveTo(corner + QPointF(40, 20));
  EXPECT_EQ(canvas->infoOpacity(), 0);
  halfwayMotions(canvas.get());
  EXPECT_GT(canvas->infoOpacity(), 0);
  EXPECT_LT(canvas->infoOpacity(), 1);
  canvas->resize(canvas->size());
  keepForEye(canvas->grab().toImage(), "editor-resize-halfway");
  settleMotions(canvas.get());
  EXPECT_EQ(canvas->infoOpacity(), 1);
  // The box was taken before the drag, but just its handle names are used here, and resizing does
  // not change those.
  for (const SelectionBox::H& h : box->handles()) EXPECT_EQ(canvas->handleActivity(h), 1);
  release(corner + QPointF(40, 20));
  // The release starts the fade and does not hide the tag at once.
  EXPECT_EQ(canvas->infoOpacity(), 1);
  settleMotions(canvas.get());
  EXPECT_EQ(canvas->infoOpacity(), 0);
  EXPECT_EQ(canvas->handleActivity({-1, -1}), 0);
}

TEST_F(CanvasTest, TallDoubleClickOnTextOnlySelects) {
  Switcher& s = open(makeScene("S", {textLayer(QStringLiteral("Başlık"), {0.1, 0.4, 0.8, 0.1})}));
  s.setEditVertical(true);
  QApplication::processEvents();
  EXPECT_NEAR(canvas->canvasSize().width() / canvas->canvasSize().height(), 9.0 / 16, 1e-9);
  // The tall layout places the text itself, so the point to click is read from the scene the
  // canvas shows and not from the wide frame given above.
  const auto tall = canvas->scene();
  ASSERT_TRUE(tall);
  const NRect f = tall->layers.front().frame;
  doubleClick(at(f.x + f.w / 2, f.y + f.h / 2));
  EXPECT_EQ(s.selection().size(), 1);
  EXPECT_FALSE(Navigation::of(s).inlineTextLayerID());
}

TEST_F(CanvasTest, SpaceDragPansTheCanvas) {
  Switcher& s = open(makeScene("S", {shape("A", {0.1, 0.1, 0.2, 0.2})}));
  // The drag starts on A on purpose: while space is held it must pan by exactly the pointer's
  // movement, and neither select nor move the layer beneath.
  Navigation::of(s).setSpacePanning(true);
  dragBy(centreOf("A"), {40, -10});
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(40, -10));
  EXPECT_TRUE(s.selection().isEmpty());
  EXPECT_EQ(layer("A").frame, (NRect{0.1, 0.1, 0.2, 0.2}));
}

TEST_F(CanvasTest, PlaceholdersForStaleSourcesNeverForImages) {
  // The picture is put in before the first check, so the source starts out fresh. Once the clock
  // has gone on by 1.5 without a new one, it counts as stale. The image layer has no picture in
  // the frame store either, yet gets no placeholder.
  putPicture(frames, QStringLiteral("av:1"), 64, 36);
  open(makeScene("S", {sourceLayer(QStringLiteral("av:1"), {0, 0, 0.5, 0.5}), image("P", {0.5, 0.5, 0.5, 0.5})}));
  canvas->checkPlaceholders();
  EXPECT_TRUE(canvas->placeholders().isEmpty());
  clock.advance(1.5);
  canvas->checkPlaceholders();
  EXPECT_EQ(canvas->placeholders(), QSet<QUuid>{layer("av:1").id});
}

TEST_F(CanvasTest, APlaceholderCardMarksItsLayerAndNeverWhatIsAboveIt) {
  // No picture is ever put in for this source, so it is a placeholder from the first check. The
  // shape comes later in the list and so lies above it.
  open(makeScene("S", {sourceLayer(QStringLiteral("av:yok"), {0, 0, 1, 1}), shape("Alt yazı", {0.1, 0.7, 0.5, 0.2})}));
  canvas->checkPlaceholders();
  ASSERT_EQ(canvas->placeholders(), QSet<QUuid>{layer("av:yok").id});
  QImage overlay(canvas->size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Clearing it to transparent makes an alpha above 0 mean
  // that the overlay painted there.
  overlay.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished before the pixels are read.
    QPainter p(&overlay);
    canvas->paintOverlay(p);
  }
  // The parameter hides the fixture's at() inside the lambda; the calls below use at() to make the
  // point they pass in.
  const auto painted = [&](QPointF at) { return qAlpha(overlay.pixel(at.toPoint())) > 0; };
  EXPECT_TRUE(painted(at(0.5, 0.5)));    // the empty camera's chip, alone there
  EXPECT_FALSE(painted(at(0.35, 0.8)));  // the layer stacked over it shows as it is
}

// A text over an empty camera: the card's marks must not tint the camera's
// area, or the picture around the letters and inside the text's box differ
// and the text sits in a dark box.
TEST_F(CanvasTest, ATextOverAnEmptyCameraSitsInNoBox) {
  open(makeScene("S", {sourceLayer(QStringLiteral("av:yok"), {0, 0, 1, 1}),
                       textLayer(QStringLiteral("Streamer"), {0.1, 0.75, 0.3, 0.1})}));
  canvas->checkPlaceholders();
  ASSERT_EQ(canvas->placeholders(), QSet<QUuid>{layer("av:yok").id});
  // The picture the engine drew: a mid-grey background (the text's letters are
  // the engine's, not the overlay's).
  const QColor background(0x80, 0x80, 0x80);
  QImage shown(canvas->size(), QImage::Format_ARGB32_Premultiplied);
  // An opaque fill of one colour makes even a faint tint from the overlay show up as a changed
  // colour name.
  shown.fill(background);
  {
    QPainter p(&shown);
    canvas->paintOverlay(p);
  }
  const auto pixel = [&](double fx, double fy) { return QColor(shown.pixel(at(fx, fy).toPoint())); };
  // The text's box spans 0.1 to 0.4 across and 0.75 to 0.85 down. The probes lie inside it, beside
  // it, under it and far from it, and all must keep the plain background, so no edge of the box
  // can show.
  const struct { double fx, fy; const char* where; } probes[] = {
      {0.12, 0.77, "inside the text's box, off the letters"},
      {0.45, 0.8, "beside the text's box"},
      {0.25, 0.9, "under the text's box"},
      {0.8, 0.3, "in the camera's area, away from its chip"},
  };
  for (const auto& probe : probes)
    EXPECT_EQ(pixel(probe.fx, probe.fy).name().toStdString(), background.name().toStdString()) << probe.where;
}

TEST_F(CanvasTest, AContextMenuActsOnTheClickTargetWithoutSelecting) {
  Switcher& s = open(makeScene("S", {shape("A", {0.1, 0.1, 0.2, 0.2}), shape("B", {0.5, 0.5, 0.2, 0.2})}));
  s.setSelection({layer("B").id});
  // The event is aimed at A while B is selected, so the test can tell the menu's target from the
  // selection.
  QContextMenuEvent event(QContextMenuEvent::Mouse, centreOf("A").toPoint(), canvas->mapToGlobal(centreOf("A").toPoint()));
  QApplication::sendEvent(canvas.get(), &event);
  ASSERT_NE(canvas->itemMenu(), nullptr);
  EXPECT_EQ(s.selection(), Selection{layer("B").id});
  // Closes the menu so that no open popup is left behind when the test ends.
  canvas->itemMenu()->close();
}

TEST_F(CanvasTest, PublishesItsAreaForTheWheelToPanAndZoom) {
  Switcher& s = open(makeScene("S", {shape("A", {0.1, 0.1, 0.2, 0.2})}));
  Navigation::of(s).setIsEditing(true);
  registerEditorWindow(canvas->window());
  EXPECT_EQ(Navigation::of(s).canvasAreaRect, QRectF(0, 0, 942, 700));
  // The fit centre is halfway across, 942 / 2 = 471, but at 338 it sits above the middle of the
  // 700 points of height.
  EXPECT_EQ(Navigation::of(s).canvasFitCenter, QPointF(471, 62 + 276));
  const QPointF before = canvas->canvasRect().center();
  // A plain wheel step down with no modifier and an empty pixel delta, so the pan has to come from
  // the angle: -120 becomes -12 points. The canvas centre must then move by the same amount.
  QWheelEvent wheel(QPointF(300, 200), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  EXPECT_TRUE(CanvasZoom::handleEvent(canvas.get(), &wheel, s));
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(0, -12));
  EXPECT_EQ(canvas->canvasRect().center(), before + QPointF(0, -12));
}
