// The editor canvas's view arithmetic: zoom and pan shared by every view of
// the editor.

#include "studio/switcher/Switcher.h"

#include <algorithm>

namespace pellavo {

// The zoom at which one output pixel covers one canvas unit. A vertical canvas 270 wide gives 1080
// / 270 = 4; before the canvas has a width the answer is 1.
double Switcher::actualSizeZoom() const {
  if (!(canvasBase.width() > 0)) return 1;
  const double output = editVertical() ? 1080 : width(outputResolution());
  return output / canvasBase.width();
}

// Keeps the point under the anchor still. With pan 20, anchor offset 100 and zoom going from 1 to
// 2, the pan becomes 100 - 80 * 2 = -60, and content point 80 stays at 100. Without an anchor the
// fit centre holds.
void Switcher::setCanvasZoom(double zoom, std::optional<QPointF> anchor) {
  const double old = std::max(canvasZoom(), 0.0001);
  const double next = std::clamp(zoom, 0.1, std::max(4.0, 8 * actualSizeZoom()));
  const QPointF a = anchor ? *anchor - canvasFitCenter : QPointF(0, 0);
  const QSizeF pan = canvasPan();
  const double k = next / old;
  setCanvasPan(QSizeF(a.x() - (a.x() - pan.width()) * k, a.y() - (a.y() - pan.height()) * k));
  setCanvasZoom(next);
}

void Switcher::zoomIn() { setCanvasZoom(canvasZoom() * 1.5, std::nullopt); }

void Switcher::zoomOut() { setCanvasZoom(canvasZoom() / 1.5, std::nullopt); }

void Switcher::zoomToPercent(double percent) { setCanvasZoom(actualSizeZoom() * percent / 100, std::nullopt); }

void Switcher::setCanvasView(double zoom, QPointF offset) {
  // The offset is in unzoomed units: zoom 2 and offset (30, 10) give a pan of (-60, -20).
  setCanvasZoom(zoom);
  setCanvasPan(QSizeF(-zoom * offset.x(), -zoom * offset.y()));
}

void Switcher::setSpacePanning(bool value) {
  if (value == spacePanning_) return;
  spacePanning_ = value;
  emit spacePanningChanged();
}

}  // namespace pellavo
