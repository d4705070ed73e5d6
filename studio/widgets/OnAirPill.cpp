#include "studio/widgets/OnAirPill.h"

#include "platform/gfx/Contrast.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QFontMetricsF>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kPadding = 7, kDot = 5, kSpacing = 4, kHeight = 18, kTextPx = 9.5;
}

OnAirPill::OnAirPill(QWidget* parent) : QWidget(parent), text_(localized("Ekranda")) {
  setFixedSize(sizeHint());
}

QSize OnAirPill::sizeHint() const {
  const double text = QFontMetricsF(gfx::uiFont(kTextPx, gfx::UiWeight::bold)).horizontalAdvance(text_);
  return {static_cast<int>(std::ceil(2 * kPadding + kDot + kSpacing + text)), static_cast<int>(kHeight)};
}

void OnAirPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  // The live red deepened as far as the white words need to read at 4.5:1.
  QColor fill = Palette::live();
  while (gfx::contrastRatio(Qt::white, fill) < 4.5) fill = fill.darker(104);
  look::fillRounded(p, box, look::capsuleRadius(box), fill);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(kPadding, box.center().y() - kDot / 2, kDot, kDot));
  p.setPen(Qt::white);
  p.setFont(gfx::uiFont(kTextPx, gfx::UiWeight::bold));
  p.drawText(QRectF(kPadding + kDot + kSpacing, 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace pellavo
