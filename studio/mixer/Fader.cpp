/*
 * Turns pointer heights into a gain and paints a cap at the matching place. Two gains are kept:
 * db_ is the value in force and drawn_ is where the cap stands. A press or drag sets both and
 * hands the gain to changed_, while setDb sets both without calling it. A double click sets db_ at
 * once and lets drawn_ follow in steps, so the two differ during the glide.
 */
#include "studio/mixer/Fader.h"

#include "studio/widgets/StudioMotion.h"
#include "studio/mixer/MixerMath.h"
#include "studio/mixer/MixerPaint.h"
#include "support/Localized.h"

#include <QMouseEvent>
#include <QPainter>

namespace pellavo {

Fader::Fader(float db, float lo, float hi, std::function<void(float)> changed, QWidget* parent)
    : QWidget(parent), db_(db), lo_(lo), hi_(hi), changed_(std::move(changed)), drawn_(db) {
  setFixedWidth(40);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setToolTip(localized("Ses düzeyi. Turuncu çentik normal düzeydir; çift tıkla oraya döner."));
}

void Fader::setDb(float db) {
  if (db == db_ && db == drawn_) return;
  db_ = db;
  drawn_ = db;
  update();
}

double Fader::thumbTop() const { return mixer::faderThumbTop(drawn_, lo_, hi_, height()); }

void Fader::drag(double y) {
  const float v = mixer::faderDragValue(y, lo_, hi_, height());
  db_ = v;
  drawn_ = v;
  update();
  if (changed_) changed_(v);
}

void Fader::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) drag(e->position().y());
}

void Fader::mouseMoveEvent(QMouseEvent* e) {
  // In a move event button() is empty, so the held buttons are tested instead.
  if (e->buttons() & Qt::LeftButton) drag(e->position().y());
}

void Fader::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Qt delivers the first click as an ordinary press, so the cap has already jumped to the pointer
  // and that gain was reported; the glide starts from there.
  const float from = drawn_;
  db_ = 0;
  if (changed_) changed_(0);
  animate(this, "cap", double(from), 0.0, StudioMotion::snappy, [this](const QVariant& v) {
    drawn_ = float(v.toDouble());
    update();
  });
}

void Fader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double w = width();
  const double cx = w / 2;
  const double travel = mixer::faderTravel(height());
  const double half = mixer::kThumbHeight / 2;
  for (float m : kMarks) {
    // Marks share the line of the cap's centre: in a range of -60…12, the -24 mark gets 36/72 =
    // 0.5 and sits halfway down the travel. hi_ must differ from lo_.
    const double top = half + travel * (1 - double(m - lo_) / double(hi_ - lo_));
    p.fillRect(QRectF(cx - 11, top, 22, 1), Palette::primary(a, 0.14));
  }
  const QRectF slot(cx - 2.5, 0, 5, height());
  look::fillRounded(p, slot, 2.5, Palette::slot.in(a));
  mixer::edge(p, slot, 2.5, Palette::primary(a, 0.08), 0.5);
  const QRectF cap(cx - 17, thumbTop(), 34, mixer::kThumbHeight);
  const double zero = mixer::faderThumbTop(0, lo_, hi_, height()) + half - 1;
  // The unity notch is as wide as the cap: just above or below it, its ends peeked out
  // at the cap's edge like a second cap behind the first, so it goes while the cap is that close.
  if (zero + 2 < cap.top() - 3 || zero > cap.bottom() + 3 || (zero >= cap.top() + 1 && zero + 2 <= cap.bottom() - 1)) {
    // With the cap's top at 100, a notch at 94 ends at 96 and is drawn; one at 95 ends at 97 and
    // is left out. A notch well inside the cap is painted too, and the cap drawn later covers it.
    p.fillRect(QRectF(cx - 6 - 9, zero, 9, 2), Palette::ink.in(a));
    p.fillRect(QRectF(cx + 6, zero, 9, 2), Palette::ink.in(a));
  }

  // Shadow: radius 4, 2 points down.
  for (int i = 4; i >= 1; --i)
    look::fillRounded(p, cap.translated(0, 2).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), 5 + i * 0.5,
                      withOpacity(Palette::capShadow.in(a), 0.18));
  QLinearGradient g(cap.topLeft(), cap.bottomLeft());
  g.setColorAt(0, Palette::capTop.in(a));
  g.setColorAt(0.5, Palette::capMiddle.in(a));
  g.setColorAt(1, Palette::capBottom.in(a));
  look::fillRounded(p, cap, 5, g);
  mixer::edge(p, cap, 5, Palette::primary(a, 0.25));
  look::fillRounded(p, QRectF(cx - 10, cap.center().y() - 1, 20, 2), 1, Palette::capLine.in(a));
}

}  // namespace pellavo
