/*
 * Loads the icon's SVG once, renders it to fit a fixed square at each paint, and draws nothing if
 * the file did not load.
 */
#include "studio/widgets/AppIcon.h"

#include "support/Paths.h"

#include <QPainter>

namespace pellavo {

AppIcon::AppIcon(int side, QWidget* parent)
    : QWidget(parent), svg_(Paths::resourcesDir() + QStringLiteral("/pellavo.svg")) {
  setFixedSize(side, side);
}

void AppIcon::paintEvent(QPaintEvent*) {
  if (!svg_.isValid()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  svg_.render(&p, QRectF(rect()));
}

}  // namespace pellavo
