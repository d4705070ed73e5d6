/*
 * Draws equal-width text tabs with a raised tile behind the selected one. The selection is a
 * string, while the tile's place is a separate fractional index, highlight_, which setSelected()
 * moves at once or by animation and highlightRect() turns into a rectangle. A left release only
 * reports the tab's text through the callback; the look changes when the owner calls
 * setSelected().
 */
#include "studio/widgets/SegmentedTabs.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SoftShadow.h"
#include "studio/widgets/StudioMotion.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {
constexpr double kHeight = 26, kPadding = 10, kTextPx = 11.5, kTrackInset = 2, kGap = 2;
}

SegmentedTabs::SegmentedTabs(QStringList items, QString selected, std::function<void(const QString&)> onSelect,
                             QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(std::move(selected)), onSelect_(std::move(onSelect)) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(int(kHeight + 2 * kTrackInset));
  // indexOf() gives -1 for text that is not among the items, and a negative place means no tile is
  // drawn.
  highlight_ = double(items_.indexOf(selected_));
}

void SegmentedTabs::setSelected(const QString& selected, bool animated) {
  if (selected_ == selected) return;
  selected_ = selected;
  const double target = double(items_.indexOf(selected_));
  // A glide needs a real tab at both ends; when either is missing the tile appears, disappears or
  // jumps at once.
  if (animated && highlight_ >= 0 && target >= 0) {
    glide_ = animate(this, "highlight", highlight_, target, StudioMotion::quick, [this](const QVariant& v) {
      highlight_ = v.toDouble();
      update();
    });
  } else {
    // A glide still running would otherwise overwrite the new place on its next step.
    if (glide_) glide_->stop();
    highlight_ = target;
  }
  update();
}

void SegmentedTabs::setItems(const QStringList& items) {
  if (items_ == items) return;
  items_ = items;
  if (glide_) glide_->stop();
  // The same text may now sit at another index, so the place is looked up afresh. selected_ is
  // kept even when it is missing from the new items, and the tile returns if a later list contains
  // it.
  highlight_ = double(items_.indexOf(selected_));
  updateGeometry();
  update();
}

QRectF SegmentedTabs::highlightRect() const {
  if (highlight_ < 0 || items_.isEmpty()) return {};
  // Keeps both neighbouring indices within the list. With tabs 60 wide, a place of 1.25 lies
  // between lefts 64 and 126, so the tile's left is 64 + 62 × 0.25 = 79.5.
  const double at = std::min(highlight_, double(items_.size() - 1));
  const int below = int(std::floor(at));
  const double t = at - below;
  const QRectF from = tabRect(below);
  if (t <= 0) return from;
  const QRectF to = tabRect(std::min<int>(below + 1, int(items_.size()) - 1));
  return {from.left() + (to.left() - from.left()) * t, from.top(), from.width(), from.height()};
}

QSize SegmentedTabs::sizeHint() const {
  // Measured in the selected tab's weight for all items, so the hint does not change with the
  // selection.
  const QFontMetricsF semibold(gfx::uiFont(kTextPx, gfx::UiWeight::semibold));
  double width = 2 * kTrackInset + kGap * std::max<qsizetype>(0, items_.size() - 1);
  for (const QString& item : items_) width += semibold.horizontalAdvance(item) + 2 * kPadding;
  return {int(std::ceil(width)), int(kHeight + 2 * kTrackInset)};
}

QSize SegmentedTabs::minimumSizeHint() const { return {int(items_.size() * 24), int(kHeight + 2 * kTrackInset)}; }

QRectF SegmentedTabs::tabRect(int index) const {
  if (items_.isEmpty()) return {};
  const double n = double(items_.size());
  // Three tabs in a width of 128 get (128 - 4 - 4) / 3 = 40 each, and the third starts at 86. The
  // lower limit prevents negative widths when the insets and gaps alone exceed the widget.
  const double w = std::max(0.0, (width() - 2 * kTrackInset - kGap * (n - 1)) / n);
  return {kTrackInset + index * (w + kGap), kTrackInset, w, kHeight};
}

void SegmentedTabs::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, QRectF(rect()), 8, Palette::primary(a, 0.06));
  // Painted before the titles, with the shadow first, so the tile covers its own shadow and the
  // text stays on top.
  if (const QRectF tile = highlightRect(); !tile.isEmpty()) {
    QPainterPath shape;
    shape.addRoundedRect(tile, 6, 6);
    look::paintSoftShadow(p, shape, QColor(0, 0, 0, int(std::lround(255 * 0.12))), 1.5, QPointF(0, 0.5));
    look::fillRounded(p, tile, 6, Palette::segmentSelected.in(a));
  }
  for (int i = 0; i < items_.size(); ++i) {
    const QRectF r = tabRect(i);
    // Follows selected_, not the tile, so the new title changes weight at once while the tile is
    // still gliding.
    const bool on = items_[i] == selected_;
    p.setFont(gfx::uiFont(kTextPx, on ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    p.setPen(on ? Palette::primary(a) : Palette::secondary(a));
    p.drawText(r, Qt::AlignCenter,
               QFontMetricsF(p.font()).elidedText(items_[i], Qt::ElideRight, std::max(0.0, r.width() - 8)));
  }
}

void SegmentedTabs::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < items_.size(); ++i)
    if (tabRect(i).contains(event->position())) {
      // The already selected tab is reported too, and a release in a gap reports nothing.
      // Returning straight after the call means the loop never goes on over a list the callback
      // may have replaced.
      if (onSelect_) onSelect_(items_[i]);
      return;
    }
}

}  // namespace pellavo
