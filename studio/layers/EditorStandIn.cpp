/*
 * Shows the layers panel on the left and the edited picture beside it, and tells the switcher
 * where that picture lies. Showing, resizing, zooming and panning all end in placeCanvas(), which
 * stores the area, its centre and the unzoomed size in the switcher and then places the picture.
 * The stored positions are in window coordinates, while the picture is placed within its own area.
 */
#include "studio/layers/EditorStandIn.h"

#include "studio/editor/EditorWindows.h"
#include "studio/frames/SourceIds.h"
#include "studio/layers/LayersPanel.h"
#include "studio/look/Palette.h"
#include "studio/monitor/FrameView.h"
#include "studio/switcher/Switcher.h"

#include <QPainter>

namespace pellavo {

namespace {
constexpr int kCanvasMargin = 24;
}

EditorStandIn::EditorStandIn(Switcher& sw, QWidget* parent, FrameStore* frames) : QWidget(parent), sw_(sw) {
  setObjectName(QStringLiteral("editorStandIn"));
  panel_ = new LayersPanel(sw, this, frames);
  area_ = new QWidget(this);
  area_->setAttribute(Qt::WA_TransparentForMouseEvents);
  canvas_ = new FrameView(area_, frames);
  canvas_->setObjectName(QStringLiteral("editorCanvas"));
  canvas_->setSourceID(sourceid::edit);
  canvas_->setKeepsLast(true);
  connect(&sw_, &Switcher::canvasZoomChanged, this, &EditorStandIn::placeCanvas);
  connect(&sw_, &Switcher::canvasPanChanged, this, &EditorStandIn::placeCanvas);
}

void EditorStandIn::showEvent(QShowEvent*) {
  // Done on showing, when window() is the top-level window that the widget really ended up in.
  registerEditorWindow(window());
  placeCanvas();
}

void EditorStandIn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  panel_->setGeometry(0, 0, kPanelWidth, height());
  // The picture at 16:9, as large as fits beside the panel.
  const QRect area(kPanelWidth + 1 + kCanvasMargin, kCanvasMargin, width() - kPanelWidth - 1 - 2 * kCanvasMargin,
                   height() - 2 * kCanvasMargin);
  // In a window smaller than the panel and margins the size would be negative; it is held at zero.
  area_->setGeometry(QRect(area.topLeft(), area.size().expandedTo(QSize(0, 0))));
  placeCanvas();
}

void EditorStandIn::placeCanvas() {
  const QSizeF area = area_->size();
  QSizeF fit(area.width(), area.width() * 9 / 16);
  // An area of 1600 by 600 would need a height of 900, so the height decides and the width becomes
  // about 1067.
  if (fit.height() > area.height()) fit = QSizeF(area.height() * 16 / 9, area.height());
  const QPointF origin = area_->mapTo(window(), QPoint(0, 0));
  const QPointF centre(area.width() / 2, area.height() / 2);
  sw_.canvasAreaRect = QRectF(origin, area);
  sw_.canvasFitCenter = origin + centre;
  sw_.canvasBase = fit.expandedTo(QSizeF(0, 0));
  const QSizeF shown = sw_.canvasBase * sw_.canvasZoom();
  const QPointF middle = centre + QPointF(sw_.canvasPan().width(), sw_.canvasPan().height());
  canvas_->setGeometry(QRectF(middle - QPointF(shown.width() / 2, shown.height() / 2), shown).toRect());
}

void EditorStandIn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::stage.in(a));
  p.fillRect(QRect(0, 0, kPanelWidth, height()), Palette::raised.in(a));
  p.fillRect(QRect(kPanelWidth, 0, 1, height()), Palette::track.in(a));
}

}  // namespace pellavo
