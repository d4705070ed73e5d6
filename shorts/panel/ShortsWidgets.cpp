/*
 * Builds and paints the panel's small widgets, with their colours worked out from the tones handed
 * in at construction. Plain texts and symbol rows are assembled from child widgets, while digit
 * labels, buttons and step marks paint themselves with the gfx helpers. Where a widget measures
 * its own text, sizeHint and the painting use the same font and figures, so a change to one has to
 * be made in the other. Setters that alter a size call updateGeometry as well as update, or the
 * layout would keep the old size.
 */
#include "shorts/panel/ShortsWidgets.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/SymbolGlyph.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo::shorts {

// The alpha is the chosen strength times `k`: a 0.14 border on a button dimmed with k = 0.4 comes
// out at 0.056.
QColor shade(const PanelTones& p, double a, double b, double k) {
  return p.dark() ? QColor::fromRgbF(1, 1, 1, float(a * k)) : QColor::fromRgbF(0, 0, 0, float(b * k));
}

QLabel* makeLabel(const QString& text, double px, gfx::UiWeight weight, const QColor& color, QWidget* parent,
                  bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setFont(gfx::uiFont(px, weight));
  QPalette pal = label->palette();
  // QLabel draws its text in the WindowText role, so only that role changes in the label's own
  // copy of the palette.
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  label->setWordWrap(wrap);
  // QLabel guesses the format by default; plain text keeps a title containing tags or an ampersand
  // from being read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

DigitLabel::DigitLabel(const QString& text, double px, gfx::UiWeight weight, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(gfx::uiFont(px, weight)), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DigitLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The size policy is fixed, so the widget only gets wider for a longer time once the layout asks
  // sizeHint again.
  updateGeometry();
  update();
}

QSize DigitLabel::sizeHint() const {
  const QFontMetrics fm(font_);
  // Rounded up and given one spare pixel, so a fractional width never clips the last digit: 31.2
  // becomes 33.
  return {int(std::ceil(gfx::digitTextWidth(font_, text_))) + 1, fm.height()};
}

void DigitLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font_);
  p.setPen(color_);
  gfx::drawDigitText(p, rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

StartPage makeStartPage(const QString& objectName, int maxWidth, int spacing, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(objectName);
  page->setMinimumHeight(520);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(32, 32, 32, 32);
  auto* body = new QWidget(page);
  body->setMaximumWidth(maxWidth);
  // A row rather than an alignment, so the wrapping texts get their height for the width.
  auto* line = new QHBoxLayout();
  // The body has all the stretch and grows until it reaches maxWidth; the empty item after it then
  // takes the width left over, which keeps the column at the left.
  line->addWidget(body, 1);
  line->addStretch(0);
  outer->addLayout(line);
  outer->addStretch(1);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(spacing);
  return {page, body, col};
}

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, double px, const QColor& color, QWidget* parent,
                         bool wrap)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // With wrapping the glyph stays beside the first line; centred, it would drift down as the text
  // grows.
  row->addWidget(new SymbolGlyph(symbol, px, color, this), 0, wrap ? Qt::AlignTop : Qt::AlignVCenter);
  label_ = makeLabel(text, px, gfx::UiWeight::regular, color, this, wrap);
  row->addWidget(label_, 1);
}

ShortsButton::ShortsButton(Look look, const QString& symbol, const QString& text, const PanelTones& palette,
                           QWidget* parent)
    : PressButton(0.95, parent), look_(look), symbol_(symbol), palette_(palette) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  text_ = look == Look::borderless ? secondaryColor(palette) : inkColor(palette);
  // A filled or borderless look starts with an invalid colour, which paintLabel skips, so such a
  // button has no background until setColors gives it one.
  fill_ = look == Look::bordered ? shade(palette, 0.085, 0.06) : look == Look::round ? faintColor(palette) : QColor();
  if (look == Look::round) setMetrics(11, gfx::UiWeight::semibold, 26, 0, 13);
}

void ShortsButton::setColors(const QColor& text, const QColor& fill) {
  text_ = text;
  fill_ = fill;
  update();
}

void ShortsButton::setMetrics(double px, gfx::UiWeight weight, double height, double padding, double radius) {
  px_ = px;
  weight_ = weight;
  height_ = height;
  padding_ = padding;
  radius_ = radius;
  updateGeometry();
  update();
}

void ShortsButton::setLabel(const QString& symbol, const QString& text) {
  symbol_ = symbol;
  setText(text);
  updateGeometry();
  update();
}

// Must add up the same parts as paintLabel. With padding 10, a 40 px text and a 15 px symbol the
// width is 20 + 40 + 15 + 6 = 81; the gap of 6 counts only when both are there.
QSize ShortsButton::sizeHint() const {
  if (look_ == Look::round) return {int(height_), int(height_)};
  const QFontMetrics fm(gfx::uiFont(px_, weight_));
  double w = 2 * padding_ + fm.horizontalAdvance(text());
  if (!symbol_.isEmpty()) w += gfx::symbolBoxForText(px_) + (text().isEmpty() ? 0 : 6);
  return {int(std::ceil(w)), int(height_)};
}

void ShortsButton::paintLabel(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  const double k = isEnabled() ? 1.0 : 0.4;
  if (fill_.isValid() && fill_.alpha() > 0) {
    QColor fill = fill_;
    fill.setAlphaF(fill.alphaF() * float(k));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A radius above half the height is cut down to it, so the shape becomes a pill at most.
    const double r = look_ == Look::round ? box.height() / 2 : std::min(radius_, box.height() / 2);
    p.drawRoundedRect(box, r, r);
  }
  if (look_ == Look::bordered) {
    p.setPen(QPen(shade(palette_, 0.14, 0.14, k), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so the 1 px pen stays inside the box and is not cut off at the
    // widget's edge.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }
  QColor ink = text_;
  ink.setAlphaF(ink.alphaF() * float(k));
  const QFont font = gfx::uiFont(px_, weight_);
  const QFontMetrics fm(font);
  const double side = symbol_.isEmpty() ? 0 : gfx::symbolBoxForText(px_);
  const double gap = symbol_.isEmpty() || text().isEmpty() ? 0 : 6;
  const double contentW = side + gap + fm.horizontalAdvance(text());
  // Symbol, gap and text are centred as one block: 15 + 6 + 39 = 60 in a 100 px box starts at 20,
  // and the text follows at 41, drawn from the left.
  double x = box.center().x() - contentW / 2;
  if (!symbol_.isEmpty()) {
    gfx::drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, ink, weight_);
    x += side + gap;
  }
  if (!text().isEmpty()) {
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
}

StepMark::StepMark(Kind kind, bool last, const QColor& lineColor, const QColor& activeColor,
                   const PanelTones& palette, QWidget* parent)
    : QWidget(parent), kind_(kind), last_(last), line_(lineColor), active_(activeColor), palette_(palette) {
  setFixedWidth(20);
  setMinimumHeight(20);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  if (kind == Kind::active) {
    // The ring is a child widget that draws itself, so paintEvent leaves the active mark out. Both
    // halves of the adaptive colour are the same, as the caller has already chosen it.
    auto* ring = new SpinRing(AdaptiveColor{active_.rgba(), active_.rgba()}, this);
    ring->setGeometry(2, 2, 17, 17);
  }
}

void StepMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(0, 0, 20, 20);
  switch (kind_) {
    case Kind::done:
    case Kind::failed:
      gfx::drawSymbol(p, frame.adjusted(1, 1, -1, -1),
                      kind_ == Kind::done ? gfx::symbol("checkmark.circle.fill") : gfx::symbol("exclamationmark.circle.fill"),
                      active_);
      break;
    case Kind::active:
      break;  // the ring is a child
    case Kind::pending:
      p.setPen(QPen(dimColor(palette_), 1.5));
      p.setBrush(Qt::NoBrush);
      // The pen straddles its path, so the circle is inset by half its 1.5 width: the outer edge
      // runs from 1.5 to 18.5, 17 px across.
      p.drawEllipse(QRectF(1.5 + 0.75, 1.5 + 0.75, 17 - 1.5, 17 - 1.5));
      break;
  }
  // The line begins 6 px below the 20 px frame and is centred on x = 10. A row 60 px high gets 34
  // px of line; one under 26 gets none, as the height stops at 0.
  if (!last_) p.fillRect(QRectF(10 - 0.75, 26, 1.5, std::max(0, height() - 26)), line_);
}

}  // namespace pellavo::shorts
