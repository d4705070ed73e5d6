/*
 * Draws a row of equally wide tabs on a rounded track and reports clicks. Tabs are known by their
 * text, both for the selection and in the callback. A click does not move the selection: the owner
 * hears of it through the callback and answers with setSelected(). Painting and hit testing share
 * tabRect(), so they can't drift apart.
 */
#include "studio/look/SegmentedTabs.h"

#include "platform/gfx/UiFont.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"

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
}

void SegmentedTabs::setSelected(const QString& selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

// The selection is left as it is. If its text is not among the new items, no tab is drawn as
// selected.
void SegmentedTabs::setItems(const QStringList& items) {
  if (items_ == items) return;
  items_ = items;
  updateGeometry();
  update();
}

QSize SegmentedTabs::sizeHint() const {
  // Every text is measured in the heavier selected weight, so the hint doesn't change with the
  // selection. Texts 40 and 60 wide give 4 + 2 + 60 + 80 = 146.
  const QFontMetricsF semibold(gfx::uiFont(kTextPx, gfx::UiWeight::semibold));
  double width = 2 * kTrackInset + kGap * std::max<qsizetype>(0, items_.size() - 1);
  for (const QString& item : items_) width += semibold.horizontalAdvance(item) + 2 * kPadding;
  return {int(std::ceil(width)), int(kHeight + 2 * kTrackInset)};
}

// At 24 per tab the row can shrink far below its hint, and the texts are then elided.
QSize SegmentedTabs::minimumSizeHint() const { return {int(items_.size() * 24), int(kHeight + 2 * kTrackInset)}; }

QRectF SegmentedTabs::tabRect(int index) const {
  if (items_.isEmpty()) return {};
  const double n = double(items_.size());
  // Three tabs in a width of 200 get (200 - 4 - 4) / 3 = 64 each, and the second starts at 2 + 66
  // = 68. The max keeps a very narrow row from giving negative widths.
  const double w = std::max(0.0, (width() - 2 * kTrackInset - kGap * (n - 1)) / n);
  return {kTrackInset + index * (w + kGap), kTrackInset, w, kHeight};
}

void SegmentedTabs::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, QRectF(rect()), 8, Palette::primary(a, 0.06));
  for (int i = 0; i < items_.size(); ++i) {
    const QRectF r = tabRect(i);
    const bool on = items_[i] == selected_;
    if (on) {
      // A soft black shadow of 12 %, 1.5 wide, half a point down: three
      // widening rings whose alphas add up to the full 12 % under the tile.
      for (int ring = 3; ring >= 1; --ring) {
        // The widest ring is painted first, 1.5 beyond the tile, and each has an alpha of 10 out
        // of 255. They overlap under the tile and thin out towards the rim.
        const double grow = 0.5 * ring;
        look::fillRounded(p, r.translated(0, 0.5).adjusted(-grow, -grow, grow, grow), 6 + grow,
                          QColor(0, 0, 0, int(std::lround(255 * 0.12 / 3))));
      }
      look::fillRounded(p, r, 6, Palette::segmentSelected.in(a));
    }
    p.setFont(gfx::uiFont(kTextPx, on ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    p.setPen(on ? Palette::primary(a) : Palette::secondary(a));
    p.drawText(r, Qt::AlignCenter,
               QFontMetricsF(p.font()).elidedText(items_[i], Qt::ElideRight, std::max(0.0, r.width() - 8)));
  }
}

void SegmentedTabs::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A release on the track's rim or in a gap hits no tab and is ignored. The selected tab reports
  // its click like the others.
  for (int i = 0; i < items_.size(); ++i)
    if (tabRect(i).contains(event->position())) {
      if (onSelect_) onSelect_(items_[i]);
      return;
    }
}

}  // namespace pellavo
