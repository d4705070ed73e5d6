#include "studio/look/SegmentedTabs.h"

#include "platform/gfx/UiFont.h"
#include "studio/look/LookPainting.h"
#include "studio/look/Palette.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pellavo {
namespace {
constexpr double kHeight = 26, kPadding = 10, kTextPx = 11.5, kTrackInset = 2;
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

void SegmentedTabs::setItems(const QStringList& items) {
  if (items_ == items) return;
  items_ = items;
  updateGeometry();
  update();
}

QSize SegmentedTabs::sizeHint() const {
  const QFontMetricsF semibold(gfx::uiFont(kTextPx, gfx::UiWeight::semibold));
  double width = 2 * kTrackInset;
  for (const QString& item : items_) width += semibold.horizontalAdvance(item) + 2 * kPadding;
  return {int(std::ceil(width)), int(kHeight + 2 * kTrackInset)};
}

QSize SegmentedTabs::minimumSizeHint() const { return {int(items_.size() * 24), int(kHeight + 2 * kTrackInset)}; }

QRectF SegmentedTabs::tabRect(int index) const {
  if (items_.isEmpty()) return {};
  const double w = (width() - 2 * kTrackInset) / items_.size();
  return {kTrackInset + index * w, kTrackInset, w, kHeight};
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
      look::fillRounded(p, r.translated(0, 0.5), 6, QColor(0, 0, 0, a == Appearance::dark ? 90 : 28));
      look::fillRounded(p, r, 6, Palette::segmentSelected.in(a));
    }
    p.setFont(gfx::uiFont(kTextPx, on ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
    p.setPen(on ? Palette::primary(a) : Palette::secondary(a));
    p.drawText(r, Qt::AlignCenter,
               QFontMetricsF(p.font()).elidedText(items_[i], Qt::ElideRight, std::max(0.0, r.width() - 8)));
  }
}

void SegmentedTabs::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < items_.size(); ++i)
    if (tabRect(i).contains(event->position())) {
      if (onSelect_) onSelect_(items_[i]);
      return;
    }
}

}  // namespace pellavo
