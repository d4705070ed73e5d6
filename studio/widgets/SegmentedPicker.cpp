/*
 * Paints equal segments on a rounded track and lets a mouse press choose one. segmentRect() is the
 * single source of geometry for both painting and hit testing, and widthFor() is its counterpart
 * for the size hints. Setters change the selection silently; only a press emits the signal.
 */
#include "studio/widgets/SegmentedPicker.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
QFont segmentFont() { return gfx::uiFont(11.5, gfx::UiWeight::medium); }
constexpr double kSegmentPadding = 12;
constexpr double kTightSegmentPadding = 5;
constexpr double kSegmentHeight = 24;
}  // namespace

SegmentedPicker::SegmentedPicker(QStringList titles, QWidget* parent) : QWidget(parent), titles_(std::move(titles)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

void SegmentedPicker::setSelection(int index) {
  // A negative index is ignored here rather than clearing the choice; clearSelection() does that.
  if (index == selection_ || index < 0 || index >= titles_.size()) return;
  selection_ = index;
  update();
}

void SegmentedPicker::clearSelection() {
  if (selection_ < 0) return;
  selection_ = -1;
  update();
}

void SegmentedPicker::setSymbols(bool symbols) {
  symbols_ = symbols;
  // The size hints depend on the mode, so the layout has to ask for them again.
  updateGeometry();
  update();
}

// Three titles, the widest 30 pixels, need (30 + 24) × 3 + 4 = 166 at the normal padding and 124
// at the tight one. Symbol mode ignores the padding and needs 100. The extra 4 is the 2 pixel
// inset on each side.
QSize SegmentedPicker::widthFor(double padding) const {
  if (symbols_) return QSize(static_cast<int>(32 * titles_.size() + 4), static_cast<int>(kSegmentHeight));
  const QFontMetricsF metrics(segmentFont());
  double widest = 0;
  for (const QString& t : titles_) widest = std::max(widest, metrics.horizontalAdvance(t));
  // Segments share the width evenly, so each is as wide as the widest title needs.
  return QSize(static_cast<int>(std::ceil((widest + 2 * padding) * titles_.size() + 4)),
               static_cast<int>(kSegmentHeight));
}

QSize SegmentedPicker::sizeHint() const { return widthFor(kSegmentPadding); }

QSize SegmentedPicker::minimumSizeHint() const { return widthFor(kTightSegmentPadding); }

QRectF SegmentedPicker::segmentRect(int index) const {
  // The lower limit of 1 avoids dividing by zero with no titles. At width 166 with three titles
  // each segment is 54 wide, and the second starts at 56.
  const double w = (width() - 4.0) / std::max<qsizetype>(titles_.size(), 1);
  return QRectF(2 + index * w, 2, w, height() - 4);
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // Set before the first drawing call so that track, tile and titles all fade together.
  if (!isEnabled()) p.setOpacity(0.5);
  look::fillRounded(p, rect(), 7, Palette::primary(a, 0.08));
  if (selection_ >= 0) {
    const QRectF chosen = segmentRect(selection_);
    look::fillRounded(p, chosen, 5.5, Palette::segmentSelected.in(a));
    look::strokeInside(p, chosen, 5.5, Palette::primary(a, 0.08), 0.5);
  }
  p.setFont(segmentFont());
  for (int i = 0; i < titles_.size(); ++i) {
    const QColor ink = Palette::primary(a, i == selection_ ? 1.0 : 0.75);
    if (symbols_) {
      const QPointF c = segmentRect(i).center();
      gfx::drawSymbol(p, QRectF(c.x() - 6.5, c.y() - 6.5, 13, 13), titles_[i], ink);
      continue;
    }
    p.setPen(ink);
    p.drawText(segmentRect(i), Qt::AlignCenter, titles_[i]);
  }
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
  for (int i = 0; i < titles_.size(); ++i)
    if (segmentRect(i).contains(event->position()) && i != selection_) {
      // The selection changes before the signal, so a listener calling selection() sees the new
      // index. Pressing the selected segment or the outer inset does nothing.
      setSelection(i);
      emit picked(i);
      return;
    }
}

}  // namespace pellavo
