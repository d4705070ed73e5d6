/*
 * Turns horizontal drags on a narrow strip into panel widths, read and written only through the
 * two callbacks. A press stores the pointer position, the first real move stores the starting
 * width, and each further move works out the width from those two values, so snapping errors do
 * not add up. Release clears the drag state, and a double click runs the width back to normal.
 */
#include "studio/widgets/PanelResizeHandle.h"

#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

double resizedPanelWidth(double start, double dx, double lowest, double highest, double normal, double step) {
  double w = std::min(std::max(start - dx, lowest), highest);
  // With normal 280, step 50 and highest 420, a width of 337 is 1.14 steps away and becomes 330;
  // 420 is 2.8 steps away, becomes 430 and is cut back to 420 below. A step of zero or less turns
  // snapping off.
  if (step > 0) w = std::round((w - normal) / step) * step + normal;  // std::round: halves away from zero
  return std::min(std::max(w, lowest), highest);
}

PanelResizeHandle::PanelResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                                     double lowest, double highest, double normal, double step, QWidget* parent)
    : QWidget(parent),
      width_(std::move(width)),
      setWidth_(std::move(setWidth)),
      lowest_(lowest),
      highest_(highest),
      normal_(normal),
      step_(step) {
  setFixedWidth(9);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // Qt keeps a cursor per widget and restores the one beneath on leaving, so
  // entering and leaving quickly can never leave it set twice.
  setCursor(Qt::SizeHorCursor);
  setToolTip(localized("Paneli boyutlandırmak için sürükle; çift tıklayınca varsayılan genişliğe döner"));
  setAccessibleName(localized("Panel genişliği"));
}

void PanelResizeHandle::paintEvent(QPaintEvent*) {
  double opacity = start_ ? 0.32 : hover_ ? 0.18 : 0;
  if (opacity == 0) return;
  QPainter p(this);
  p.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), Palette::primary(appearanceOf(this), opacity));
}

void PanelResizeHandle::enterEvent(QEnterEvent*) {
  if (hover_) return;
  hover_ = true;
  update();
}

void PanelResizeHandle::leaveEvent(QEvent*) {
  if (!hover_) return;
  hover_ = false;
  update();
}

void PanelResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressX_ = event->globalPosition().x();
  dragging_ = false;
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return;
  // Global coordinates keep dx steady even when the handle itself moves with the edge it resizes.
  const double dx = event->globalPosition().x() - *pressX_;
  if (!dragging_ && std::abs(dx) < 1) return;
  dragging_ = true;
  // Captured only once a drag has begun, so a plain click neither sets a width nor shows the
  // stronger drag tint, which paintEvent ties to start_.
  if (!start_) start_ = width_();
  setWidth_(resizedPanelWidth(*start_, dx, lowest_, highest_, normal_, step_));
  update();
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressX_.reset();
  dragging_ = false;
  start_.reset();
  update();
}

void PanelResizeHandle::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  animate(this, "width", width_(), normal_, StudioMotion::snappy, [this](const QVariant& v) { setWidth_(v.toDouble()); });
}

}  // namespace pellavo
