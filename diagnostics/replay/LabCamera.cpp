/*
 * Makes the test signals of a run: numbered camera pictures and a microphone tone with pauses,
 * both produced by timers on queues of their own. A camera tick draws a picture, files it under
 * its serial and then publishes it, so a program frame can later be traced to a frame number. The
 * list and the index change together under one lock, since readers may be on other threads. The
 * camera must be held by a shared_ptr before start, or its ticks do nothing.
 */
#include "diagnostics/replay/LabCamera.h"

#include "output/takes/Take.h"
#include "output/takes/TakeAudioRecorder.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "support/Paths.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace pellavo::ReplayLab {

QImage labPicture() {
  QImage image(Paths::resourcesDir() + QStringLiteral("/lab-camera.jpg"));
  return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

LabCamera::LabCamera(FrameStore& store) : store_(store), base_(labPicture()) {
  if (base_.isNull()) {
    base_ = QImage(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    base_.fill(QColor::fromRgbF(0.3f, 0.4f, 0.5f));
  }
}

LabCamera::~LabCamera() { stop(); }

void LabCamera::start(double fps) {
  // Set before the timer exists, because produceFrame measures its drawing time from it.
  t0_ = MediaClock::now();
  std::weak_ptr<LabCamera> weak = weak_from_this();
  timer_ = queue_.every(1.0 / fps, [weak] {
    if (auto camera = weak.lock()) camera->produceFrame();
  });
}

void LabCamera::stop() {
  // The exchange empties timer_, so a second stop, such as the destructor's, cancels nothing
  // twice; the empty job below then waits behind a tick already running.
  if (timer_) queue_.cancel(*std::exchange(timer_, std::nullopt));
  queue_.sync([] {});
}

PixelBufferRef LabCamera::draw(int n, double t) const {
  PixelBufferRef buffer = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  if (!buffer) return nullptr;
  // Painted straight into the buffer: premultiplied ARGB32 is BGRA in memory.
  QImage target(buffer->row(0), kWidth, kHeight, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  // The base fills the frame, drifts slowly and breathes, so neighbouring frames differ.
  const double fill = std::max(double(kWidth) / base_.width(), double(kHeight) / base_.height());
  // The smallest factor is 1.07, which leaves at least 44.8 pixels spare at each side and 25.2
  // above and below, more than the drift of 38 and 18, so no black edge shows.
  const double scale = fill * (1.12 + 0.05 * std::sin(0.35 * t));
  const double dx = 38 * std::sin(0.5 * t), dy = 18 * std::cos(0.31 * t);
  painter.save();
  painter.translate(kWidth / 2.0 + dx, kHeight / 2.0 + dy);
  painter.scale(scale, scale);
  painter.drawImage(QPointF(-base_.width() / 2.0, -base_.height() / 2.0), base_);
  // Back to plain pixels, so the label neither drifts nor scales; frame 7 reads 0007.
  painter.restore();

  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(26);
  font.setBold(true);
  painter.setFont(font);
  const QString label = QStringLiteral("KAMERA · kare %1").arg(n, 4, 10, QLatin1Char('0'));
  const QFontMetricsF metrics(font);
  const QRectF text(28, 24, metrics.horizontalAdvance(label), metrics.height());
  painter.fillRect(text.adjusted(-10, -6, 10, 6), QColor(0, 0, 0, 140));
  painter.setPen(Qt::white);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
  painter.end();
  buffer->setOpaque(true);
  return buffer;
}

void LabCamera::produceFrame() {
  const double now = MediaClock::now();
  int n = 0;
  {
    std::lock_guard guard(lock_);
    n = int(frames_.size());
  }
  // Drawn outside the lock, so that frameNumber and frames are not held up meanwhile.
  PixelBufferRef buffer = draw(n, now - t0_);
  if (!buffer) return;
  {
    std::lock_guard guard(lock_);
    // Filed before the store gets the picture, so whoever takes it from there can already find its
    // number.
    index_[buffer->serial()] = int(frames_.size());
    frames_.emplace_back(now, buffer);
  }
  store_.put(buffer, kLabCamera);
}

std::optional<int> LabCamera::frameNumber(const PixelBuffer& picture) const {
  std::lock_guard guard(lock_);
  const auto found = index_.find(picture.serial());
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::pair<double, PixelBufferRef>> LabCamera::frames() const {
  std::lock_guard guard(lock_);
  return frames_;
}

LabMicrophone::LabMicrophone(const std::shared_ptr<Take>& take) : recorder_(take->addLabAudio(QStringLiteral("Mikrofon"))) {
  if (!recorder_) return;
  timer_ = queue_.every(0.01, [this] {
    static thread_local std::mt19937 random(180);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    float block[480 * 2];
    // A step of 80 blocks lasts 0.8 s: blocks 0 to 159 carry the tone, 160 to 239 are silent, and
    // 240 starts again.
    const bool quiet = (count_ / 80) % 3 == 2;
    for (int i = 0; i < 480; ++i) {
      // The phase runs on from block to block and through the silence, so blocks join without a
      // jump in the tone.
      phase_ += 2 * std::numbers::pi * 180 / 48000;
      const float v = quiet ? 0.0f : float(0.25 * std::sin(phase_)) + noise(random);
      block[2 * i] = block[2 * i + 1] = v;
    }
    ++count_;
    recorder_->append(block, 480);
  });
}

LabMicrophone::~LabMicrophone() { stop(); }

void LabMicrophone::stop() {
  if (timer_) queue_.cancel(*std::exchange(timer_, std::nullopt));
  queue_.sync([] {});
}

}  // namespace pellavo::ReplayLab
