/*
 * Draws the toolbar's widgets and turns left-button releases into the callbacks they were built
 * with. Each clickable widget keeps its own hover flag, repaints when it changes, and takes its
 * other state through setters or the constructor. Sizes come from sizeHint(), whose sums repeat
 * the offsets used in paintEvent(), so a changed gap has to be changed in both. A menu is built by
 * adding rows, notes and dividers to a ToolMenuPanel one after another, and the panel resizes
 * itself after each.
 */
#include "studio/sceneeditor/toolbar/ToolSlots.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// The toolbar's colours: its surface, a menu's background, lines, and ink with what sits on it.
const AdaptiveColor& panelBackground() { return Palette::groupFill; }
const AdaptiveColor& hairline() { return Palette::track; }

// Callers give opacity on a scale where 0.85 becomes a factor of 1 for Palette::primary; 0.08, for
// instance, is passed on as about 0.094.
QColor primaryAt(Appearance a, double opacity) { return Palette::primary(a, opacity / 0.85); }

// Uses just the middle of `centre`: the chevron is a 10 by 10 square there, whatever the
// rectangle's own size.
void drawChevron(QPainter& p, const QRectF& centre, const QColor& color) {
  const double side = 8 * 1.25;
  gfx::drawSymbol(p, QRectF(centre.center().x() - side / 2, centre.center().y() - side / 2, side, side),
                  gfx::symbol("chevron.down"), color, gfx::UiWeight::semibold);
}

// Measuring and painting both take their font from here, so the width reserved for the percentage
// matches the text drawn.
QFont zoomFont() {
  QFont f = gfx::uiFont(12.5, gfx::UiWeight::medium);
  f.setStyleHint(QFont::Monospace);
  return f;
}

}  // namespace

// For "T" the painter's font and pen stay changed on return, so a caller that draws afterwards has
// to set its own.
void ToolGlyph::paint(QPainter& p, const QRectF& box, const QColor& color) const {
  if (symbol == QLatin1String("T")) {
    QFont font = gfx::uiFont(size + 3);
    font.setWeight(QFont::Light);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("T"));
    return;
  }
  const double side = gfx::symbolBoxForText(size);
  gfx::drawSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), symbol, color);
}

// ---- ToolSlot

ToolSlot::ToolSlot(const QString& help, QString symbol, std::function<void()> action, std::function<void()> chevron,
                   QWidget* parent)
    : QWidget(parent), help_(help), glyph_{std::move(symbol), 17}, action_(std::move(action)), chevron_(std::move(chevron)) {
  // Without tracking, Qt sends move events only while a button is held, and the hover of the two
  // halves would not follow the pointer.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

// Either 38 or 54 wide, depending on whether a chevron callback was given. The constructor fixes
// this size, which works because chevron_ is initialised before its body runs.
QSize ToolSlot::sizeHint() const { return {kMainWidth + (chevron_ ? kChevronWidth : 0), kHeight}; }

void ToolSlot::setSymbol(const QString& symbol) {
  if (glyph_.symbol == symbol) return;
  glyph_.symbol = symbol;
  update();
}

void ToolSlot::setActive(bool active) {
  active_ = active;
  update();
}

void ToolSlot::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void ToolSlot::clickMain() {
  if (action_) action_();
}

void ToolSlot::clickChevron() {
  if (chevron_) chevron_();
}

// The active fill wins over hover and press on the main half. The chevron half lights on its own
// hover or while the slot is pressed, and is skipped when there is no chevron callback.
void ToolSlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF main = mainRect();
  QColor fill = Qt::transparent;
  if (active_) fill = Palette::ink.in(a);
  else if (hover_ || pressed_) fill = primaryAt(a, 0.08);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(main, 9, 9);
  const QColor iconColor = active_ ? Palette::inkInverse.in(a) : primaryAt(a, 0.9);
  if (glyph_.symbol == QLatin1String("location.north")) {
    // The pointer: turned 45° anticlockwise, then a point right and down.
    p.save();
    // The painter's origin moves to the centre before it is rotated, so the glyph turns about its
    // own middle and the one-point shift stays along the widget's axes. The box below is therefore
    // centred on the origin.
    p.translate(main.center() + QPointF(1, 1));
    p.rotate(-45);
    glyph_.paint(p, QRectF(-main.width() / 2, -main.height() / 2, main.width(), main.height()), iconColor);
    p.restore();
  } else {
    glyph_.paint(p, main, iconColor);
  }
  if (!chevron_) return;
  const QRectF chevron = chevronRect();
  const bool lit = hoverChevron_ || pressed_;
  if (lit) {
    // The glyph left its pen set; the lit half is a fill only.
    p.setPen(Qt::NoPen);
    p.setBrush(primaryAt(a, 0.08));
    p.drawRoundedRect(chevron, 6, 6);
  }
  drawChevron(p, chevron, primaryAt(a, lit ? 0.9 : 0.55));
}

// The halves are adjacent, main covering x 0 to 37 and the chevron 38 to 53, so at most one is
// hovered. A repaint is asked for only when the pointer crosses a boundary.
void ToolSlot::mouseMoveEvent(QMouseEvent* event) {
  const bool onMain = mainRect().contains(event->position().toPoint());
  const bool onChevron = chevron_ && chevronRect().contains(event->position().toPoint());
  if (onMain != hover_ || onChevron != hoverChevron_) {
    hover_ = onMain;
    hoverChevron_ = onChevron;
    update();
  }
}

// No move event reports that the pointer has left, so both flags are cleared here or a half would
// stay lit.
void ToolSlot::leaveEvent(QEvent*) {
  hover_ = hoverChevron_ = false;
  update();
}

// The release position picks the half; letting go outside both does nothing.
void ToolSlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  if (mainRect().contains(pos)) clickMain();
  else if (chevron_ && chevronRect().contains(pos)) clickChevron();
}

// Tooltips are handled here rather than with setToolTip() because the two halves show different
// texts: the chevron's wraps help_ in an options phrase. Returning true stops QWidget from
// handling the event again.
bool ToolSlot::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const bool onChevron = chevron_ && chevronRect().contains(help->pos());
    QToolTip::showText(help->globalPos(), onChevron ? localized("%@ seçenekleri", help_) : help_, this);
    return true;
  }
  return QWidget::event(event);
}

// ---- ZoomSlot

ZoomSlot::ZoomSlot(std::function<void()> action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
  setObjectName(QStringLiteral("zoomSlot"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(localized("Yakınlaştırma · %@ / %@ · %@ sığdır · iki parmakla sıkıştır · Space basılıyken sürükle",
                       linuxShortcutText(QStringLiteral("⌘+")), linuxShortcutText(QStringLiteral("⌘−")),
                       linuxShortcutText(QStringLiteral("⌘0"))));
  setFixedSize(sizeHint());
}

// In the key, %% is a literal percent sign and comes before the number, so 100 reads as %100.
QString ZoomSlot::text() const { return localized("%%%lld", percent_); }

// Adds a 10 margin, the text, a 5 gap, a 10 chevron and a 10 margin. Text 29 wide gives exactly
// 64, the minimum, so shorter percentages do not change the width; text 35 wide gives 70.
QSize ZoomSlot::sizeHint() const {
  const double w = 10 + QFontMetricsF(zoomFont()).horizontalAdvance(text()) + 5 + 10 + 10;
  return {int(std::max(64.0, std::ceil(w))), 36};
}

void ZoomSlot::setPercent(long long percent) {
  if (percent_ == percent) return;
  percent_ = percent;
  // The number of digits may have changed, so the fixed width is worked out again from the new
  // text.
  setFixedSize(sizeHint());
  update();
}

void ZoomSlot::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void ZoomSlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  if (hover_ || pressed_) {
    p.setPen(Qt::NoPen);
    p.setBrush(primaryAt(a, 0.08));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
  }
  const QColor color = primaryAt(a, 0.85);
  const double textW = QFontMetricsF(zoomFont()).horizontalAdvance(text());
  // Text, gap and chevron are centred as one group. With text 25 wide in a 64-wide slot the group
  // is 40 wide and starts at 12, which puts the chevron's box at 42.
  const double left = (width() - (textW + 5 + 10)) / 2;
  p.setFont(zoomFont());
  p.setPen(color);
  p.drawText(QRectF(left, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  drawChevron(p, QRectF(left + textW + 5, 0, 10, height()), withOpacity(color, 0.6));
}

void ZoomSlot::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void ZoomSlot::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void ZoomSlot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
}

// ---- ToolMenuPanel

ToolMenuPanel::ToolMenuPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toolMenuPanel"));
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(0);
  column->setSizeConstraint(QLayout::SetMinimumSize);
}

// The row goes into the layout first, because the new size is read from the layout. The panel has
// no layout of its own, so body_ must be placed by hand each time. The cast relies on the
// constructor having given body_ a QVBoxLayout.
void ToolMenuPanel::addRow(QWidget* row) {
  row->setParent(body_);
  static_cast<QVBoxLayout*>(body_->layout())->addWidget(row);
  const QSize size = sizeHint();
  resize(size);
  body_->setGeometry(panelRect());
}

// Rows asking for 180 by 102 in total give a panel of 230 by 102 at (18, 18), and sizeHint() then
// makes the widget 266 by 138.
QRect ToolMenuPanel::panelRect() const {
  const QSize inner = body_->layout()->sizeHint();
  return {kShadow, kShadow, std::max(230, inner.width()), inner.height()};
}

QSize ToolMenuPanel::sizeHint() const {
  const QRect r = panelRect();
  return {r.width() + 2 * kShadow, r.height() + 2 * kShadow};
}

void ToolMenuPanel::setShown(double amount) {
  shown_ = amount;
}

void ToolMenuPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF panel = panelRect();
  p.setPen(Qt::NoPen);
  // A soft shadow, black at 30 %, 8 points down.
  for (int i = 6; i >= 1; --i) {
    // Six nested shapes are drawn from the largest to the smallest, with alpha rising from 3 to
    // 19, so their overlap darkens towards the panel's edge.
    p.setBrush(QColor(0, 0, 0, int(0.30 * 255 / (i * 4.0))));
    const double grow = i * 2.5;
    p.drawRoundedRect(panel.translated(0, 8).adjusted(-grow, -grow, grow, grow), 12 + grow, 12 + grow);
  }
  p.setBrush(panelBackground().in(a));
  p.drawRoundedRect(panel, 12, 12);
  p.setPen(QPen(hairline().in(a), 1));
  p.setBrush(Qt::NoBrush);
  // A one-point pen straddles its path; moving the path in by half a point keeps the line inside
  // the panel, and radius 11.5 keeps its corners parallel to the fill's.
  p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

// ---- ToolMenuRow

ToolMenuRow::ToolMenuRow(bool checked, const QString& symbol, const QString& title, std::optional<QString> trailing,
                         std::function<void()> action, QWidget* parent)
    : QWidget(parent), checked_(checked), symbol_(symbol), title_(title), trailing_(std::move(trailing)),
      action_(std::move(action)) {
  setObjectName(QStringLiteral("toolMenuRow"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(30);
}

// The 22-point check column is reserved even for an unchecked row, so titles line up: they start
// at 26 without a symbol and at 56 with one.
double ToolMenuRow::titleLeft() const { return 4 + 22 + (symbol_.isEmpty() ? 0 : 20 + 10); }

// With a symbol, a title 100 wide and a trailing text 30 wide this is 56 + 100 + 28 + 30 + 10 =
// 224. The 28-point gap is counted even without a trailing text.
QSize ToolMenuRow::sizeHint() const {
  double w = titleLeft() + QFontMetricsF(gfx::uiFont(13)).horizontalAdvance(title_) + 28;
  if (trailing_) w += QFontMetricsF(gfx::uiFont(12)).horizontalAdvance(*trailing_);
  return {int(std::ceil(w + 10)), 30};
}

void ToolMenuRow::trigger() {
  if (action_) action_();
}

void ToolMenuRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Appearance a = appearanceOf(this);
  if (hover_) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::ink.in(a));
    p.drawRoundedRect(QRectF(rect()), 7, 7);
  }
  const QColor content = hover_ ? Palette::inkInverse.in(a) : Palette::primary(a);
  if (checked_) {
    const double side = gfx::symbolBoxForText(11);
    gfx::drawSymbol(p, QRectF(4 + (22 - side) / 2, (height() - side) / 2, side, side), gfx::symbol("checkmark"), content,
                    gfx::UiWeight::semibold);
  }
  // The glyph may change the font and pen, so each text below sets both before drawing.
  if (!symbol_.isEmpty()) ToolGlyph{symbol_, 14}.paint(p, QRectF(4 + 22, 0, 20, height()), content);
  const double left = titleLeft();
  double right = width() - 10;
  if (trailing_) {
    const QFont font = gfx::uiFont(12);
    const double w = QFontMetricsF(font).horizontalAdvance(*trailing_);
    p.setFont(font);
    p.setPen(hover_ ? withOpacity(Palette::inkInverse.in(a), 0.85) : Palette::secondary(a));
    p.drawText(QRectF(right - w - 1, 0, w + 1, height()), Qt::AlignRight | Qt::AlignVCenter, *trailing_);
    right -= w + 28;
  }
  const QFont font = gfx::uiFont(13);
  p.setFont(font);
  p.setPen(content);
  p.drawText(QRectF(left, 0, std::max(0.0, right - left + 28), height()), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(title_, Qt::ElideRight, std::max(0.0, width() - 10 - left)));
}

void ToolMenuRow::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void ToolMenuRow::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void ToolMenuRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) trigger();
}

// ---- ToolMenuNote and ToolMenuDivider

ToolMenuNote::ToolMenuNote(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setObjectName(QStringLiteral("toolMenuNote"));
  setFixedHeight(28);
}

QSize ToolMenuNote::sizeHint() const {
  // The 20 is the 10-point margin that paintEvent() leaves on either side.
  return {int(std::ceil(QFontMetricsF(gfx::uiFont(12)).horizontalAdvance(text_) + 20)), 28};
}

void ToolMenuNote::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(gfx::uiFont(12));
  p.setPen(secondaryTone(this));
  p.drawText(QRectF(10, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

ToolMenuDivider::ToolMenuDivider(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toolMenuDivider"));
  setFixedHeight(11);
}

void ToolMenuDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The one-point line sits at y 5 of 11, leaving five points clear above and below.
  p.fillRect(QRectF(6, 5, width() - 12, 1), hairline().of(this));
}

}  // namespace pellavo
