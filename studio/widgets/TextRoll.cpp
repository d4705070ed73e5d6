/*
 * Splits the old and new text into a common start, a changed middle and a common end, then draws
 * the shared ends once and cross-fades the two middles as they move vertically. RollingLabel
 * drives this: roll() keeps the old text, sets the new one and animates progress_, and each
 * repaint hands both texts to the painter.
 */
#include "studio/widgets/TextRoll.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/StudioMotion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Where a line of `width` starts in `box` for the alignment.
double lineStart(const QRectF& box, Qt::Alignment alignment, double width) {
  if (alignment & Qt::AlignRight) return box.right() - width;
  if (alignment & Qt::AlignHCenter) return box.left() + (box.width() - width) / 2;
  return box.left();
}

// The rolls of a count ticking each second settle well inside the second.
constexpr Motion kRoll{Motion::Kind::spring, 0.5, 1.0, 0};

}  // namespace

void paintTextRoll(QPainter& p, const QRectF& box, Qt::Alignment alignment, const QString& from, const QString& to,
                   double t, RollDirection direction) {
  if (t >= 1 || from == to || from.isEmpty()) {
    gfx::drawDigitText(p, box, alignment, to);
    return;
  }
  const double u = std::clamp(t, 0.0, 1.0);
  const QFont font = p.font();
  const auto width = [&font](const QString& s) { return gfx::digitTextWidth(font, s); };
  // The changed middle: what lies between the common start and the common end.
  qsizetype head = 0;
  while (head < from.size() && head < to.size() && from[head] == to[head]) ++head;
  // The end is counted only in what the common start left over, so no character belongs to both.
  // From "11" to "111" the start takes 2, the end 0, and the new middle is "1".
  qsizetype tail = 0;
  while (tail < from.size() - head && tail < to.size() - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
    ++tail;
  // From "109" to "119" the start is "1", the end is "9", and "0" rolls over to "1".
  const QString oldMiddle = from.mid(head, from.size() - head - tail);
  const QString newMiddle = to.mid(head, to.size() - head - tail);
  const double oldStart = lineStart(box, alignment, width(from));
  const double newStart = lineStart(box, alignment, width(to));
  const double start = oldStart + (newStart - oldStart) * u;
  const double middle = start + width(to.left(head));
  // The common end slides from behind the old middle to behind the new one: with middles 10 and 20
  // wide, it sits 15 after the start at half way.
  const double tailAt = start + width(to.left(head)) + width(oldMiddle) + (width(newMiddle) - width(oldMiddle)) * u;
  const Qt::Alignment vertical = (alignment & Qt::AlignVertical_Mask) | Qt::AlignLeft;
  const auto piece = [&](double x, double dy, const QString& text) {
    if (!text.isEmpty()) gfx::drawDigitText(p, QRectF(x, box.top() + dy, width(text) + 1, box.height()), vertical, text);
  };
  // Negative is upwards. In a box 20 high going up, rise is -9, so at t = 0.5 the old middle is
  // 4.5 above its line and the new one 4.5 below.
  const double rise = box.height() * 0.45 * (direction == RollDirection::up ? -1 : 1);
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  // Both fades multiply the opacity the painter came with, so a caller's own fade still applies.
  const double base = p.opacity();
  piece(start, 0, to.left(head));
  piece(tailAt, 0, to.right(tail));
  p.setOpacity(base * (1 - u));
  piece(middle, rise * t, oldMiddle);
  p.setOpacity(base * u);
  piece(middle, -rise * (1 - t), newMiddle);
  p.restore();
}

RollingLabel::RollingLabel(RollDirection direction, QWidget* parent) : QLabel(parent), direction_(direction) {
  setTextFormat(Qt::PlainText);
}

void RollingLabel::roll(const QString& text) {
  if (text == this->text()) return;
  const QString was = this->text();
  setText(text);
  updateGeometry();
  // from_ may stay stale here, as the old text is ignored at progress 1.
  if (!isVisible() || was.isEmpty()) {
    progress_ = 1;
    return;
  }
  from_ = was;
  animate(this, "roll", 0.0, 1.0, kRoll, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
}

// Measured in the equal digit cells used for painting, so swapping one digit for another keeps the
// width.
QSize RollingLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  const QFontMetricsF fm(font());
  return {static_cast<int>(std::ceil(gfx::digitTextWidth(font(), text()))) + m.left() + m.right(),
          static_cast<int>(std::ceil(fm.height())) + m.top() + m.bottom()};
}

void RollingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  p.setPen(palette().color(foregroundRole()));
  paintTextRoll(p, QRectF(contentsRect()), alignment(), from_, text(), progress_, direction_);
}

}  // namespace pellavo
