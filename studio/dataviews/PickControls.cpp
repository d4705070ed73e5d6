/*
 * Draws and lays out the small controls the live-data editors share. The tile and the chip are
 * buttons that paint themselves and pass a click to the action they were given; a tile doesn't
 * select itself, so its owner calls setSelected(). The layout wraps children into rows with the
 * same walk in two places: measure() gives the height and place() the positions. Those two must
 * keep the same wrapping rule, or children would land outside the height that was reserved.
 */
#include "studio/dataviews/PickControls.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

IconChoice::IconChoice(QString symbol, QString title, bool selected, std::function<void()> action, QWidget* parent)
    : PressButton(0.95, parent), symbol_(std::move(symbol)), title_(std::move(title)), selected_(selected) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(46);
  setCursor(Qt::PointingHandCursor);
  // The member is read here because the title parameter has already been moved from.
  setAccessibleName(title_);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// No signal is sent and an unchanged state costs no repaint, so an owner can call this on its
// whole row of tiles after each change.
void IconChoice::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void IconChoice::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset is half of the 1.5-wide outline of a selected tile, which keeps that outline inside
  // the box. The thinner outline uses the same shape, so the tile doesn't shift when selected.
  const QRectF shape = box.adjusted(0.75, 0.75, -0.75, -0.75);
  QPainterPath path;
  path.addRoundedRect(shape, 8, 8);
  p.fillPath(path, selected_ ? Palette::ink.in(a, 0.24) : Palette::primary(a, 0.04 / 0.85));
  p.setPen(selected_ ? QPen(Palette::ink.in(a), 1.5) : QPen(Palette::primary(a, 0.07 / 0.85), 1));
  p.drawPath(path);
  const QColor fg = selected_ ? Palette::primary(a) : Palette::secondary(a);
  // Symbol (18 high) and title (about 12) stacked 4 apart, centred.
  const double stack = 18 + 4 + 12;
  // In a box 46 high the stack of 34 starts at 6, so the symbol takes 6 to 24 and the title 28 to
  // 40. The 22 used for the title below is the symbol's 18 plus the gap of 4.
  const double top = box.center().y() - stack / 2;
  gfx::drawSymbol(p, QRectF(box.center().x() - 9, top, 18, 18).adjusted(1, 1, -1, -1), symbol_, fg,
                  gfx::UiWeight::semibold);
  QFont font = gfx::uiFont(9.5, gfx::UiWeight::medium);
  const double room = box.width() - 6;
  // A title that is too wide gets one smaller size, int(9.5 * 0.8) = 7 pixels. If it still doesn't
  // fit, it is elided.
  if (QFontMetricsF(font).horizontalAdvance(title_) > room) font.setPixelSize(std::max(1, int(9.5 * 0.8)));
  p.setFont(font);
  p.setPen(fg);
  const QString shown = QFontMetricsF(font).elidedText(title_, Qt::ElideRight, room);
  p.drawText(QRectF(box.left() + 3, top + 22, room, 12), Qt::AlignHCenter | Qt::AlignVCenter, shown);
}

Chip::Chip(QString title, QString value, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), title_(std::move(title)), value_(std::move(value)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(title_);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
}

// Exactly 12 characters stay whole, while 13 become 11 and the ellipsis, so the result is at most
// 12 long. The count is in UTF-16 units.
QString Chip::shortened(const QString& value) {
  if (value.size() <= 12) return value;
  return value.left(11) + QChar(0x2026);
}

// These widths mirror the steps of x in paintEvent(): padding 8, plus sign 8, gap 4, title, then
// gap 4 and sample if there is one, and padding 8. A title 40 wide with a sample 30 wide gives
// 102, and 68 without the sample. The size policy is fixed, so a mismatch would cut the text.
QSize Chip::sizeHint() const {
  double w = 8 + 8 + 4 + QFontMetricsF(gfx::uiFont(10.5, gfx::UiWeight::medium)).horizontalAdvance(title_);
  if (!value_.isEmpty()) w += 4 + QFontMetricsF(gfx::uiFont(10)).horizontalAdvance(shortened(value_));
  return {int(std::ceil(w + 8)), 23};
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF r = rect();
  QPainterPath capsule;
  capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(capsule, Palette::primary(a, (hover_ ? 0.12 : 0.06) / 0.85));
  double x = 8;
  gfx::drawSymbol(p, QRectF(x, r.center().y() - 4, 8, 8), gfx::symbol("plus"), Palette::ink.in(a), gfx::UiWeight::bold);
  x += 8 + 4;
  const QFont titleFont = gfx::uiFont(10.5, gfx::UiWeight::medium);
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  const double tw = QFontMetricsF(titleFont).horizontalAdvance(title_);
  // The extra unit of width keeps rounding from clipping the last letter.
  p.drawText(QRectF(x, 0, tw + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
  x += tw + 4;
  if (!value_.isEmpty()) {
    p.setFont(gfx::uiFont(10));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shortened(value_));
  }
}

// The fill depends on hover_, hence the repaint. The base class still gets the event for its own
// handling.
void Chip::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void Chip::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
  // measure() and place() take no account of margins, so they have to be zero.
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them here. The widgets inside belong to their parent and
// are not deleted with them.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// Null for an index out of range is part of the QLayout contract, and the destructor's loop relies
// on it to end.
QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

// With a gap of 6 and a width of 100, three children of 40 by 23 put two in the first row (40 + 6
// + 40 = 86) and one in the second, for a height of 23 + 6 + 23 = 52. An empty layout has height
// 0.
QSize FlowLayout::measure(std::optional<int> width) const {
  const int w = width.value_or(kWidthWithoutProposal);
  int x = 0, y = 0, rowHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize s = item->sizeHint();
    // The test for x > 0 keeps a child wider than the whole row from wrapping an empty row: it
    // stays alone and overflows.
    if (x + s.width() > w && x > 0) {
      y += rowHeight + gap_;
      x = 0;
      rowHeight = 0;
    }
    x += s.width() + gap_;
    rowHeight = std::max(rowHeight, s.height());
  }
  return {w, y + rowHeight};
}

// Returns one point per item in item order, which setGeometry() relies on when it indexes the
// list.
QList<QPoint> FlowLayout::place(const QRect& rect) const {
  QList<QPoint> at;
  const int right = rect.x() + rect.width();
  int x = rect.x(), y = rect.y(), rowHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize s = item->sizeHint();
    if (x + s.width() > right && x > rect.x()) {
      x = rect.x();
      y += rowHeight + gap_;
      rowHeight = 0;
    }
    at << QPoint(x, y);
    x += s.width() + gap_;
    rowHeight = std::max(rowHeight, s.height());
  }
  return at;
}

int FlowLayout::heightForWidth(int width) const { return measure(width).height(); }
QSize FlowLayout::sizeHint() const { return measure(std::nullopt); }

// The widest child sets the minimum, capped at 260 so that one very long child can't force the
// panel wider. The height is 0 because the real one depends on the width and comes from
// heightForWidth().
QSize FlowLayout::minimumSize() const {
  int widest = 0;
  for (QLayoutItem* item : items_) widest = std::max(widest, item->sizeHint().width());
  return {std::min(widest, kWidthWithoutProposal), 0};
}

// The base call records the rectangle so that geometry() stays right. Children get their ideal
// size and are not stretched to fill a row.
void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QList<QPoint> at = place(rect);
  for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(QRect(at[i], items_[i]->sizeHint()));
}

}  // namespace pellavo
