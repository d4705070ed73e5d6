/*
 * Hosts the film's view in a frameless window that stays on top, backs it with black or a
 * translucent shade, and keeps the view filling it at any size.
 */
#include "app/launchfilm/LaunchFilmWindow.h"

#include "app/launchfilm/LaunchFilmView.h"
#include "support/Localized.h"

#include <QPainter>

namespace pellavo {

LaunchFilmWindow::LaunchFilmWindow(bool opaque)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), opaque_(opaque) {
  setObjectName(QStringLiteral("launchfilm"));
  setWindowTitle(localized("Açılış"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  if (!opaque_) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
  }
}

void LaunchFilmWindow::setFilm(LaunchFilmView* view) {
  film_ = view;
  // Reparenting hides a widget in Qt, hence the show() below; the window now also deletes the view
  // with itself.
  view->setParent(this);
  view->setGeometry(rect());
  view->show();
}

void LaunchFilmWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (film_) film_->setGeometry(rect());
}

void LaunchFilmWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (opaque_) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // Source replaces the pixels, alpha included, instead of blending over what is there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(kBackdrop)));
}

}  // namespace pellavo
