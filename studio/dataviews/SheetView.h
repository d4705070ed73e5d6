#pragma once
// The live-data sheets shown over the window: each says when it is done, and
// presentSheet opens one in the window's sheet and gives it the keys.

#include "platform/gfx/UiFont.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;

namespace pellavo {

class InWindowSheet;

class SheetView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
 signals:
  // The view's work is over; the presenter closes it.
  void done();
};

// Opens `view` over the window of `host`; `closed` runs once when it goes.
InWindowSheet* presentSheet(QWidget* host, SheetView* view, std::function<void()> closed = {});

// A plain-text label in the interface font; `role` 0 primary, 1 secondary, 2 tertiary.
// A symbol drawn as a small icon for stock buttons.
QIcon symbolIcon(const QString& symbol, const QColor& color, int side = 12);

QLabel* viewLabel(const QString& text, double px, gfx::UiWeight weight, int role, QWidget* parent);

}  // namespace pellavo
