// The effects lab: the body tracker that follows the program picture and the
// frame history, driven like the studio drives them, with one line a check.

#include "diagnostics/labs/tracking/TrackLab.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "platform/MediaClock.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"
#include "support/Paths.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <thread>

namespace pellavo {

namespace {

constexpr double kWidth = 1920, kHeight = 1080;
constexpr double kFrame = 1.0 / 30;
const RectF kWhole(0, 0, kWidth, kHeight);

struct Checks {
  const LabSay& say;
  int failures = 0;
  void report(bool passed, const QString& text) {
    if (!passed) ++failures;
    say((passed ? QStringLiteral("tamam · ") : QStringLiteral("HATA · ")) + text);
  }
};

// The red of the picture's pixel at (900, 500); -1 for no picture.
double redAt(const PictureRenderer& pictures, const std::optional<Picture>& picture) {
  if (!picture) return -1;
  const QImage pixel = pictures.renderImage(*picture, RectF(900, 500, 1, 1));
  if (pixel.isNull()) return -1;
  return qRed(pixel.pixel(0, 0)) / 255.0;
}

void pause() { std::this_thread::sleep_for(std::chrono::duration<double>(kFrame)); }

}  // namespace

int fxLab(const LabSay& say, const QString& sample) {
  const QString path = sample.isEmpty() ? QDir(Paths::resourcesDir()).filePath(QStringLiteral("labs/standin-1.jpg")) : sample;
  const QImage image = QImageReader(path).read();
  if (image.isNull()) {
    say(QStringLiteral("örnek görsel yok"));
    return 2;
  }
  if (const auto missing = missingModel({QStringLiteral("blazeface_128.onnx"), QStringLiteral("FaceLandmarks.onnx"),
                                         QStringLiteral("palm_detection_lite.onnx"),
                                         QStringLiteral("hand_landmark_lite.onnx")})) {
    say(*missing);
    return 0;
  }
  const double scale = std::max(kWidth / image.width(), kHeight / image.height());
  const Picture face = Picture::fromImage(image).transformed(AffineTransform::scale(scale, scale)).cropped(kWhole);
  const Picture empty = Picture::color({0.2, 0.2, 0.22, 1}).cropped(kWhole);
  const PictureRenderer pictures = labPictureRenderer();
  Checks checks{say};

  BodyTracker tracker;
  double t = MediaClock::now();
  for (int k = 0; k < 45; ++k) {
    tracker.want(t + 0.5, t + 0.5);
    tracker.feed(face.translated(6.0 * k, 0).cropped(kWhole), kWhole, t);
    pause();
    t += kFrame;
  }
  const KitMore moving = tracker.current(t);

  // What the tracker should have followed: the face found directly on the
  // last moving frame, at a third of its size. The tracker's networks serve
  // one analysis at a time, so its queued one ends first.
  tracker.drain();
  std::optional<double> realX;
  if (const PixelBufferRef small = PixelBuffer::make(640, 360, PixelFormat::bgra)) {
    const Picture last = face.translated(6.0 * 44, 0).cropped(kWhole).transformed(AffineTransform::scale(1.0 / 3, 1.0 / 3));
    if (pictures.render(last, *small))
      if (const auto found = tracker.analyze(*small, true, true).face) realX = found->x;
  }

  checks.report(moving.faceOn > 0.9,
                QString::asprintf("yüz bulundu (faceOn %.2f, arama %.0f ms)", double(moving.faceOn), tracker.lastMs()));
  checks.report(moving.eyeL.x < moving.eyeR.x && std::abs(moving.eyeL.y - moving.eyeR.y) < 0.05,
                QString::asprintf("gözler yüzün içinde, sol solda (%.3f < %.3f)", double(moving.eyeL.x),
                                  double(moving.eyeR.x)));
  if (realX)
    checks.report(std::abs(moving.face.x - *realX) < 0.03,
                  QString::asprintf("hareketli yüzü izliyor (takip %.3f, gerçek %.3f)", double(moving.face.x), *realX));
  else
    checks.report(false, QStringLiteral("son karede yüz bulunamadı"));
  checks.report(moving.hand1On < 0.05 && moving.hand2On < 0.05, QStringLiteral("el yokken el görünmüyor"));

  for (int k = 0; k < 24; ++k) {
    tracker.want(t + 0.5, std::nullopt);
    tracker.feed(empty, kWhole, t);
    pause();
    t += kFrame;
  }
  const float faded = tracker.current(t).faceOn;
  checks.report(faded < 0.05, QString::asprintf("yüz kaybolunca söndü (faceOn %.2f)", double(faded)));

  FrameHistory history;
  history.armed = true;
  for (int n = 0; n < 120; ++n)
    history.record(Picture::color({0.25 * (n / 30), 0, 0, 1}).cropped(kWhole), kWhole, 1000 + n / 30.0);
  const double now = 1004;
  const double current = redAt(pictures, history.frame(0.05, now, kWhole));
  const double earlier = redAt(pictures, history.frame(2.5, now, kWhole));
  const double oldest = redAt(pictures, history.frame(3.9, now, kWhole));
  checks.report(std::abs(current - 0.75) < 0.05 && std::abs(earlier - 0.25) < 0.05 && std::abs(oldest) < 0.05,
                QString::asprintf("geçmiş kare yaşa göre (şimdi %.2f, 2,5 sn önce %.2f, 3,9 sn önce %.2f)", current,
                                  earlier, oldest));
  history.armed = false;
  history.record(empty, kWhole, now);
  checks.report(!history.frame(1, now, kWhole), QStringLiteral("kayıt kapanınca bellek bırakıldı"));

  say(checks.failures == 0 ? QStringLiteral("hepsi tamam") : QString::number(checks.failures) + QStringLiteral(" HATA"));
  return 0;
}

}  // namespace pellavo
