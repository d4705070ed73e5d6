/*
 * Paints a rounded card in two layers: the surface fills the background itself, and a separate
 * child widget draws the border over the content. A parent paints before its children, so the
 * border has to be a child, and it must stay the topmost one whenever content is added or the card
 * is resized.
 */
#include "studio/widgets/CardSurface.h"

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
  CardBorder(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    // The border covers the whole card, so without this it would take the clicks meant for the
    // content.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Palette::primary(a, 0.12));
    gradient.setColorAt(1, Palette::primary(a, 0.08));
    look::strokeInside(p, rect(), radius_, gradient, 1);
  }

 private:
  double radius_;
};

}  // namespace

CardSurface::CardSurface(double radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {
  border_ = new CardBorder(radius, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void CardSurface::setContent(QWidget* content) {
  // A second call places its widget below the first one in the column; it does not replace it.
  layout()->addWidget(content);
  border_->raise();
}

void CardSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, rect(), radius_, Palette::raised.of(this));
}

void CardSurface::resizeEvent(QResizeEvent*) {
  // The border is not in the layout, so its geometry has to follow the card by hand.
  border_->setGeometry(rect());
  border_->raise();
}

void CardSurface::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // border_ is still null when the border itself is added, since that event arrives from inside
  // its constructor.
  if (event->added() && border_) border_->raise();
}

CardSurface* cardSurface(QWidget* content, double radius) {
  auto* card = new CardSurface(radius);
  card->setContent(content);
  return card;
}

}  // namespace pellavo
