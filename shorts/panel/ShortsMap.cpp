// The video map: the whole recording as a strip of candidate blocks, a heat
// curve and event dots, with a time ruler under it.

#include "shorts/panel/ShortsResults.h"

#include "platform/gfx/UiFont.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace pellavo::shorts {

// Nothing of the map is cached here: painting, clicks and tooltips each ask mapBlocks for the
// blocks again, so a repaint on changed is enough to follow new results.
VideoMap::VideoMap(ShortsCenter& center, const PanelTones& palette, std::function<void(const QUuid&)> select,
                   QWidget* parent)
    : QWidget(parent), center_(center), p_(palette), select_(std::move(select)) {
  setMouseTracking(true);
  connect(&center_, &ShortsCenter::changed, this, qOverload<>(&QWidget::update));
}

// Turns a block's start and end into pixels along the width. With a width of 600 and a span of
// 1200, a block from 300 to 330 runs from x = 150 to 165. One from 300 to 306 would be 3 wide and
// is widened to 6, so a very short moment can still be seen and clicked.
QRectF VideoMap::blockRect(const MapBlock& block) const {
  const double W = width(), L = mapSpan(center_.mapLength);
  const double x = W * block.a / L;
  return QRectF(x, 0, std::max(W * block.b / L - x, 6.0), kStrip);
}

// A press on the ruler or between blocks selects nothing, but the event stays accepted and so does
// not travel on to the parent widget.
void VideoMap::mousePressEvent(QMouseEvent* e) {
  if (!stripRect().contains(e->position())) return;
  // The front-most block under the click wins, as it is drawn last.
  const auto blocks = mapBlocks(center_.results);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    if (blockRect(*it).contains(e->position())) {
      if (select_) select_(it->c.id);
      return;
    }
}

bool VideoMap::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    QString text;
    if (stripRect().contains(help->pos())) {
      text = localized("Videonun haritası: eğri ses, sohbet ve kahkaha yoğunluğu; numaralı aralıklar bulunan anlar");
      const auto blocks = mapBlocks(center_.results);
      // The same back-to-front search as a click makes, so the tip names the block that a click
      // there would select.
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if (blockRect(*it).contains(help->pos())) {
          text = it->c.title;
          break;
        }
    }
    // The text is empty off the strip, and also over a block whose title is empty; both take down
    // a tip still showing.
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(e);
}

// Paints from back to front: strip, blocks, heat curve and event dots inside a rounded clip, then
// the ruler once the clip is lifted.
void VideoMap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double W = width(), H = kStrip, L = mapSpan(center_.mapLength);
  const QColor ink = inkColor(p_);
  const auto inkAt = [&](double k) { return shade(p_, 0.96, 0.9, k); };
  QPainterPath strip;
  strip.addRoundedRect(stripRect(), 5, 5);
  p.fillPath(strip, shade(p_, 0.028, 0.03));
  p.save();
  p.setClipPath(strip);
  const ShortFinder::Candidate* chosen = selectedCandidate(center_);
  for (const MapBlock& b : mapBlocks(center_.results)) {
    const QRectF r = blockRect(b);
    const bool selected = chosen && chosen->id == b.c.id;
    p.fillRect(r, inkAt(selected ? 0.14 : 0.055));
    p.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2),
               selected ? (p_.dark() ? QColor(Qt::white) : QColor(Qt::black)) : inkAt(0.35));
    // A block narrower than 16 keeps its fill and base line but drops the label, which has no room
    // there.
    if (r.width() >= 16) {
      p.setFont(gfx::uiFont(9, gfx::UiWeight::semibold));
      p.setPen(selected ? ink : secondaryColor(p_));
      gfx::drawDigitText(p, QRectF(r.left() + 3, r.top() + 2, r.width() - 3, 12), Qt::AlignLeft | Qt::AlignTop,
                         blockLabel(b));
    }
  }
  // One sample makes no line, and n - 1 below would divide by zero.
  if (center_.heat.size() >= 2) {
    const size_t n = center_.heat.size();
    const double y0 = H - 3, A = H - 16;
    QPainterPath curve;
    for (size_t i = 0; i < n; ++i) {
      // A heat of 0 lies at H - 3 and a heat of 1 at (H - 3) - (H - 16) = 13, whatever the strip's
      // height.
      const QPointF pt(double(i) * W / double(n - 1), y0 - center_.heat[i] * A);
      if (i == 0) curve.moveTo(pt);
      else curve.lineTo(pt);
    }
    // The fill closes a copy down to the base line; the curve itself stays open, so its stroke
    // does not run along the sides and base.
    QPainterPath area = curve;
    area.lineTo(W, y0);
    area.lineTo(0, y0);
    area.closeSubpath();
    p.fillPath(area, inkAt(0.07));
    p.strokePath(curve, QPen(inkAt(0.45), 1));
  }
  for (const ShortsCenter::Mark& m : center_.marks) {
    QColor c = inkAt(0.8);
    if (m.kind == QLatin1String("laugh")) c = QColor::fromRgbF(1, 0.84f, 0.2f);
    else if (m.kind == QLatin1String("support")) c = adaptiveGreen(p_.dark());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(W * m.t / L - 2, H - 2, 4, 4));
  }
  p.restore();

  // The ruler: its times are read to find a moment, so they take the
  // secondary text's strength, not the faint ticks'.
  const double top = kStrip + kGap;
  p.setFont(gfx::uiFont(9.5, gfx::UiWeight::medium));
  const QColor text = secondaryColor(p_);
  for (double t : tickTimes(L)) {
    const double x = t / L * W;
    // Ticks in the last 34 pixels are left out, as the span's own time stands right-aligned there.
    // At a width of 400, a tick at x = 370 is skipped. Zero is kept at any width.
    if (!(x <= W - 34 || t == 0)) continue;
    p.fillRect(QRectF(x, top + 3, 1, 6), faintColor(p_));
    p.setPen(text);
    gfx::drawDigitText(p, QRectF(x + 5, top, 60, kRuler), Qt::AlignLeft | Qt::AlignVCenter, formatMinutesSeconds(t));
  }
  p.setPen(text);
  gfx::drawDigitText(p, QRectF(0, top, W, kRuler), Qt::AlignRight | Qt::AlignVCenter, formatMinutesSeconds(L));
}

}  // namespace pellavo::shorts
