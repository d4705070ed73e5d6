#include "studio/widgets/MeterLEDs.h"

#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo {

MeterLEDs::MeterLEDs(std::function<float()> db, bool active, int columns, QWidget* parent)
    : QWidget(parent), db_(std::move(db)), active_(active), columns_(std::max(columns, 0)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  MeterClock::shared().join(this, this);
}

MeterLEDs::~MeterLEDs() { MeterClock::shared().leave(this); }

int MeterLEDs::segmentsFor(double height) {
  // A height that is not finite, or too low for one segment, still shows one;
  // the count is bounded before it becomes an integer.
  if (!std::isfinite(height)) return 1;
  const double n = std::floor((height + kGap) / (kSegment + kGap));
  return int(std::clamp(n, 1.0, double(kMostSegments)));
}

int MeterLEDs::litCount(float db, bool active, int segments) {
  if (!active || !std::isfinite(db) || segments <= 0) return 0;
  const double level = std::clamp((double(db) + 60.0) / 60.0, 0.0, 1.0);
  return int(std::round(level * segments));
}

int MeterLEDs::band(int j, int segments) {
  const double p = double(j) / segments;
  return p < 0.72 ? 0 : p < 0.9 ? 1 : 2;
}

void MeterLEDs::setDb(std::function<float()> db) {
  db_ = std::move(db);
  refresh();
}

void MeterLEDs::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  repaint();
  refresh();
}

void MeterLEDs::setColumns(int columns) {
  columns = std::max(columns, 0);
  if (columns == columns_) return;
  columns_ = columns;
  repaint();
}

void MeterLEDs::meterTick() { refresh(); }
void MeterLEDs::showEvent(QShowEvent*) { refresh(); }
void MeterLEDs::resizeEvent(QResizeEvent*) { refresh(); }

void MeterLEDs::refresh() {
  const int lit = litCount(active_ && db_ ? db_() : -90.0f, active_, segmentsFor(height()));
  if (lit == lit_) return;
  lit_ = lit;
  repaint();
}

void MeterLEDs::repaint() {
  ++repaintsAsked_;
  update();
}

void MeterLEDs::prepareColumns(double w, double h, Appearance a) {
  const qreal ratio = devicePixelRatioF();
  if (columnSize_ == QSizeF(w, h) && columnAppearance_ == a && columnRatio_ == ratio) return;
  columnSize_ = QSizeF(w, h);
  columnAppearance_ = a;
  columnRatio_ = ratio;
  const int n = segmentsFor(h);
  const QColor colours[3] = {Palette::on(), Palette::warning.in(a), Palette::live()};
  const QColor dark = Palette::primary(a, 0.1 / 0.85);
  for (const bool lit : {true, false}) {
    QPixmap column(QSize(int(std::ceil(w * ratio)), int(std::ceil(h * ratio))));
    column.setDevicePixelRatio(ratio);
    column.fill(Qt::transparent);
    QPainter p(&column);
    p.setRenderHint(QPainter::Antialiasing);
    for (int j = 0; j < n; ++j) {
      const QRectF seg(0, h + kGap - (j + 1) * (kSegment + kGap), w, kSegment);
      look::fillRounded(p, seg, 1, lit ? colours[band(j, n)] : dark);
    }
    p.end();
    (lit ? litColumn_ : darkColumn_) = column;
  }
}

void MeterLEDs::paintEvent(QPaintEvent*) {
  if (columns_ == 0) return;
  QPainter p(this);
  const double h = height();
  const int lit = std::max(lit_, 0);
  const double w = (width() - kColumnGap * (columns_ - 1)) / columns_;
  if (w <= 0 || h <= 0) return;
  prepareColumns(w, h, appearanceOf(this));
  // Segments at or above this line are dark, those below it lit.
  const double split = lit == 0 ? h : std::max(0.0, h + kGap - lit * (kSegment + kGap));
  const qreal r = columnRatio_;
  for (int k = 0; k < columns_; ++k) {
    const double x = k * (w + kColumnGap);
    p.drawPixmap(QRectF(x, 0, w, split), darkColumn_, QRectF(0, 0, w * r, split * r));
    p.drawPixmap(QRectF(x, split, w, h - split), litColumn_, QRectF(0, split * r, w * r, (h - split) * r));
  }
}

}  // namespace pellavo
