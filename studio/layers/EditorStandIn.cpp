#include "studio/layers/EditorStandIn.h"

#include "studio/frames/SourceIds.h"
#include "studio/layers/LayersPanel.h"
#include "studio/look/Palette.h"
#include "studio/monitor/FrameView.h"

#include <QPainter>

namespace pellavo {

namespace {
constexpr int kCanvasMargin = 24;
}

EditorStandIn::EditorStandIn(Switcher& sw, QWidget* parent, FrameStore* frames) : QWidget(parent) {
  setObjectName(QStringLiteral("editorStandIn"));
  panel_ = new LayersPanel(sw, this, nullptr, frames);
  canvas_ = new FrameView(this, frames);
  canvas_->setObjectName(QStringLiteral("editorCanvas"));
  canvas_->setSourceID(sourceid::edit);
  canvas_->setKeepsLast(true);
}

void EditorStandIn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  panel_->setGeometry(0, 0, kPanelWidth, height());
  // The picture at 16:9, as large as fits beside the panel.
  const QRect area(kPanelWidth + 1 + kCanvasMargin, kCanvasMargin, width() - kPanelWidth - 1 - 2 * kCanvasMargin,
                   height() - 2 * kCanvasMargin);
  QSize fit(area.width(), area.width() * 9 / 16);
  if (fit.height() > area.height()) fit = QSize(area.height() * 16 / 9, area.height());
  canvas_->setGeometry(QRect(QPoint(area.center().x() - fit.width() / 2, area.center().y() - fit.height() / 2),
                             fit.expandedTo(QSize(0, 0))));
}

void EditorStandIn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::stage.in(a));
  p.fillRect(QRect(0, 0, kPanelWidth, height()), Palette::raised.in(a));
  p.fillRect(QRect(kPanelWidth, 0, 1, height()), Palette::track.in(a));
}

}  // namespace pellavo
