#include "studio/stage/StageCapsule.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QTransform>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 10, kHeight = 26, kSpacing = 5, kPx = 11;
constexpr int kPlateRows = 8;  // device rows of the plate drawn at a time
}

StageCapsule::StageCapsule(QString title, QString symbol, QWidget* parent)
    : PressButton(0.95, parent), title_(std::move(title)), symbol_(std::move(symbol)) {
  setFixedSize(sizeHint());
}

void StageCapsule::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  setFixedSize(sizeHint());
  QWidget::update();
}

QSize StageCapsule::sizeHint() const {
  double width = 2 * kPadding + QFontMetricsF(gfx::uiFont(kPx, gfx::UiWeight::medium)).horizontalAdvance(title_);
  width += gfx::symbolBoxForText(kPx) + kSpacing;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void StageCapsule::paintLabel(QPainter& p, const QRectF& box) {
  const double radius = look::capsuleRadius(box);
  const auto plate = [&] {
    look::fillRounded(p, box, radius, QColor(0, 0, 0, 153));  // white reads at 4.5:1 over a light page too
    look::strokeInside(p, box, radius, QColor(255, 255, 255, 38), 0.75);
  };
  // Qt hands an antialiased shape of more than about 96 spans to its pooled
  // threads, and a capsule over a moving monitor is repainted on every
  // program frame: waking them costs more than the plate itself, so it goes
  // in strips of whole device rows. A pressed capsule's scaled layer is drawn
  // whole (its strips would not meet on whole rows).
  const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const bool wholePixels = p.transform().type() <= QTransform::TxTranslate &&
                           p.transform().dx() == std::round(p.transform().dx()) &&
                           p.transform().dy() == std::round(p.transform().dy()) && box.top() == std::round(box.top());
  if (wholePixels) {
    const double step = kPlateRows / ratio;
    for (double top = box.top(); top < box.bottom(); top += step) {
      p.save();
      p.setClipRect(QRectF(box.left() - 1, top, box.width() + 2, step), Qt::IntersectClip);
      plate();
      p.restore();
    }
  } else {
    plate();
  }
  drawTitle(p, box);
}

void StageCapsule::drawTitle(QPainter& p, const QRectF& box) {
  double x = box.left() + kPadding;
  const double side = gfx::symbolBoxForText(kPx);
  gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, Qt::white, gfx::UiWeight::semibold);
  x += side + kSpacing;
  const QFont font = gfx::uiFont(kPx, gfx::UiWeight::medium);
  p.setFont(font);
  p.setPen(Qt::white);
  // A capsule over a moving monitor is repainted on every program frame: the
  // title is shaped once (again for a new title or font) and only drawn after.
  if (shapedTitle_.text() != title_ || shapedFont_ != font) {
    shapedTitle_ = QStaticText(title_);
    shapedTitle_.setTextFormat(Qt::PlainText);
    shapedTitle_.prepare(QTransform(), font);
    shapedFont_ = font;
  }
  const QFontMetricsF metrics(font);
  const double top = box.top() + (box.height() - (metrics.ascent() + metrics.descent())) / 2;
  p.drawStaticText(QPointF(x, top), shapedTitle_);
}

}  // namespace pellavo
