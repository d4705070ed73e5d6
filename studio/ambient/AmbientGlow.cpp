#include "studio/ambient/AmbientGlow.h"

#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "studio/ambient/AmbientFeed.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "support/ProcessSwitches.h"
#include "support/WorkCounters.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
constexpr double kFadeRepaint = 0.05;  // seconds between a fade's repaints
// Rows blended at a time: Qt hands a blend taller than about 96 rows to its
// pooled threads, whose wake-ups cost more than the blend itself.
constexpr int kStripRows = 64;

// The part `part` of the glow stretched over `device` pixels, as the smooth
// painter stretches it on the screen, made once per glow: the repaints of a
// fade then only blend it. The part is where it lies, its image's offset.
QImage stretched(const QImage& glow, const QSize& device, const QRect& part, double ratio) {
  QImage out(part.size(), QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int top = 0; top < part.height(); top += kStripRows) {
    p.setClipRect(QRect(0, top, part.width(), std::min(kStripRows, part.height() - top)));
    p.drawImage(QRect(-part.topLeft(), device), glow);
  }
  p.end();
  out.setDevicePixelRatio(ratio);
  out.setOffset(part.topLeft());
  return out;
}

// Draws a stretched part where it lies, device pixel for device pixel, in strips.
void drawStretched(QPainter& p, const QImage& image) {
  const double ratio = image.devicePixelRatio();
  const QPoint at = image.offset();
  for (int top = 0; top < image.height(); top += kStripRows)
    p.drawImage(QPointF(at.x() / ratio, (at.y() + top) / ratio), image,
                QRectF(0, top, image.width(), std::min(kStripRows, image.height() - top)));
}
}  // namespace

AmbientGlow::AmbientGlow(QString sourceID, FrameStore& store, QWidget* parent, AmbientFeed* feed)
    : QWidget(parent),
      sourceID_(std::move(sourceID)),
      store_(store),
      feed_(feed ? *feed : *(ownFeed_ = std::make_unique<AmbientFeed>())) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &AmbientGlow::tick);
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(300);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  // The glow is soft and wide: a fade repainted 20 times a second looks the
  // same as at the screen's rate, and a new glow comes every 400 ms, so the
  // stage would otherwise repaint its widest widget on most frames.
  connect(fade_, &QVariantAnimation::valueChanged, this, [this] {
    const double now = MediaClock::now();
    if (now - fadePaintedAt_ < kFadeRepaint && fade_->currentTime() < fade_->duration()) return;
    fadePaintedAt_ = now;
    update();
  });
  connect(fade_, &QVariantAnimation::finished, this, [this] {
    previous_ = QImage();
    previousStretched_ = Stretch{};
  });
}

AmbientGlow::~AmbientGlow() { leave(); }

void AmbientGlow::setSourceID(QString sourceID) {
  if (sourceID == sourceID_) return;
  sourceID_ = std::move(sourceID);
  lastSerial_ = 0;
  lastGeneration_ = -1;
  shownBytes_.clear();
}

void AmbientGlow::setStrength(double strength) {
  if (strength == strength_) return;
  strength_ = strength;
  update();
}

void AmbientGlow::setCovered(const QRegion& covered) {
  if (covered == covered_) return;
  covered_ = covered;
  update();
}

void AmbientGlow::showEvent(QShowEvent*) { join(); }

void AmbientGlow::hideEvent(QHideEvent*) { leave(); }

void AmbientGlow::join() {
  if (feeding_) return;
  feeding_ = true;
  feed_.join();
  timer_->start(forceLowPower() ? 500 : 400);
  tick();
}

void AmbientGlow::leave() {
  timer_->stop();
  if (!feeding_) return;
  feeding_ = false;
  feed_.leave();
}

void AmbientGlow::tick() {
  if (busy_) return;
  const auto latest = store_.latest(sourceID_);
  if (!latest || !latest->buffer || MediaClock::now() - latest->time >= kStaleSeconds) {
    if (!image_.isNull()) present(std::nullopt);
    shownBytes_.clear();
    return;
  }
  if (sourceID_ == sourceid::program) {
    if (auto snapshot = feed_.ready()) {
      if (snapshot->generation == lastGeneration_) return;
      lastGeneration_ = snapshot->generation;
      if (!pictureChanged(snapshot->bytes, shownBytes_)) return;
      shownBytes_ = snapshot->bytes;
      compute([s = std::move(*snapshot)] { return glowFromBytes(s.bytes.data(), s.width, s.height, s.width * 4); });
      return;
    }
  }
  const PixelBufferRef buffer = latest->buffer;
  if (buffer->serial() == lastSerial_) return;
  lastSerial_ = buffer->serial();
  compute([buffer] { return glowFromBuffer(buffer, true); });
}

void AmbientGlow::compute(std::function<std::optional<QImage>()> work) {
  busy_ = true;
  ++computations_;
  QPointer<AmbientGlow> self(this);
  queue().async([self, work = std::move(work)] {
    auto glow = work();
    onMain([self, glow = std::move(glow)]() mutable {
      if (!self) return;
      self->busy_ = false;
      self->present(std::move(glow));
    });
  });
}

void AmbientGlow::present(std::optional<QImage> image) {
  previous_ = image_;
  previousStretched_ = std::move(imageStretched_);
  imageStretched_ = Stretch{};
  image_ = image.value_or(QImage());
  fade_->stop();
  fade_->start();
  update();
}

bool AmbientGlow::fading() const { return fade_->state() == QAbstractAnimation::Running; }

const QImage& AmbientGlow::stretchedFor(const QImage& glow, Stretch& kept) const {
  const double ratio = devicePixelRatioF();
  const QSize device(std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio))));
  // Only what lies inside the parent can show: a glow wider than the stage
  // keeps no pixels for beyond its edges.
  const QRect inParent =
      parentWidget() ? rect().intersected(QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size())) : rect();
  const QRect part = QRect(int(std::floor(inParent.x() * ratio)), int(std::floor(inParent.y() * ratio)),
                           int(std::ceil(inParent.width() * ratio)) + 1, int(std::ceil(inParent.height() * ratio)) + 1)
                         .intersected(QRect(QPoint(0, 0), device));
  if (part.isEmpty()) {
    kept = Stretch{};
    return kept.image;
  }
  if (kept.image.isNull() || kept.device != device || kept.image.offset() != part.topLeft() ||
      kept.image.size() != part.size() || kept.image.devicePixelRatio() != ratio)
    kept = Stretch{stretched(glow, device, part, ratio), device};
  return kept.image;
}

void AmbientGlow::paintEvent(QPaintEvent* event) {
  if (image_.isNull() && previous_.isNull()) return;
  const QRegion shown = covered_.isEmpty() ? event->region() : event->region() - covered_;
  if (shown.isEmpty()) return;
  static work::Part& painting = work::part(QStringLiteral("monitor glow"));
  const work::Timed timed(painting);
  QPainter p(this);
  if (!covered_.isEmpty()) p.setClipRegion(shown);
  const double t = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
  if (!previous_.isNull() && t < 1) {
    p.setOpacity(strength_ * (1 - t));
    drawStretched(p, stretchedFor(previous_, previousStretched_));
  }
  if (!image_.isNull()) {
    p.setOpacity(strength_ * t);
    drawStretched(p, stretchedFor(image_, imageStretched_));
  }
}

}  // namespace pellavo
