#pragma once
// A soft, blurred, colour-boosted halo of a live picture, shown behind a
// monitor so that the monitor seems to light the room around it. The view
// samples its source a few times a second while it is shown, computes the
// glow off the main thread and cross-fades to it; clicks pass through.

#include "platform/picture/PixelBuffer.h"

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace pellavo {

class AmbientFeed;
class FrameStore;
class SerialQueue;

class AmbientGlow : public QWidget {
  Q_OBJECT
 public:
  // The glow is this many times larger than its source on each axis.
  static constexpr double kSpread = 1.84;
  static constexpr double kStaleSeconds = 1.5;

  // The program's glow reads the small copies `feed` is handed while the glow is shown;
  // without a feed it keeps one of its own, which no engine fills, and glows from the store's pictures.
  AmbientGlow(QString sourceID, FrameStore& store, QWidget* parent = nullptr, AmbientFeed* feed = nullptr);
  ~AmbientGlow() override;

  QString sourceID() const { return sourceID_; }
  void setSourceID(QString sourceID);
  // The opacity of the whole glow.
  void setStrength(double strength);
  // The part of the view (its own coordinates) that an opaque picture above
  // it hides whole: never painted, so that each new picture of a monitor
  // over the glow does not blend the glow again beneath it.
  void setCovered(const QRegion& covered);
  const QRegion& covered() const { return covered_; }
  double strength() const { return strength_; }

  // One sample (the timer's work).
  void tick();
  bool busy() const { return busy_; }
  int computations() const { return computations_; }
  const QImage& image() const { return image_; }
  // Whether a cross-fade to a new glow is still running.
  bool fading() const;

  // The computations, usable from any thread.
  static SerialQueue& queue();
  // The glow on the processor: an sRGB picture, premultiplied, of
  // ⌈1.84 w⌉ × ⌈1.84 h⌉; none for an empty source.
  static std::optional<QImage> glowFromBytes(const uint8_t* bgra, int width, int height, int bytesPerRow);
  // The source scaled to 48 pixels wide by area averaging (BGRA).
  static PixelBufferRef scaleBuffer(const PixelBufferRef& buffer);
  // The same look through the picture graph.
  static std::optional<QImage> render(const PixelBufferRef& buffer, bool scaled);
  static std::optional<QImage> glowFromBuffer(const PixelBufferRef& buffer, bool scaled);
  // Whether new BGRA bytes differ noticeably from the shown ones: a mean
  // colour-byte difference of 4 or more; alpha never counts.
  static bool pictureChanged(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& shown);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void join();
  void leave();
  void present(std::optional<QImage> image);
  void compute(std::function<std::optional<QImage>()> work);
  // `glow` stretched over the view's device pixels (the part inside the
  // parent), kept until the size or the part changes.
  struct Stretch {
    QImage image;
    QSize device;
  };
  const QImage& stretchedFor(const QImage& glow, Stretch& kept) const;

  QString sourceID_;
  FrameStore& store_;
  std::unique_ptr<AmbientFeed> ownFeed_;  // made when none is handed in
  AmbientFeed& feed_;
  QTimer* timer_ = nullptr;
  QVariantAnimation* fade_ = nullptr;
  double fadePaintedAt_ = -1e300;  // media-clock time of the fade's last repaint
  bool busy_ = false;
  bool feeding_ = false;
  QImage image_;
  QImage previous_;
  Stretch imageStretched_, previousStretched_;  // image_ and previous_ at the view's size, made on first paint
  double strength_ = 1;
  QRegion covered_;
  uint64_t lastSerial_ = 0;
  int64_t lastGeneration_ = -1;
  std::vector<uint8_t> shownBytes_;
  int computations_ = 0;
};

}  // namespace pellavo
