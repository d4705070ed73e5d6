/*
 * Paints the sheet's pictures with QPainter and drives their motion. Setters store state and ask
 * for a repaint; the paint events derive everything else from that state, so an animation has only
 * to change one number and call update(). The card maps its angle to a perspective transform and a
 * choice of face, and caches the costly blurred code. The key grid repaints on a timer while it
 * chases and reads the clock for each frame, so a late or dropped frame does not slow the chase.
 */
#include "control/remote/views/DeckPictures.h"

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/widgets/BrandMark.h"
#include "studio/widgets/MotionSteps.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr int kDeckBox = 168;
// 1 January 2001 UTC in Unix seconds: the chase counts its time from there.
constexpr double kChaseEpoch = 978'307'200.0;

// The card's turn about its vertical axis with perspective 0.45 and no depth
// offset: the near edge grows and the far one shrinks.
QTransform cardTurn(double angle, double w, double h) {
  const double radians = qDegreesToRadians(angle);
  QTransform turn;
  turn.translate(w / 2, h / 2);
  QTransform perspective;
  // The third column makes the divisor depend on x. At 30° the right edge (x = w/2) is divided by
  // 1 - 0.45 * 0.5 / 2 = 0.8875 and grows, while the left is divided by 1.1125 and shrinks.
  perspective.setMatrix(std::cos(radians), 0, -0.45 * std::sin(radians) / w, 0, 1, 0, 0, 0, 1);
  // QTransform applies the left factor first, and translate() acts before what is already there. A
  // point is therefore moved to the centre, turned, then moved back.
  turn = perspective * turn;
  turn.translate(-w / 2, -h / 2);
  return turn;
}

// Scales a painter about the centre of `rect`.
void scaleAbout(QPainter& p, const QRectF& rect, double scale) {
  if (scale == 1) return;
  p.translate(rect.center());
  p.scale(scale, scale);
  p.translate(-rect.center());
}

}  // namespace

QEasingCurve deckDelayedEaseOut(double delay, double duration) {
  const double total = delay + duration;
  if (total <= 0) return QEasingCurve(QEasingCurve::Linear);
  // The delay as a share of the whole curve: 0.15 s before 0.7 s gives d = 0.176, and the ease-out
  // is squeezed into the remaining 0.824. Without a delay the flat segment would have no length,
  // so it is left out.
  const double d = delay / total;
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // Flat until the delay has passed, then the standard ease-out (0, 0, 0.58, 1).
  if (d > 0) curve.addCubicBezierSegment(QPointF(d / 3, 0), QPointF(2 * d / 3, 0), QPointF(d, 0));
  curve.addCubicBezierSegment(QPointF(d, 0), QPointF(d + 0.58 * (1 - d), 1), QPointF(1, 1));
  return curve;
}

QEasingCurve deckEaseIn() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
  return curve;
}

QVariantAnimation* deckAnimate(QObject* owner, const QByteArray& key, double from, double to, const QEasingCurve& curve,
                               double seconds, std::function<void(double)> step) {
  // The motion supplies the length; its own easing is replaced below by `curve`. The returned
  // animation may be null, so callers must check it before use.
  const Motion timed{Motion::Kind::easeOut, 0, 0, seconds};
  QVariantAnimation* run =
      animate(owner, key, from, to, timed, [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
  if (run) run->setEasingCurve(curve);
  return run;
}

QPixmap deckIcon(int side, double ratio) {
  QPixmap icon(QSize(side, side) * ratio);
  icon.setDevicePixelRatio(ratio);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF square(0, 0, side, side);
  QPainterPath outline;
  // The quarter-point inset keeps the outer half of the 0.5-point outline inside the pixmap. The
  // corner radius scales with the side: 9.5 at 40 points.
  outline.addRoundedRect(square.adjusted(0.25, 0.25, -0.25, -0.25), side * 9.5 / 40, side * 9.5 / 40);
  QLinearGradient ground(square.topLeft(), square.bottomLeft());
  ground.setColorAt(0, QColor(0x2A, 0x2A, 0x2E));
  ground.setColorAt(1, QColor(0x0E, 0x0E, 0x10));
  p.fillPath(outline, ground);
  const double inset = side * 0.32;
  p.fillPath(pellavoMark(square.adjusted(inset, inset, -inset, -inset), 1), QColor(0x32, 0xD7, 0x4B));
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1), 0.5));
  p.drawPath(outline);
  return icon;
}

// ---- QRFlip

QRFlip::QRFlip(QWidget* parent) : QWidget(parent) { setFixedSize(kDeckBox, kDeckBox); }

void QRFlip::setFaces(std::optional<QImage> front, std::optional<QImage> back, bool dimBack) {
  // The blurred copy needs no reset here, because painting compares the image's cache key and size
  // before reusing it.
  front_ = std::move(front);
  back_ = std::move(back);
  dimBack_ = dimBack;
  update();
}

void QRFlip::turnTo(double angle, const Motion* motion) {
  // A turn already under way to the same face goes on, whoever asks again.
  if (angle == target_) return;
  target_ = angle;
  if (!motion) {
    // A turn still running would go on writing angle_ and pull the card away from where it was
    // just put.
    stopMotion(this, "turn");
    angle_ = angle;
    update();
    return;
  }
  // Starts from the angle now on screen, so a card on its way to 180° that is sent back at 70°
  // turns from 70° without a jump.
  animate(this, "turn", angle_, angle, *motion, [this](const QVariant& v) {
    angle_ = v.toDouble();
    update();
  });
}

void QRFlip::setPresence(DeckPresence presence) {
  if (presence == presence_) return;
  presence_ = presence;
  update();
}

QImage QRFlip::dimmedFace(const QImage& code, int side, double ratio) {
  if (code.isNull() || side <= 0) return {};
  // The code at its drawn size without smoothing, then blurred the way the face shows it.
  const QImage sharp = code.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                           .scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const Picture picture = Picture::fromImage(sharp);
  if (picture.isEmpty()) return {};
  const PictureRenderer renderer(WorkingSpace::srgb, 1);
  const Picture blurred = picture.gaussianBlurred(5 * ratio);
  // The extent is larger than the code by the reach of the blur. The paint event works out the
  // overhang from this width, so cropping here would change how the face is placed.
  return renderer.renderImage(blurred, blurred.extent());
}

void QRFlip::paintEvent(QPaintEvent*) {
  if (presence_.opacity <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::min(presence_.opacity, 1.0));
  const double w = width(), h = height();
  scaleAbout(p, rect(), presence_.scale);
  const bool back = showsBack(angle_);
  // Edge-on the card has no width.
  if (std::abs(std::cos(qDegreesToRadians(angle_))) < 0.01) return;
  QTransform turn = cardTurn(angle_, w, h);
  if (back) {
    // The back face reads correctly once the card has turned past the edge.
    QTransform mirror;
    // Maps x to w - x before the turn is applied. Past 90° the cosine is negative and flips the
    // picture, and this second flip makes the code readable again.
    mirror.translate(w, 0);
    mirror.scale(-1, 1);
    turn = mirror * turn;
  }
  p.setTransform(turn, true);
  const double radius = 33.6 * std::min(w, h) / 168.0;
  const QRectF card(0, 0, w, h);
  QPainterPath outline;
  outline.addRoundedRect(card, radius, radius);
  p.fillPath(outline, Qt::white);
  const std::optional<QImage>& face = back ? back_ : front_;
  if (face) {
    const double inset = 16.8 * std::min(w, h) / 168.0;
    const double side = std::min(w, h) - 2 * inset;
    const QRectF square(card.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    p.save();
    if (back && dimBack_) {
      const double ratio = devicePixelRatioF();
      const int pixels = int(std::lround(side * ratio));
      // Blurring is done again only for another image or another pixel size, not for each frame of
      // a turn or fade.
      if (dimmedKey_ != face->cacheKey() || dimmedSide_ != pixels) {
        dimmed_ = dimmedFace(*face, pixels, ratio);
        dimmedKey_ = face->cacheKey();
        dimmedSide_ = pixels;
      }
      // The blur reaches past the code; its spill stays on the card.
      const double spill = (dimmed_.width() - pixels) / (2 * ratio);
      p.setClipPath(outline);
      // Multiplied into the current opacity so that the dimmed code still fades with the card: at
      // half presence it is drawn at 0.15.
      p.setOpacity(p.opacity() * 0.3);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.drawImage(square.adjusted(-spill, -spill, spill, spill), dimmed_);
    } else {
      // Smoothing would soften the edges of the code's squares when it is scaled up.
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(square, *face);
    }
    p.restore();
  }
  p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.08), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ---- DeckKeys

QPainterPath pellavoMark(const QRectF& rect, double progress) {
  const double size = std::min(rect.height() / 2, rect.width() / 1.34);
  // Each arc gets half of the progress: at 0.75 the first is complete and the second is at 2 *
  // 0.75 - 1 = 0.5. Winding fill is set because odd-even filling would leave a hole wherever the
  // two overlap.
  QPainterPath mark = markArcPoints(false, 40, rect.center(), size, std::min(2 * progress, 1.0));
  if (progress > 0.5) mark.addPath(markArcPoints(true, 40, rect.center(), size, 2 * progress - 1));
  mark.setFillRule(Qt::WindingFill);
  return mark;
}

DeckKeys::DeckKeys(QWidget* parent) : QWidget(parent), frames_(new QTimer(this)) {
  setFixedSize(kDeckBox, kDeckBox);
  frames_->setInterval(34);  // at most 30 frames a second
  connect(frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

bool DeckKeys::animating() const { return frames_->isActive(); }

void DeckKeys::setMode(Mode mode, bool still, bool appears) {
  // Must be worked out before mode_ is overwritten. Setting `lit` again without `appears` leaves a
  // drawing under way, or a finished mark, as it is.
  const bool entersLit = mode == Mode::lit && (mode_ != Mode::lit || appears);
  mode_ = mode;
  still_ = still;
  // A hidden grid only records the mode; showEvent starts the timer once it is on screen.
  if (mode_ == Mode::chase && !still_ && isVisible()) frames_->start();
  else frames_->stop();
  if (entersLit) {
    stopMotion(this, "mark");
    drawn_ = 0;
    if (still_) {
      drawn_ = 1;
    } else {
      // 0.15 s of nothing, then the mark draws in over 0.7 s.
      deckAnimate(this, "mark", 0, 1, deckDelayedEaseOut(0.15, 0.7), 0.85, [this](double v) {
        drawn_ = std::clamp(v, 0.0, 1.0);
        update();
      });
    }
  }
  update();
}

void DeckKeys::showEvent(QShowEvent*) {
  if (mode_ == Mode::chase && !still_) frames_->start();
}

void DeckKeys::hideEvent(QHideEvent*) { frames_->stop(); }

void DeckKeys::setPresence(DeckPresence presence) {
  if (presence == presence_) return;
  presence_ = presence;
  update();
}

double DeckKeys::keyLight(Mode mode, int index, double t) {
  // Clockwise from the top left; the centre key (4) has no place in the ring.
  static constexpr int ring[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
  if (mode != Mode::chase || index < 0 || index > 8 || ring[index] < 0) return 0;
  // The head passes 9 keys a second, so a lap of 8 takes about 0.89 s. At t = 0.42 it stands at
  // 3.78: key 5 (ring place 3) is 0.78 behind and lit at about 0.62, key 2 at about 0.24 and key 1
  // at about 0.02.
  double head = std::fmod(9 * t, 8.0);
  // fmod keeps the sign of its argument, so a negative time would give a negative head.
  if (head < 0) head += 8;
  double d = head - ring[index];
  // Measures backwards across the seam: with the head at 0.5, place 7 is 1.5 behind, not 6.5
  // ahead, and so belongs to the tail.
  if (d < 0) d += 8;
  return d < 3 ? std::pow(1 - d / 3, 1.6) : 0;
}

double DeckKeys::frameTime() const { return still_ ? kStillTime : StudioMotion::clockSeconds() - kChaseEpoch; }

void DeckKeys::paintEvent(QPaintEvent*) {
  if (presence_.opacity <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::min(presence_.opacity, 1.0));
  scaleAbout(p, rect(), presence_.scale);
  const double scale = std::min(width(), height()) / 168.0;
  // From here on all measures are in a 168-unit square, whatever the widget's size.
  p.scale(scale, scale);
  const auto grey = [](double level) { return QColor::fromRgbF(float(level), float(level), float(level)); };
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, 168, 168), 33.6, 33.6);
  p.fillPath(body, grey(0.055));
  // Read once per frame so that all nine keys are lit for the same moment.
  const double t = frameTime();
  constexpr double size = 33.04;
  for (int i = 0; i < 9; ++i) {
    // Keys of 33.04 at steps of 42.28 leave gaps of 9.24, and the last ends at 142.8, which gives
    // the same 25.2 margin as the first.
    const QPointF corner(25.2 + (i % 3) * 42.28, 25.2 + (i / 3) * 42.28);
    const bool litCentre = i == 4 && mode_ == Mode::lit;
    QPainterPath base;
    base.addRoundedRect(QRectF(corner, QSizeF(size, size)), 0.24 * size, 0.24 * size);
    p.fillPath(base, grey(litCentre ? 0.62 : 0.09));
    // The cap is 6% shorter than its base, so about 2 units of the base show beneath it as the
    // key's edge.
    const QRectF capRect(corner, QSizeF(size, 0.94 * size));
    QPainterPath cap;
    cap.addRoundedRect(capRect, 0.24 * size, 0.24 * size);
    // Levels run from 0.17 for an unlit key to 0.89 at the head, which leaves pure white to the
    // lit centre key.
    p.fillPath(cap, litCentre ? QColor(Qt::white) : grey(0.72 * keyLight(mode_, i, t) + 0.17));
    if (i == 4 && mode_ != Mode::chase) {
      const double side = 0.42 * size;
      const QRectF square(capRect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
      // Asleep, the mark is whole and dim; lit, it follows drawn_ and is dark against the white
      // cap. During the chase the centre key stays blank.
      p.fillPath(pellavoMark(square, mode_ == Mode::lit ? drawn_ : 1.0), grey(mode_ == Mode::lit ? 0.06 : 0.36));
    }
  }
}

}  // namespace pellavo
