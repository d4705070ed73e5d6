#pragma once
// The launch film's stage: everything costly prepared once for one size (the
// glow rings, the tile pictures, the mark and letter outlines, the three
// blurred lockups), then any frame of the timeline painted with QPainter.

#include "app/launchfilm/LaunchFilm.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace pellavo {

class LaunchFilmStage {
 public:
  // `size` in logical pixels, `scale` the device pixels per logical pixel of
  // the pictures prepared here. A ground colour paints an opaque backdrop that
  // fades with the frame's veil; the film window has none.
  LaunchFilmStage(QSizeF size, double scale, bool calm, std::optional<QColor> ground = std::nullopt);

  QSizeF size() const { return size_; }
  double scale() const { return scale_; }
  double unit() const { return unit_; }
  QPointF centre() const { return centre_; }
  bool calm() const { return calm_; }
  bool tall() const { return tall_; }
  // The glyphs of the word that have outlines.
  int letterCount() const { return static_cast<int>(letters_.size()); }
  bool hasBlurs() const { return !blurs_.empty(); }
  QRectF blurBox() const { return blurBox_; }

  // The frame of film time t for this stage's letters, calm and layout.
  LaunchFilm::Frame frameAt(double t) const;
  // Paints `frame` over the painter's current contents, in logical pixels.
  void paint(QPainter& painter, const LaunchFilm::Frame& frame) const;

  // Ring j's transform about its own centre: scaled in its own axes, then turned.
  QTransform waveTransform(int j, const LaunchFilm::Frame& frame) const;
  // The side of a ring picture at scale 1: its peak then passes through the
  // farthest corner.
  double waveSide() const { return 2 * reach_ / 0.58; }

  static const QColor& ink();
  // The pixels of the picture the rings are drawn in, whatever the stage's size.
  static constexpr double kRingPixels = 80000;

 private:
  void buildTiles();
  void buildLetters();
  void buildBlurs();
  // How far the mark rises for the word, at lift 1.
  double liftDistance() const { return 0.5 * (capHeight_ + 0.5 * unit_); }

  QSizeF size_;
  double scale_;
  bool calm_;
  bool tall_;
  std::optional<QColor> ground_;
  double unit_;
  QPointF centre_;
  double reach_;  // distance from the centre to the farthest corner
  double capHeight_ = 0;
  double halfWord_ = 0;
  std::array<QImage, 4> glows_;  // per tile; both rings of a pair share one
  // The rings are drawn into this small picture and enlarged: they hold no
  // detail, and drawn at full size they cost several frames' time.
  mutable QImage ringLayer_;
  std::array<QImage, 4> tilePictures_;
  double tileSide_ = 0;
  std::vector<QPainterPath> letters_;
  std::vector<QImage> blurs_;
  QRectF blurBox_;
};

}  // namespace pellavo
