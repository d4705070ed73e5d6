/*
 * Turns a left press and enough movement into a window move run by the window system. The press
 * position is dropped on release or once the move is handed over, so one press starts at most one
 * move.
 */
#include "studio/widgets/WindowDragRegion.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace pellavo {

WindowDragRegion::WindowDragRegion(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WindowDragRegion::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press_ = event->globalPosition();
  else QWidget::mousePressEvent(event);
}

void WindowDragRegion::mouseMoveEvent(QMouseEvent* event) {
  if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->globalPosition() - *press_).manhattanLength() < QApplication::startDragDistance()) return;
  press_.reset();
  QWindow* handle = window()->windowHandle();
  // Without a native window handle no move is requested and the signal carries false.
  emit systemMoveStarted(handle && handle->startSystemMove());
}

void WindowDragRegion::mouseReleaseEvent(QMouseEvent* event) {
  press_.reset();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace pellavo
