/*
 * Checks the canvas's zoom limits, anchoring, framing of the selection and event handling. The
 * first tests set the canvas's measures on Navigation by hand, so no laid-out editor is needed.
 * The ZoomWindow tests add a registered editor window and pass events either straight to
 * handleEvent() or through the application, where the installed filter meets them. Motion is
 * instant throughout, so a view can be read as soon as the call returns.
 */
#include "studio/canvaszoom/CanvasZoom.h"
#include "studio/sceneeditor/EditorWindows.h"

#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "engine/sceneedits/EditorServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {

void setInstantMotion(bool instant);

namespace {

using test::SwitcherTest;
using test::makeScene;
using test::sourceLayer;

// With instant motion zoomToSelection() reaches its target before it returns. The destructor turns
// normal motion on again for tests that follow in the same process.
class CanvasZoomTest : public SwitcherTest {
 protected:
  CanvasZoomTest() { setInstantMotion(true); }
  ~CanvasZoomTest() override { setInstantMotion(false); }
};

// The upper limit is 8 times the actual size, the lower one stays at 0.1, and percentages are
// counted from the actual size.
TEST_F(CanvasZoomTest, ZoomLimitsFollowTheActualSize) {
  struct Case {
    const char* name;
    double baseWidth;
    OutputResolution resolution;
    bool vertical;
    double actual;
    std::optional<double> percent;  // zoom to a percentage, else the zoom asked for
    double asked;
    double zoom;
  };
  // Actual size is the output's width over the width laid out: 3840 / 960 = 4, so the limit is 32
  // and 50 % is a zoom of 2. For 1920 / 3840 = 0.5 the limit is 4. Without a layout it counts as
  // 1.
  const Case cases[] = {
      {"not laid out: at most 8", 0, OutputResolution::hd, false, 1, std::nullopt, 20, 8},
      {"not laid out: at least 0.1", 0, OutputResolution::hd, false, 1, std::nullopt, 0.01, 0.1},
      {"HD 1920: 100 %", 1920, OutputResolution::hd, false, 1, 100, 0, 1},
      {"HD 1920: 400 %", 1920, OutputResolution::hd, false, 1, 400, 0, 4},
      {"HD 1920: 20 is limited", 1920, OutputResolution::hd, false, 1, std::nullopt, 20, 8},
      {"UHD on 960: limit 32", 960, OutputResolution::uhd, false, 4, std::nullopt, 40, 32},
      {"UHD on 960: 50 %", 960, OutputResolution::uhd, false, 4, 50, 0, 2},
      {"tall layout on 540", 540, OutputResolution::uhd, true, 2, 100, 0, 2},
      {"small actual size still reaches 4", 3840, OutputResolution::hd, false, 0.5, std::nullopt, 6, 4},
  };
  Switcher& s = start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.program().setOutputResolution(c.resolution);
    s.setEditVertical(c.vertical);
    Navigation::of(s).canvasBase = QSizeF(c.baseWidth, c.baseWidth * 9 / 16);
    // Starts each case from the plain view, so the zoom of the one before has no part in the
    // result.
    Navigation::of(s).resetCanvasView();
    EXPECT_DOUBLE_EQ(Navigation::of(s).actualSizeZoom(), c.actual);
    if (c.percent) {
      Navigation::of(s).zoomToPercent(*c.percent);
    } else {
      Navigation::of(s).setCanvasZoom(c.asked, std::nullopt);
    }
    EXPECT_DOUBLE_EQ(Navigation::of(s).canvasZoom(), c.zoom);
  }
}

TEST_F(CanvasZoomTest, ZoomingKeepsTheAnchorOrTheFittedCentre) {
  Switcher& s = start();
  Navigation::of(s).canvasBase = QSizeF(1600, 900);
  Navigation::of(s).canvasFitCenter = QPointF(900, 600);
  Navigation::of(s).setCanvasPan(QSizeF(10, -4));
  // Without an anchor the pan grows with the zoom, which keeps the fitted centre in place: (10,
  // -4) × 1.5 is (15, -6), and zooming out divides it again.
  Navigation::of(s).zoomIn();
  EXPECT_DOUBLE_EQ(Navigation::of(s).canvasZoom(), 1.5);
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(15, -6));
  Navigation::of(s).zoomOut();
  EXPECT_DOUBLE_EQ(Navigation::of(s).canvasZoom(), 1);
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(10, -4));

  // The scene point under the pointer stays under it.
  const QPointF pointer(1200, 400);
  // Undoes pan and zoom to find the canvas point below the pointer. At first the centre is (910,
  // 596), so the point is (290, -196); at 2.5 it stays there only if the pan becomes (-425, 290).
  auto pointUnder = [&] {
    const QPointF centre = Navigation::of(s).canvasFitCenter + QPointF(Navigation::of(s).canvasPan().width(), Navigation::of(s).canvasPan().height());
    return (pointer - centre) / Navigation::of(s).canvasZoom();
  };
  const QPointF before = pointUnder();
  Navigation::of(s).setCanvasZoom(2.5, pointer);
  EXPECT_DOUBLE_EQ(Navigation::of(s).canvasZoom(), 2.5);
  EXPECT_NEAR(pointUnder().x(), before.x(), 1e-9);
  EXPECT_NEAR(pointUnder().y(), before.y(), 1e-9);
  // The request is raised to 0.1, and the pan has to follow that zoom and not the 0.01 asked for,
  // or the point would move away.
  Navigation::of(s).setCanvasZoom(0.01, pointer);
  EXPECT_DOUBLE_EQ(Navigation::of(s).canvasZoom(), 0.1);
  EXPECT_NEAR(pointUnder().x(), before.x(), 1e-9);
}

TEST_F(CanvasZoomTest, ZoomToSelectionFramesTheSelectedLayers) {
  Switcher& s = start();
  const Layer right = sourceLayer(QStringLiteral("kamera"), NRect{0.5, 0, 0.5, 1});
  const Layer corner = sourceLayer(QStringLiteral("kamera"), NRect{0.1, 0.1, 0.05, 0.05});
  // A layer without height, which zoomToSelection() cannot frame.
  const Layer flat = sourceLayer(QStringLiteral("kamera"), NRect{0.1, 0.5, 0.5, 0});
  const QUuid id = s.sceneList().addScene(makeScene(QStringLiteral("Düzen"), {right, corner, flat}));
  Navigation::of(s).editScene(id);
  struct Case {
    const char* name;
    QSet<QUuid> selection;
    QSizeF base;
    double zoom;
    QSizeF pan;
  };
  // The area less its margins is 1600 × 900. The corner alone would allow 1600 / 80 = 20, but the
  // limit is 8 × 1920 / 1600 = 9.6; its centre at 0.125 lies 600 and 337.5 from the middle. The
  // union spans 0.1 to 1, so its centre at 0.55 is 80 to the right, and its full height keeps the
  // zoom at 1.
  const Case cases[] = {
      {"the right half", {right.id}, {1600, 900}, 1, {-400, 0}},
      {"a small corner: limited to 8 × actual size", {corner.id}, {1600, 900}, 8 * 1.2, {9.6 * 600, 9.6 * 337.5}},
      {"both: their union", {right.id, corner.id}, {1600, 900}, 1, {-80, 0}},
      {"nothing selected", {}, {1600, 900}, 1, {0, 0}},
      {"no height to frame", {flat.id}, {1600, 900}, 1, {0, 0}},
      {"not laid out", {right.id}, {0, 0}, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.program().setOutputResolution(OutputResolution::hd);
    Navigation::of(s).canvasBase = c.base;
    Navigation::of(s).canvasAreaRect = QRectF(0, 0, 1720, 1100);
    // A view that no case expects, so a call that does nothing cannot pass.
    Navigation::of(s).setCanvasZoom(3);
    Navigation::of(s).setCanvasPan(QSizeF(7, 7));
    s.setSelection(c.selection);
    CanvasZoom::zoomToSelection(s);
    EXPECT_NEAR(Navigation::of(s).canvasZoom(), c.zoom, 1e-9);
    EXPECT_NEAR(Navigation::of(s).canvasPan().width(), c.pan.width(), 1e-6);
    EXPECT_NEAR(Navigation::of(s).canvasPan().height(), c.pan.height(), 1e-6);
  }
  // A scene without a matching layer gives no box, not an empty one.
  EXPECT_EQ(CanvasZoom::layersWithIDs(makeScene(QStringLiteral("boş")), {right.id}), std::nullopt);
}

// The tall canvas shows the vertical output's style: with "camera" the camera
// fills the 9:16 picture and the shared window is left out, so framing the
// camera brings nothing nearer; the automatic style puts it under the window.
TEST_F(CanvasZoomTest, ZoomToSelectionInTheTallLayoutFollowsTheVerticalStyle) {
  Switcher& s = start();
  const Layer screen = sourceLayer(QStringLiteral("screen:1"), NRect{0, 0, 0.7, 1});
  const Layer camera = sourceLayer(QStringLiteral("kamera"), NRect{0.7, 0.5, 0.3, 0.5});
  const QUuid id = s.sceneList().addScene(makeScene(QStringLiteral("Paylaşım"), {screen, camera}));
  Navigation::of(s).editScene(id);
  s.setEditVertical(true);
  s.setSelection({camera.id});
  struct Case {
    VerticalLayout::Style style;
    bool centred;  // the camera covers the whole tall picture
  };
  for (const Case c : {Case{VerticalLayout::Style::camera, true}, Case{VerticalLayout::Style::automatic, false}}) {
    SCOPED_TRACE(c.centred ? "camera" : "automatic");
    // The style is asked for through a callback, and the lambda keeps its own copy, so each round
    // answers with its own style.
    editorServices.verticalStyle = [style = c.style] { return style; };
    Navigation::of(s).canvasBase = QSizeF(540, 960);
    // Less the margins of 120 and 200 this is exactly the base of 540 × 960, so a layer as wide as
    // the picture is framed at zoom 1.
    Navigation::of(s).canvasAreaRect = QRectF(0, 0, 660, 1160);
    Navigation::of(s).setCanvasZoom(3);
    Navigation::of(s).setCanvasPan(QSizeF(7, 7));
    CanvasZoom::zoomToSelection(s);
    EXPECT_NEAR(Navigation::of(s).canvasZoom(), 1, 1e-9) << "the width limits both";
    // A camera that fills the picture is already centred. One below the middle needs a negative
    // pan, which moves the canvas up.
    if (c.centred) EXPECT_NEAR(Navigation::of(s).canvasPan().height(), 0, 1e-6);
    else EXPECT_LT(Navigation::of(s).canvasPan().height(), -100) << "the camera sits below the middle";
  }
}

// An editor window: the canvas area is (100, 50, 400, 300) in its content.
class ZoomWindow : public CanvasZoomTest {
 protected:
  void SetUp() override {
    sw = &start();
    Switcher& s = *sw;
    Navigation::of(s).editScene();
    ASSERT_TRUE(Navigation::of(s).isEditing());
    // The area's middle, (100 + 200, 50 + 150), is the fitted centre. Zooming at a pointer
    // measures from there, so the expected pans below depend on it.
    Navigation::of(s).canvasBase = QSizeF(384, 216);
    Navigation::of(s).canvasAreaRect = QRectF(100, 50, 400, 300);
    Navigation::of(s).canvasFitCenter = QPointF(300, 200);
    window.resize(640, 400);
    canvas = new QWidget(&window);
    canvas->setGeometry(100, 50, 400, 300);
    // Without this the window would not count as an editor window, and its wheel and pinch events
    // would be ignored.
    registerEditorWindow(&window);
    // Only the first call in the process creates the filter; in later tests it hands the new
    // switcher to the existing one once the earlier switcher is gone.
    CanvasZoom::install(s);
  }
  // Calls the handler directly, past the installed filter, so the result tells whether the event
  // was used. Empty pixels stand for a wheel with notches, and then only the angle counts.
  bool wheel(QWidget* target, QPointF local, QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(local, target->mapToGlobal(local), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    return CanvasZoom::handleEvent(target, &event, switcher());
  }
  Switcher& switcher() { return *sw; }
  Switcher* sw = nullptr;
  QWidget window;
  QWidget* canvas = nullptr;
};

TEST_F(ZoomWindow, WheelAndPinchZoomAndPanInsideTheCanvas) {
  Switcher& s = switcher();
  const QPointF local(200, 100);  // (300, 150) in the window
  ASSERT_TRUE(wheel(canvas, local, {}, {0, 120}, Qt::ControlModifier));
  EXPECT_NEAR(Navigation::of(s).canvasZoom(), std::exp(0.08), 1e-12);
  // Anchored: pan = a − a × zoom with a = (0, −50).
  EXPECT_NEAR(Navigation::of(s).canvasPan().height(), -50 + 50 * std::exp(0.08), 1e-9);
  Navigation::of(s).resetCanvasView();
  // With pixels given the angle is ignored: one pixel zooms by exp(0.01), not by a share of a
  // notch.
  ASSERT_TRUE(wheel(canvas, local, {0, 1}, {0, 8}, Qt::MetaModifier));
  EXPECT_NEAR(Navigation::of(s).canvasZoom(), std::exp(0.01), 1e-12);
  Navigation::of(s).resetCanvasView();

  // One notch left and two up pan by (-12, 24). The event after it carries pixels, so (3, 4) is
  // added as it is and gives (-9, 28).
  ASSERT_TRUE(wheel(canvas, local, {}, {-120, 240}));
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(-12, 24));
  ASSERT_TRUE(wheel(canvas, local, {3, 4}, {24, 32}));
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(-9, 28));
  Navigation::of(s).resetCanvasView();

  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, local, local,
                            canvas->mapToGlobal(local), 0.5, QPointF(), 0);
  ASSERT_TRUE(CanvasZoom::handleEvent(canvas, &pinch, s));
  EXPECT_DOUBLE_EQ(Navigation::of(s).canvasZoom(), 1.5);
  // Has the same place and value as the pinch, so only the kind of gesture can turn it away.
  QNativeGestureEvent rotate(Qt::RotateNativeGesture, QPointingDevice::primaryPointingDevice(), 2, local, local,
                             canvas->mapToGlobal(local), 0.5, QPointF(), 0);
  EXPECT_FALSE(CanvasZoom::handleEvent(canvas, &rotate, s));
}

TEST_F(ZoomWindow, EventsElsewherePassThrough) {
  Switcher& s = switcher();
  QWidget stranger;
  stranger.resize(640, 400);
  struct Case {
    const char* name;
    QWidget* target;
    QPointF local;
  };
  // The point in the other window would lie inside the canvas area, so only the window itself
  // rules it out. The last point is one pixel left of the area, which begins at 100.
  const Case cases[] = {
      {"outside the canvas area", &window, {20, 20}},
      {"in another window", &stranger, {300, 150}},
      {"on the area's edge, outside", &window, {99, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(wheel(c.target, c.local, {}, {0, 120}, Qt::ControlModifier));
    EXPECT_FALSE(wheel(c.target, c.local, {}, {0, 120}));
  }
  // With the editor closed, even a point inside the canvas area is passed on.
  Navigation::of(s).setIsEditing(false);
  EXPECT_FALSE(wheel(canvas, {200, 100}, {}, {0, 120}, Qt::ControlModifier));
  // Checked once for all the events above, as none of them may have moved the view.
  EXPECT_EQ(Navigation::of(s).canvasZoom(), 1);
  EXPECT_EQ(Navigation::of(s).canvasPan(), QSizeF(0, 0));
}

TEST_F(ZoomWindow, TheInstalledFilterSwallowsWhatItUses) {
  Switcher& s = switcher();
  // Sits on the canvas itself and so runs after the application's filter: it counts only the wheel
  // events that the filter let through.
  struct Counter : QObject {
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Wheel) ++wheels;
      return false;
    }
  } counter;
  canvas->installEventFilter(&counter);
  QWheelEvent used(QPointF(200, 100), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
  // Sent through the application, so the installed filter handles it and stops it before the
  // canvas or its parent window sees it.
  QApplication::sendEvent(canvas, &used);
  EXPECT_NEAR(Navigation::of(s).canvasZoom(), std::exp(0.08), 1e-12) << "handled once, not once per receiver";
  EXPECT_EQ(counter.wheels, 0);
  Navigation::of(s).setIsEditing(false);
  // The same event again with the editor closed: now the filter leaves it alone and it reaches the
  // canvas.
  QApplication::sendEvent(canvas, &used);
  EXPECT_EQ(counter.wheels, 1);
}

TEST_F(ZoomWindow, SpaceReleaseAndDeactivationEndSpacePanning) {
  Switcher& s = switcher();
  struct Case {
    const char* name;
    int key;
    bool autoRepeat;
    bool panning, used;
  };
  // Only a real release of the space bar during panning is used; the other rows must leave panning
  // as it was.
  const Case cases[] = {
      {"space released", Qt::Key_Space, false, true, true},
      {"an auto-repeat", Qt::Key_Space, true, true, false},
      {"another key", Qt::Key_A, false, true, false},
      {"space without panning", Qt::Key_Space, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Navigation::of(s).setSpacePanning(c.panning);
    QKeyEvent key(QEvent::KeyRelease, c.key, Qt::NoModifier, QString(), c.autoRepeat);
    EXPECT_EQ(CanvasZoom::handleEvent(canvas, &key, s), c.used);
    EXPECT_EQ(Navigation::of(s).spacePanning(), c.panning && !c.used);
  }
  Navigation::of(s).setSpacePanning(true);
  // Raises the application's signal by name, which runs the connection made in install() without a
  // real change of focus.
  QMetaObject::invokeMethod(qApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
  EXPECT_FALSE(Navigation::of(s).spacePanning());
  // A release that arrives after panning has already ended is not used and goes on to the widget.
  QKeyEvent key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  EXPECT_FALSE(CanvasZoom::handleEvent(canvas, &key, s));
  EXPECT_FALSE(Navigation::of(s).spacePanning());
}

}  // namespace
}  // namespace pellavo
