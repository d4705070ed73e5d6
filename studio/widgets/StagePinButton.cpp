/*
 * Draws a round two-state pin and keeps its texts in step with the state. setOn is the one place
 * that changes on_ after construction; a click does not flip it here, so the owner has to call
 * setOn. Painting reads on_ and the hover state afresh each time.
 */
#include "studio/widgets/StagePinButton.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QLineF>

namespace pellavo {

StagePinButton::StagePinButton(bool on, QWidget* parent) : PressButton(0.95, parent), on_(on) {
  setFixedSize(26, 26);
  updateTexts();
}

void StagePinButton::setOn(bool on) {
  // An unchanged state needs neither new texts nor a repaint.
  if (on == on_) return;
  on_ = on;
  updateTexts();
  update();
}

void StagePinButton::updateTexts() {
  setToolTip(on_ ? localized("Önizleme'de görünüyor. Kaldırmak için tıkla.")
                 : localized("Önizleme'de görünmüyor. Göstermek için tıkla."));
  setAccessibleName(on_ ? localized("Önizleme'den kaldır") : localized("Önizleme'de göster"));
}

bool StagePinButton::hitButton(const QPoint& pos) const {
  // Only the disc takes clicks: a corner lies about 18.4 from the centre, beyond the radius of 13.
  return QLineF(QPointF(pos), QRectF(rect()).center()).length() <= 13;
}

void StagePinButton::paintLabel(QPainter& p, const QRectF& box) {
  // Half of the fixed side of 26, which makes the rounded box a circle.
  const double r = 13;
  QColor foreground;
  if (on_) {
    look::fillRounded(p, box, r, QColor::fromRgbF(1, 1, 1, hovered() ? 1.0f : 0.92f));
    foreground = Qt::black;
  } else {
    look::fillRounded(p, box, r, QColor::fromRgbF(0, 0, 0, 0.4f));
    look::strokeInside(p, box, r, QColor::fromRgbF(1, 1, 1, 0.16f), 0.75);
    foreground = QColor::fromRgbF(1, 1, 1, hovered() ? 0.95f : 0.7f);
  }
  const double side = gfx::symbolBoxForText(10.5);
  gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                  on_ ? gfx::symbol("pin.fill") : gfx::symbol("pin"), foreground, gfx::UiWeight::bold);
}

}  // namespace pellavo
