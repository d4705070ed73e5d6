#include "studio/widgets/SymbolSwap.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/StudioMotion.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace pellavo {

namespace {

// `name` at `scale` of `box` about its centre and at `opacity`.
void drawScaled(QPainter& p, const QRectF& box, const QString& name, const QColor& color, gfx::UiWeight weight,
                double scale, double opacity) {
  if (opacity <= 0 || scale <= 0) return;
  p.save();
  p.setOpacity(p.opacity() * std::min(opacity, 1.0));
  const QPointF c = box.center();
  p.translate(c);
  p.scale(scale, scale);
  p.translate(-c);
  gfx::drawSymbol(p, box, name, color, weight);
  p.restore();
}

}  // namespace

SymbolSwap::SymbolSwap(QWidget* owner, QString name, QByteArray key)
    : owner_(owner), key_(std::move(key)), name_(std::move(name)) {}

void SymbolSwap::set(const QString& name) {
  if (name == name_) return;
  // A swap still running starts over from the symbol it was showing most of.
  previous_ = progress_ < 0.5 && !previous_.isEmpty() ? previous_ : name_;
  name_ = name;
  if (!owner_->isVisible()) {
    progress_ = 1;
    owner_->update();
    return;
  }
  animate(owner_, key_, 0.0, 1.0, StudioMotion::snappy, [this](const QVariant& v) {
    progress_ = v.toDouble();
    owner_->update();
  });
}

void SymbolSwap::draw(QPainter& p, const QRectF& box, const QColor& color, gfx::UiWeight weight) const {
  if (progress_ >= 1 || previous_.isEmpty()) {
    gfx::drawSymbol(p, box, name_, color, weight);
    return;
  }
  const double t = std::max(progress_, 0.0);
  // The old symbol is gone by the middle of the swap; the new one grows
  // through it and may overshoot its size a little with the spring.
  const double out = std::min(1.0, 2 * t);
  drawScaled(p, box, previous_, color, weight, 1 - 0.5 * out, 1 - out);
  drawScaled(p, box, name_, color, weight, 0.5 + 0.5 * t, t);
}

}  // namespace pellavo
