#include "studio/layers/EditorStandIn.h"
#include "studio/layers/tests/LayersFixture.h"

#include "studio/canvaszoom/CanvasZoom.h"
#include "studio/monitor/FrameView.h"

#include <QWheelEvent>

namespace pellavo::test {
namespace {

TEST_F(LayersTest, TheStandInCanvasReportsItsAreaAndFollowsZoomAndPan) {
  Switcher& s = open();
  s.setIsEditing(true);
  EditorStandIn editor(s, nullptr, &frames);
  editor.resize(1049, 500);  // area 752 × 452 beside the panel
  editor.show();
  const int left = EditorStandIn::kPanelWidth + 1 + 24;
  EXPECT_EQ(s.canvasAreaRect, QRectF(left, 24, 752, 452));
  // A 16:9 picture across the full 752 is 423 high. The spare 452 - 423 = 29 is split above and
  // below, and 14.5 rounds to the 15 expected for the canvas's top.
  EXPECT_EQ(s.canvasBase, QSizeF(752, 423));
  EXPECT_EQ(s.canvasFitCenter, QPointF(left + 376, 24 + 226));
  EXPECT_EQ(editor.canvas()->geometry(), QRect(0, 15, 752, 423));

  s.setCanvasZoom(2, std::nullopt);
  s.setCanvasPan(QSizeF(100, -20));
  EXPECT_EQ(editor.canvas()->size(), QSize(1504, 846));
  EXPECT_EQ(editor.canvas()->geometry().center(), QRect(0, 0, 752, 452).center() + QPoint(100, -20));

  // A wheel scroll over the picture pans it: the stand-in's window is an editor window.
  s.resetCanvasView();
  QWheelEvent wheel(QPointF(300, 200), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  EXPECT_TRUE(CanvasZoom::handleEvent(editor.canvas(), &wheel, s));
  // The wheel's -120 turns into a pan of -12, which lifts the canvas from 15 to 3.
  EXPECT_EQ(s.canvasPan(), QSizeF(0, -12));
  EXPECT_EQ(editor.canvas()->y(), 15 - 12);
}

}  // namespace
}  // namespace pellavo::test
