#include "chat/editor/EditorChip.h"

#include "platforms/chatmessage/PlatformBadge.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pellavo {

namespace {
QColor solid() { return QColor::fromRgbF(0.25, 0.55, 1.0); }
}  // namespace

EditorChip::EditorChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setToolTip(title);
}

void EditorChip::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QSize EditorChip::sizeHint() const {
  if (platform_) return {15 + 18, height_};
  return {int(QFontMetricsF(font()).horizontalAdvance(text())) + 20, height_};
}

void EditorChip::paintEvent(QPaintEvent*) {
  const Appearance a = appearanceOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(r, 7, 7);
  QColor fill = selected_ ? solid() : Palette::primary(a);
  fill.setAlphaF(selected_ ? 0.22 : (isDown() ? 0.1 : 0.05));
  p.fillPath(shape, fill);
  QColor border = selected_ ? solid() : Palette::primary(a, 0.07 / 0.85);
  p.strokePath(shape, QPen(border, selected_ ? 1.3 : 1));
  if (platform_) {
    const QRectF glyph(rect().center().x() - 7.5, rect().center().y() - 7.5, 15, 15);
    drawPlatformBadge(p, *platform_, false, glyph);
    if (!selected_) p.fillRect(glyph.adjusted(-1, -1, 1, 1), Palette::window.in(a, 0.35));
    return;
  }
  p.setPen(selected_ ? Palette::primary(a) : Palette::secondary(a));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace pellavo
