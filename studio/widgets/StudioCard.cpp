/*
 * Paints a card in two layers around its content. The card itself paints the fill, while a child
 * widget that ignores the mouse paints the border, since a parent's own painting lies beneath its
 * children. Both read the same look_, so a change of look needs only two repaints. The border is
 * outside the layout, so the card must size it and keep it on top.
 */
#include "studio/widgets/StudioCard.h"

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {
namespace {

// Drawn above the content, never in the way of the mouse.
class CardBorder : public QWidget {
 public:
  CardBorder(const StudioCardModifier* look, QWidget* parent) : QWidget(parent), look_(look) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look_->paintBorder(p, rect(), appearanceOf(this));
  }

 private:
  // Points at the card's own member, so setLook must assign into that object rather than replace
  // it.
  const StudioCardModifier* look_;
};

}  // namespace

QColor StudioCardModifier::fill(Appearance a) const {
  return elevated ? Palette::elevated.in(a) : Palette::raised.in(a);
}

QBrush StudioCardModifier::borderBrush(Appearance a, double height) const {
  // An active colour replaces the gradient altogether.
  if (activeColor) return withOpacity(*activeColor, 0.65);
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, Palette::primary(a, 0.12));
  gradient.setColorAt(1, Palette::primary(a, 0.08));
  return gradient;
}

void StudioCardModifier::paintFill(QPainter& p, const QRectF& box, Appearance a) const {
  look::fillRounded(p, box, radius, fill(a));
}

void StudioCardModifier::paintBorder(QPainter& p, const QRectF& box, Appearance a) const {
  QBrush brush = borderBrush(a, box.height());
  // The gradient is built from 0 to the height, so it is moved to the top of the box: a box
  // starting at y 20 would otherwise begin 20 into it. A plain colour needs no shift.
  if (brush.gradient()) brush.setTransform(QTransform::fromTranslate(0, box.top()));
  look::strokeInside(p, box, radius, brush, borderWidth());
}

StudioCard::StudioCard(StudioCardModifier look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  border_ = new CardBorder(&look_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void StudioCard::setContent(QWidget* content) {
  layout()->addWidget(content);
  border_->raise();
}

void StudioCard::setLook(const StudioCardModifier& look) {
  look_ = look;
  update();
  border_->update();
}

void StudioCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  look_.paintFill(p, rect(), appearanceOf(this));
}

void StudioCard::resizeEvent(QResizeEvent*) {
  border_->setGeometry(rect());
  border_->raise();
}

void StudioCard::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Each new child lands on top of the stack, so the border is raised again. The null test covers
  // the border's own arrival, which is reported before border_ is assigned.
  if (event->added() && border_) border_->raise();
}

}  // namespace pellavo
