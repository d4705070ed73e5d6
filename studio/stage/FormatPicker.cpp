/*
 * Draws and runs a row of format buttons over a sliding highlight. A click does not select its
 * button directly: it sets the format on the live link, whose formatChanged signal brings control
 * back to follow(), which marks the button and slides the segment. A format changed elsewhere
 * takes the same path. The picker paints the box and segment on itself, and the buttons, being its
 * children, draw their labels on top.
 */
#include "studio/stage/FormatPicker.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/stage/LiveLink.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

// Counted on both sides, so a 32-point box holds buttons 28 high and a 26-point one holds buttons
// 22 high.
constexpr double kInset = 2;  // between the box and the segments

struct Metrics {
  double height, font, radius, padding, mark;
};
Metrics metricsFor(bool compact) {
  return compact ? Metrics{26, 11.5, 8, 10, 11} : Metrics{32, 13, 9, 14, 13};
}

}  // namespace

// Builds the outlines centred on the given point, then strokes them without a fill. For size 13
// the wide outline is 13 by 7.3 and the tall one 6.6 by 11.7.
void paintFormatMark(QPainter& p, OutputFormat format, const QPointF& centre, double size, const QColor& ink) {
  const QSizeF wide(size, size * 9 / 16);
  const QSizeF tall(size * 9 / 16 * 0.9, size * 0.9);
  std::vector<QRectF> shapes;
  if (format == OutputFormat::wide) shapes.push_back(QRectF(centre - QPointF(wide.width() / 2, wide.height() / 2), wide));
  if (format == OutputFormat::tall) shapes.push_back(QRectF(centre - QPointF(tall.width() / 2, tall.height() / 2), tall));
  if (format == OutputFormat::both) {
    const QSizeF w(size * 0.8, size * 0.8 * 9 / 16);
    const QSizeF t(size * 0.5 * 9 / 16 * 1.25, size * 0.8);
    // The pair is centred as a whole, with a gap of 1.5 between. For size 13 that is 10.4 + 1.5 +
    // 4.6, about 16.5 across.
    const double total = w.width() + 1.5 + t.width();
    shapes.push_back(QRectF(QPointF(centre.x() - total / 2, centre.y() - w.height() / 2), w));
    shapes.push_back(QRectF(QPointF(centre.x() + total / 2 - t.width(), centre.y() - t.height() / 2), t));
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(Qt::NoBrush);
  // Pulled in by half the 1.2 pen width, so the stroke stays within the computed rectangle.
  for (const QRectF& r : shapes) p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), 1.8, 1.8);
  p.restore();
}

namespace {

class FormatButton : public PressButton {
 public:
  // The size is fixed from the medium weight, so selecting a button never moves its neighbours.
  FormatButton(OutputFormat format, bool compact, QWidget* parent)
      : PressButton(0.96, parent), format_(format), metrics_(metricsFor(compact)) {
    setToolTip(explanation(format));
    setAccessibleName(title(format));
    setCursor(Qt::PointingHandCursor);
    const QFontMetricsF fm(gfx::uiFont(metrics_.font, gfx::UiWeight::medium));
    const double width = metrics_.padding * 2 + metrics_.mark + 6 + fm.horizontalAdvance(title(format));
    setFixedSize(static_cast<int>(std::ceil(width)), static_cast<int>(metrics_.height - 2 * kInset));
  }
  void setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    const QColor ink = selected_ ? Palette::primary(a) : Palette::secondary(a, hovered() ? 1.4 : 1.0);
    paintFormatMark(p, format_, QPointF(box.left() + metrics_.padding + metrics_.mark / 2, box.center().y()), metrics_.mark,
              ink);
    p.setFont(gfx::uiFont(metrics_.font, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
    p.setPen(ink);
    // The text area runs to the button's right edge, so the semibold label, wider than the medium
    // one measured, can grow into the right padding.
    p.drawText(box.adjusted(metrics_.padding + metrics_.mark + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               title(format_));
  }

 private:
  OutputFormat format_;
  Metrics metrics_;
  bool selected_ = false;
};

}  // namespace

// The buttons are indexed by the format's numeric value here and in segmentFor(), but by position
// in kAllOutputFormats in follow(). The two orders must agree, or the segment and the bold label
// would part.
FormatPicker::FormatPicker(LiveLink& live, bool compact, QWidget* parent)
    : QWidget(parent), live_(live), compact_(compact), shown_(live.format()) {
  setAccessibleName(localized("Yayın biçimi"));
  for (OutputFormat format : kAllOutputFormats) {
    auto* button = new FormatButton(format, compact_, this);
    connect(button, &QAbstractButton::clicked, this, [this, format] { live_.setFormat(format); });
    buttons_.push_back(button);
  }
  connect(&live_, &LiveLink::formatChanged, this, &FormatPicker::follow);
  resize(sizeHint());
  // A first value; resizeEvent() works it out again once the buttons have been placed.
  segment_ = segmentFor(shown_);
  static_cast<FormatButton*>(buttons_[static_cast<size_t>(shown_)])->setSelected(true);
}

QSize FormatPicker::sizeHint() const {
  int width = static_cast<int>(2 * kInset);
  for (PressButton* b : buttons_) width += b->width();
  return {width, static_cast<int>(metricsFor(compact_).height)};
}

void FormatPicker::resizeEvent(QResizeEvent*) {
  // The row stands in the middle of whatever width it is given.
  double x = (width() - sizeHint().width()) / 2.0 + kInset;
  // Positions add up in doubles and are rounded per button. At width 300 with a hint of 260, the
  // first button starts at 20 + 2 = 22.
  for (PressButton* b : buttons_) {
    b->move(static_cast<int>(std::lround(x)), static_cast<int>(kInset));
    x += b->width();
  }
  // Must follow the moves, as the segment is read from the button's geometry. It goes straight to
  // its place without sliding.
  segment_ = segmentFor(shown_);
  update();
}

QRectF FormatPicker::segmentFor(OutputFormat format) const {
  const PressButton* b = buttons_[static_cast<size_t>(format)];
  return QRectF(b->geometry());
}

void FormatPicker::follow() {
  const OutputFormat next = live_.format();
  if (next == shown_) return;
  shown_ = next;
  for (size_t i = 0; i < buttons_.size(); ++i)
    static_cast<FormatButton*>(buttons_[i])->setSelected(kAllOutputFormats[i] == next);
  // Starts from where the segment is drawn now, so a change in the middle of a slide carries on
  // from there.
  animate(this, "segment", segment_, segmentFor(next), StudioMotion::snappy, [this](const QVariant& v) {
    segment_ = v.toRectF();
    update();
  });
}

void FormatPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const Metrics m = metricsFor(compact_);
  const double left = (width() - sizeHint().width()) / 2.0;
  const QRectF box(left, 0, sizeHint().width(), m.height);
  // Light: a grey track, so that the white segment stands out of it.
  look::fillRounded(p, box, m.radius, a == Appearance::dark ? Palette::groupFill.in(a) : Palette::track.in(a));
  look::strokeInside(p, box, m.radius, Palette::primary(a, 0.08), 1);
  // The raised segment under the chosen format, with a faint drop.
  look::fillRounded(p, segment_.translated(0, 0.75), m.radius - kInset, QColor(0, 0, 0, a == Appearance::dark ? 70 : 22));
  // The radius is reduced by the inset so the segment's corners run parallel to the box's: 9
  // outside, 7 inside.
  look::fillRounded(p, segment_, m.radius - kInset, Palette::segmentSelected.in(a));
}

}  // namespace pellavo
