/*
 * Small painted building blocks for the desk: a label, a symbol and a rounded surface, plus count
 * and date texts. Colours are held as Tone functions and resolved against the widget's current
 * appearance during painting, so a change between light and dark needs a repaint but no new tones.
 */
#include "live/desk/DeskViews.h"

#include "support/RelativeTime.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/LookPainting.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pellavo {

Tone primaryTone(double opacity) {
  return [opacity](Appearance a) { return Palette::primary(a, opacity); };
}
Tone secondaryTone(double opacity) {
  return [opacity](Appearance a) { return Palette::secondary(a, opacity); };
}
Tone adaptiveTone(AdaptiveColor color, double opacity) {
  return [color, opacity](Appearance a) { return color.in(a, opacity); };
}
Tone fixedTone(QColor color) {
  return [color](Appearance) { return color; };
}

DeskLabel::DeskLabel(const QString& text, double px, gfx::UiWeight weight, Tone tone, QWidget* parent)
    : QLabel(parent), tone_(std::move(tone)) {
  // Keeps QLabel from detecting markup, so text such as <b> is shown as written.
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(gfx::uiFont(px, weight));
}

void DeskLabel::setTone(Tone tone) {
  tone_ = std::move(tone);
  update();
}

void DeskLabel::paintEvent(QPaintEvent* event) {
  const QColor colour = tone_(appearanceOf(this));
  // Setting a palette schedules another repaint, so doing it on each paint would never settle. The
  // comparison ends that after one extra round. The tone itself must not be empty, as it is called
  // without a check.
  if (palette().color(QPalette::WindowText) != colour) {
    // The palette is only how QLabel learns the colour.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
  }
  QLabel::paintEvent(event);
}

// A frame with no width or height falls back to a square of the symbol's box size.
SymbolView::SymbolView(QString name, double box, Tone tone, QSizeF frame, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), box_(box), tone_(std::move(tone)), frame_(frame.isEmpty() ? QSizeF(box, box) : frame) {
  setFixedSize(sizeHint());
}

void SymbolView::setSymbol(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
}

void SymbolView::setTone(Tone tone) {
  tone_ = std::move(tone);
  update();
}

QSize SymbolView::sizeHint() const {
  // Rounds up so that a fractional frame still fits: 12.5 becomes 13.
  return QSize(static_cast<int>(std::ceil(frame_.width())), static_cast<int>(std::ceil(frame_.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // QRect::center() works in whole pixels: for a width of 21 it gives 10, and the added 0.5
  // reaches the true middle, 10.5.
  const QRectF box(QPointF(rect().center()) - QPointF(box_ / 2, box_ / 2) + QPointF(0.5, 0.5), QSizeF(box_, box_));
  gfx::drawSymbol(p, box, name_, tone_(appearanceOf(this)), weight_);
}

Surface::Surface(double radius, Tone fill, QWidget* parent) : QWidget(parent), radius_(radius), fill_(std::move(fill)) {}

void Surface::setFill(Tone fill) {
  fill_ = std::move(fill);
  update();
}

void Surface::setBorder(Tone border, double width) {
  border_ = std::move(border);
  borderWidth_ = width;
  update();
}

void Surface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF r = rect();
  // The fill goes first so that the border stays visible on top. Either tone may be empty and is
  // then skipped, since calling an empty function would throw.
  if (fill_) look::fillRounded(p, r, radius_, fill_(a));
  if (border_ && borderWidth_ > 0) look::strokeInside(p, r, radius_, border_(a), borderWidth_);
}

QString formatCount(int64_t value) { return formatCount(value, appLocale()); }
// The cast picks one toString overload on platforms where int64_t is long and not long long.
QString formatCount(int64_t value, const QLocale& locale) { return locale.toString(static_cast<qlonglong>(value)); }

QString startText(const QDateTime& date, StartForm form, const QLocale& locale) {
  return calendarText(date, form == StartForm::full ? CalendarForm::full : CalendarForm::brief, locale);
}

}  // namespace pellavo
