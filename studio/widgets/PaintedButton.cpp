#include "studio/widgets/PaintedButton.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QPainter>

#include <utility>

namespace pellavo {

PaintedButton::PaintedButton(Paint paint, QSize hint, QWidget* parent)
    : PressButton(0.95, parent), paint_(std::move(paint)), hint_(hint) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void PaintedButton::paintLabel(QPainter& painter, const QRectF& box) { paint_(painter, box, *this); }

QColor controlTint(Appearance a, double hover) { return Palette::primary(a, 0.07 + 0.04 * hover); }

void paintControlFace(QPainter& painter, const QRectF& box, Appearance a, double hover, double radius) {
  look::fillRounded(painter, box, radius, controlTint(a, hover));
  look::strokeInside(painter, box, radius, Palette::primary(a, 0.1), 0.75);
}

PaintedButton* tileButton(const QString& title, bool destructive) {
  auto* b = new PaintedButton(
      [title, destructive](QPainter& painter, const QRectF& box, const PaintedButton& self) {
        const Appearance a = appearanceOf(&self);
        const QColor tint = controlTint(a, self.hoverAmount());
        paintControlFace(painter, box, a, self.hoverAmount());
        painter.setFont(gfx::uiFont(12, gfx::UiWeight::medium));
        QColor ink = Palette::primary(a);
        if (destructive) {
          // As the studio style draws a destructive push button's words: over any of its grounds.
          ink = Palette::live();
          for (const AdaptiveColor& ground : {Palette::window, Palette::panel, Palette::elevated})
            ink = readableOn(ink, paintedOver(tint, ground.in(a)));
        }
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, title);
      },
      QSize(120, 26));
  b->setText(title);
  b->setObjectName(title);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

PaintedButton* removeButton() {
  auto* b = new PaintedButton(
      [](QPainter& painter, const QRectF& box, const PaintedButton& self) {
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance a = appearanceOf(&self);
        paintControlFace(painter, box, a, self.hoverAmount(), box.height() / 2);
        gfx::drawSymbol(painter, QRectF(box.center().x() - 4.5, box.center().y() - 4.5, 9, 9), gfx::symbol("xmark"),
                        Palette::secondary(a), gfx::UiWeight::bold);
      },
      QSize(20, 20));
  b->setFixedSize(20, 20);
  return b;
}

}  // namespace pellavo
