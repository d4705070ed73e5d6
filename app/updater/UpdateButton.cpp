/*
 * Shows the offered update as a small capsule and opens its panel on a click. UpdateCenter holds
 * the state: its changed signal runs follow(), which turns the phase into a face through
 * updateButtonFace(), compares it with the face shown so far and starts the motions that lead from
 * one to the other. Painting then draws face_ at the motions' current values. When the offer goes,
 * the old face stays until the button has faded out.
 */
#include "app/updater/UpdateButton.h"

#include "app/updater/ProgressRing.h"
#include "app/updater/UpdateCenter.h"
#include "app/updater/UpdatePanel.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TextRoll.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo::updater {

namespace {
// Sizes in pixels, shared by sizeHint() and paintLabel(): the text begins at 10 + 11 + 6 = 27.
constexpr double kPadding = 10, kHeight = 28, kSpacing = 6, kIcon = 11, kTextPx = 12;

QFont textFont() { return gfx::uiFont(kTextPx, gfx::UiWeight::medium); }

// A clockwise arrow: an open circle from about one o'clock round to twelve,
// with its head at the end.
void paintRestartArrow(QPainter& p, const QRectF& box, const QColor& color) {
  const double line = 1.7;
  const QRectF circle = box.adjusted(line, line, -line, -line);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Qt counts arcs in sixteenths of a degree, clockwise when negative: from 60 degrees, 300
  // clockwise ends at -240, which is the same as 120.
  p.drawArc(circle, 60 * 16, -300 * 16);
  const double r = circle.width() / 2;
  const double angle = 2 * M_PI / 3;  // where the arc ends, at eleven o'clock
  const QPointF end(circle.center().x() + r * std::cos(angle), circle.center().y() - r * std::sin(angle));
  const QPointF along(std::sin(angle), std::cos(angle));  // clockwise on screen
  const QPointF across(along.y(), -along.x());
  QPolygonF head;
  head << end + along * 3.0 << end + across * 2.4 << end - across * 2.4;
  p.setBrush(color);
  p.setPen(QPen(color, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolygon(head);
  p.restore();
}
}  // namespace

UpdateButtonFace updateButtonFace(const UpdateCenter& center) {
  UpdateButtonFace face;
  const UpdatePhase& p = center.phase();
  // Without a known total there is no percentage to show, and the test also keeps the divisions
  // below from dividing by zero.
  if (is<phase::Preparing>(p) || (is<phase::Downloading>(p) && std::get<phase::Downloading>(p).total < 1)) {
    face.icon = UpdateButtonIcon::spinner;
    face.text = localized("Hazırlanıyor");
  } else if (const auto* d = std::get_if<phase::Downloading>(&p)) {
    face.icon = UpdateButtonIcon::ring;
    face.fraction = std::clamp(static_cast<double>(d->received) / static_cast<double>(d->total), 0.0, 1.0);
    // Never 100 while the download still runs.
    const int64_t percent = std::min<int64_t>(99, d->received * 100 / d->total);
    face.text = localized("%%%lld", std::max<int64_t>(0, percent));
  } else if (is<phase::Ready>(p)) {
    face.icon = UpdateButtonIcon::restart;
    face.text = localized("Yeniden Başlat");
  } else {
    face.icon = UpdateButtonIcon::dot;
    face.text = center.mandatory() ? localized("Güncelleme gerekli") : localized("Güncelleme");
  }
  return face;
}

UpdateButton::UpdateButton(UpdateCenter& center, QWidget* parent) : PressButton(0.95, parent), center_(center) {
  setCursor(Qt::PointingHandCursor);
  spin_.setInterval(33);
  // The spinner's angle comes from the clock, so the timer only asks for repaints, about 30 a
  // second.
  connect(&spin_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  // Children of the button, so whoever drives its motions finds them.
  appear_.setParent(this);
  ringMotion_.setParent(this);
  appear_.setDuration(250);
  appear_.setEasingCurve(QEasingCurve::OutCubic);
  appear_.setStartValue(0.0);
  appear_.setEndValue(1.0);
  connect(&appear_, &QVariantAnimation::valueChanged, this, [this] {
    update();
    emit appearanceChanged();
  });
  // Going: the same transition run backwards, then the button hides.
  connect(&appear_, &QAbstractAnimation::finished, this, [this] {
    if (appear_.direction() == QAbstractAnimation::Backward) setVisible(false);
  });
  ringMotion_.setDuration(150);
  connect(&ringMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    ring_ = v.toDouble();
    update();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (panel_ && panel_->isVisible()) panel_->close();
    else openPanel();
  });
  connect(&center_, &UpdateCenter::changed, this, &UpdateButton::follow);
  follow();
  // follow() may just have started the entrance, but a button made while an offer stands is in
  // place at once. With motion off nothing would start it later, so it must already read 1.
  appear_.setCurrentTime(appear_.duration());
}

void UpdateButton::follow() {
  const auto offer = center_.offer();
  const bool was = isVisible() || !testAttribute(Qt::WA_WState_Hidden);
  // face_ is left alone in this branch, so the button keeps its last text while it fades.
  if (!offer) {
    if (panel_) panel_->close();
    if (isHidden()) return;
    // A button whose window is not shown goes without the motion.
    if (!isVisible() || StudioMotion::instant()) return setVisible(false);
    // Further changed signals must not restart the fade from full.
    if (appear_.state() == QAbstractAnimation::Running && appear_.direction() == QAbstractAnimation::Backward) return;
    appear_.stop();
    appear_.setDirection(QAbstractAnimation::Backward);
    appear_.start();
    return;
  }
  if (appear_.direction() == QAbstractAnimation::Backward) {  // offered again while going: come back
    // start() sets the time back to 0, so the reached time is put in afterwards: caught at 100 of
    // 250 ms, the entrance needs 150 more.
    const int at = appear_.currentTime();
    appear_.stop();
    appear_.setDirection(QAbstractAnimation::Forward);
    if (isVisible() && !StudioMotion::instant()) {
      appear_.start();
      appear_.setCurrentTime(at);
    } else {
      // A finished exit left the value at 0, which would paint an invisible button if no entrance
      // follows.
      appear_.setCurrentTime(appear_.duration());
    }
  }
  const UpdateButtonFace face = updateButtonFace(center_);
  // Out of sight the ring jumps; in sight it runs from ring_, the value drawn now, so a change in
  // mid-run does not jerk.
  if (!isVisible()) {
    ringMotion_.stop();
    ring_ = face.fraction;
  } else if (face.fraction != face_.fraction) {
    ringMotion_.stop();
    ringMotion_.setStartValue(ring_);
    ringMotion_.setEndValue(face.fraction);
    ringMotion_.start();
  }
  if (face.text != face_.text && isVisible() && !face_.text.isEmpty()) {
    // A changed text rolls up: the old one rises out as the new one comes from below.
    rollFrom_ = face_.text;
    animate(this, "count", 0.0, 1.0, StudioMotion::snappy, [this](const QVariant& v) {
      roll_ = v.toDouble();
      update();
    });
  }
  // Only now, as the comparisons above need the old face and sizeHint() below needs the new one.
  face_ = face;
  setToolTip(center_.mandatory() ? localized("Bu sürüm artık desteklenmiyor")
                                 : localized("Pellavo %@ çıktı", label(*offer)));
  if (face_.icon == UpdateButtonIcon::spinner) spin_.start();
  else spin_.stop();
  setFixedSize(sizeHint());
  if (isHidden()) {
    setVisible(true);
    if (!was && !StudioMotion::instant()) appear_.start();
  }
  update();
}

QSize UpdateButton::sizeHint() const {
  // Rounded up, so that 37 plus a text of 42.3 gives 80 and the last character is not cut.
  const double width = 2 * kPadding + kIcon + kSpacing + gfx::digitTextWidth(textFont(), face_.text);
  return {static_cast<int>(std::ceil(width)), static_cast<int>(kHeight)};
}

void UpdateButton::paintEvent(QPaintEvent* event) {
  // Comes in scaled from 0.92 about its centre and faded in.
  const double t = appear_.currentValue().toDouble();
  // Moving the centre to the origin, scaling and moving back keeps the centre fixed; at 0.5 the
  // scale is 0.96. From 1 on the base class paints.
  if (t < 1.0) {
    QPainter p(this);
    p.setOpacity(t);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(0.92 + 0.08 * t, 0.92 + 0.08 * t);
    p.translate(-c);
    paintLabel(p, QRectF(rect()));
    return;
  }
  PressButton::paintEvent(event);
}

void UpdateButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setRenderHint(QPainter::Antialiasing);
  look::fillRounded(p, box, look::capsuleRadius(box), Palette::primary(a, 0.06));
  look::strokeInside(p, box, look::capsuleRadius(box), Palette::primary(a, 0.09), 0.75);
  const QRectF icon(box.left() + kPadding, box.center().y() - kIcon / 2, kIcon, kIcon);
  const QColor ink = Palette::primary(a);
  switch (face_.icon) {
    case UpdateButtonIcon::spinner: {
      const double side = kIcon * 0.7;
      SpinRing::paintRing(p, QRectF(icon.center().x() - side / 2, icon.center().y() - side / 2, side, side), ink,
                          QDateTime::currentMSecsSinceEpoch() / 1000.0);
      break;
    }
    case UpdateButtonIcon::ring:
      ProgressRing::paint(p, icon, ring_, ink);
      break;
    case UpdateButtonIcon::restart:
      paintRestartArrow(p, icon, ink);
      break;
    case UpdateButtonIcon::dot: {
      // The offer can be gone while the button still fades out, so it is tested before use. A
      // mandatory one keeps the warning colour even after it was seen.
      QColor dot = center_.mandatory() ? Palette::warning.in(a)
                   : (center_.offer() && center_.isFresh(*center_.offer())) ? Palette::primary(a, 0.9 / 0.85)
                                                                            : Palette::primary(a, 0.35 / 0.85);
      p.setPen(Qt::NoPen);
      p.setBrush(dot);
      p.drawEllipse(QRectF(icon.center().x() - 3, icon.center().y() - 3, 6, 6));
      break;
    }
  }
  p.setFont(textFont());
  p.setPen(ink);
  const double x = icon.right() + kSpacing;
  paintText(p, QRectF(x, box.top(), box.right() - x, box.height()));
}

void UpdateButton::paintText(QPainter& p, const QRectF& box) {
  // A changed text rolls up: the old characters rise out as the new ones come from below.
  paintTextRoll(p, box.adjusted(0, 2, 0, -2), Qt::AlignLeft | Qt::AlignVCenter, rollFrom_, face_.text, roll_,
                RollDirection::up);
}

void UpdateButton::openPanel() {
  const auto offer = center_.offer();
  if (!offer) return;
  if (!panel_) {
    panel_ = new UpdatePanel(*offer, center_, this);
    // Closing deletes the panel, and the QPointer then reads null, so the next click builds a new
    // one from the offer of that time.
    panel_->setAttribute(Qt::WA_DeleteOnClose);
  }
  center_.markSeen();
  const QPoint below = mapToGlobal(QPoint(width() / 2, height() + 6));
  // The width is needed for centring, so the panel takes its size first.
  panel_->adjustSize();
  panel_->move(below.x() - panel_->width() / 2, below.y());
  panel_->show();
}

}  // namespace pellavo::updater
