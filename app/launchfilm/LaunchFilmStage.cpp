/*
 * Prepares the pictures and outlines of the launch film for one stage size, then composes them
 * into any frame with QPainter. The constructor fixes the measures, then builds tiles, letters and
 * blurs; the blurs read the letters' outlines and metrics, so that order matters. frameAt gets a
 * timeline frame fitting this stage, and paint draws it from back to front: ground, rings, tiles,
 * sharp mark and word, blurred lockups. Painting rewrites the shared ring picture, so two paints
 * of one stage must not overlap.
 */
#include "app/launchfilm/LaunchFilmStage.h"

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/widgets/BrandMark.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The word is laid out at this pixel size and its outlines scaled down, so a
// fractional size keeps its exact proportions (QFont takes whole pixels).
constexpr double kLayoutPixels = 1000;
constexpr int kArcPoints = 40;

QColor rgb(uint32_t value) { return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

QFont wordFont() {
  // Inter has no expanded width; its display cut at medium weight stands in.
  QFont font(QStringLiteral("Inter Display"));
  font.setPixelSize(static_cast<int>(kLayoutPixels));
  font.setWeight(QFont::Medium);
  // 35 pixels at the layout size; buildLetters takes the same 0.035 off the word's end, so the two
  // must change together.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.035 * kLayoutPixels);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

}  // namespace

const QColor& LaunchFilmStage::ink() {
  static const QColor colour = QColor::fromRgbF(0.961f, 0.961f, 0.969f);
  return colour;
}

// The size must have an area, since painting divides by it and waveTransform by the reach. A scale
// of zero or less becomes 1.
LaunchFilmStage::LaunchFilmStage(QSizeF size, double scale, bool calm, std::optional<QColor> ground)
    : size_(size), scale_(scale > 0 ? scale : 1), calm_(calm), ground_(ground) {
  const double w = size.width(), h = size.height();
  // At 1920 by 1080 this is min(384, 162) = 162, so the height rules; at 600 by 1080 it is
  // min(120, 162) = 120 and the width rules.
  unit_ = std::min(0.2 * w, 0.15 * h);
  centre_ = QPointF(w / 2, h / 2);
  reach_ = std::hypot(w / 2, h / 2);
  tall_ = LaunchFilm::isTall(w, h);
  for (size_t i = 0; i < LaunchFilm::tiles.size(); ++i) {
    const auto& tile = LaunchFilm::tiles[i];
    // The black tile rings in white.
    // Drawn in the painter's native format: converting on every pixel of a
    // full-screen ring costs several times the drawing itself.
    glows_[i] = LaunchFilm::glowImage(tile.ground == 0 ? 0xFFFFFF : tile.ground)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  buildTiles();
  buildLetters();
  if (!calm_) buildBlurs();
}

void LaunchFilmStage::buildTiles() {
  tileSide_ = 0.72 * unit_;
  const double S = tileSide_;
  // Room for the overshoot of the tiles' arrival without going soft.
  const double pixels = S * scale_ * 1.25;
  const int side = std::max(1, static_cast<int>(std::ceil(pixels)));
  for (size_t i = 0; i < LaunchFilm::tiles.size(); ++i) {
    const auto& tile = LaunchFilm::tiles[i];
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / S, side / S);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, S, S), 0.225 * S, 0.225 * S);
    p.fillPath(square, rgb(tile.ground));
    if (tile.edge > 0) {
      // A border is drawn inside the square's edge.
      const double width = std::max(0.012 * S, 1.0);
      QColor white(Qt::white);
      white.setAlphaF(static_cast<float>(tile.edge));
      p.setPen(QPen(white, width));
      p.setBrush(Qt::NoBrush);
      // A pen straddles its path, so moving in by half its width puts the stroke's outer edge on
      // the square's; the radius shrinks by as much to keep the corners concentric.
      const double inset = width / 2;
      p.drawRoundedRect(QRectF(inset, inset, S - width, S - width), 0.225 * S - inset, 0.225 * S - inset);
    }
    if (const BrandMark::Mark* mark = BrandMark::mark(QString::fromLatin1(tile.id))) {
      const double w = mark->size.width(), h = mark->size.height();
      // The tighter side decides, which keeps the proportions: for S = 100, a 28 by 14 mark gets k
      // = min(2, 4) = 2 and becomes 56 by 28, placed at 22, 36.
      const double k = std::min(0.56 * S / w, 0.56 * S / h);
      QTransform fit;
      fit.translate((S - w * k) / 2, (S - h * k) / 2);
      fit.scale(k, k);
      for (const BrandMark::Part& part : mark->parts) {
        QPainterPath path = toPainterPath(part.path);
        path.setFillRule(Qt::WindingFill);
        // A part with its own colour is a cut-out: it shows the tile's colour.
        p.fillPath(fit.map(path), rgb(part.color ? tile.ground : tile.glyph));
      }
    }
    p.end();
    tilePictures_[i] = image;
  }
}

void LaunchFilmStage::buildLetters() {
  const double size = 0.44 * unit_;
  const double k = size / kLayoutPixels;
  const QFont font = wordFont();
  const double kern = 0.035 * size;
  QTextLayout layout(QStringLiteral("pellavo"), font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  // Without a line there are no letters and both word measures stay 0; the rest of the film still
  // paints.
  if (!line.isValid()) return;
  // The width leaves out the spacing after the last letter.
  halfWord_ = (line.naturalTextWidth() * k - kern) / 2;
  capHeight_ = QFontMetricsF(font).capHeight() * k;
  const double x0 = centre_.x() - halfWord_;
  // Centres the capital height 1.25 units below the middle: the baseline sits half of it lower, as
  // y grows downwards.
  const double baseline = centre_.y() + 1.25 * unit_ + 0.5 * capHeight_;
  // Each run with its own font, so a substituted font is honoured.
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    const auto glyphs = run.glyphIndexes();
    const auto positions = run.positions();
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
      const QPainterPath outline = raw.pathForGlyph(glyphs[g]);
      // Glyphs without an outline take no index, so letterCount() and the frame's letter progress
      // count drawn shapes.
      if (outline.isEmpty()) continue;
      QTransform place;
      // Qt applies the last call first, so the outline shrinks before it moves. The run gives x
      // alone; y is the common baseline.
      place.translate(x0 + positions[g].x() * k, baseline);
      place.scale(k, k);
      QPainterPath path = place.map(outline);
      path.setFillRule(Qt::WindingFill);
      letters_.push_back(path);
    }
  }
}

// Draws the resting lockup sharp once, with the mark fully lifted and the word complete, and blurs
// that picture by three widths. Either all three results are kept or none, and paint works with
// both.
void LaunchFilmStage::buildBlurs() {
  const double U = unit_;
  const std::array<double, 3> sigmas = {0.035 * U, 0.09 * U, 0.2 * U};
  // Three times the widest sigma, or 0.6 U; a Gaussian has almost nothing left beyond that.
  const double pad = 3 * 0.2 * U;
  const double hw = std::max(halfWord_, U);
  // The top lies a unit plus the padding above the lifted mark's centre. The height puts the
  // bottom half a capital height plus the padding under the baseline, which leaves room for the
  // tail of the p.
  const QRectF box(centre_.x() - hw - pad, centre_.y() - 0.5 * (0.5 * U + capHeight_) - U - pad, 2 * hw + 2 * pad,
                   2 * pad + 1.5 * capHeight_ + 0.5 * U + 2 * U);
  blurBox_ = QRectF(QPointF(std::floor(box.left()), std::floor(box.top())),
                    QPointF(std::ceil(box.right()), std::ceil(box.bottom())));
  const int width = static_cast<int>(std::lround(blurBox_.width() * scale_));
  const int height = static_cast<int>(std::lround(blurBox_.height() * scale_));
  if (width <= 0 || height <= 0) return;
  QImage sharp(width, height, QImage::Format_ARGB32_Premultiplied);
  if (sharp.isNull()) return;
  sharp.fill(Qt::transparent);
  {
    QPainter p(&sharp);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale_, scale_);
    p.translate(-blurBox_.left(), -blurBox_.top());
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    const QPointF lifted(centre_.x(), centre_.y() - liftDistance());
    for (bool second : {false, true}) all.addPath(markArcPoints(second, kArcPoints, lifted, U, 1.0));
    for (const QPainterPath& letter : letters_) all.addPath(letter);
    all.setFillRule(Qt::WindingFill);
    p.fillPath(all, ink());
  }
  const Picture picture = Picture::fromImage(sharp);
  const RectF cut = picture.extent();
  const PictureRenderer renderer;
  // The picture is in device pixels, so the logical sigma grows with the scale: 14.58 becomes
  // 29.16 at scale 2.
  for (double sigma : sigmas) {
    // Cut at the box: the blur's spill beyond it is dropped, as designed.
    QImage blurred = renderer.renderImage(picture.gaussianBlurred(sigma * scale_), cut);
    if (blurred.isNull()) {
      blurs_.clear();
      return;
    }
    blurs_.push_back(blurred);
  }
}

LaunchFilm::Frame LaunchFilmStage::frameAt(double t) const {
  return LaunchFilm::frame(t, letterCount(), calm_, tall_);
}

// The scale runs linearly from base at reach 0 to 1.15 at reach 1; on a 1920 by 1080 stage base is
// 307.8 / 1101.5, about 0.28. Rings 2i and 2i + 1 belong to tile i. The odd one turns 55 degrees
// further and is narrowed on the other axis: at reach 1 the pair scale by 1.15 and 0.989, and by
// 1.035 and 1.242.
QTransform LaunchFilmStage::waveTransform(int j, const LaunchFilm::Frame& frame) const {
  const double base = 1.9 * unit_ / reach_;
  const double s = base + (1.15 - base) * frame.wave[j].reach;
  const bool odd = j % 2 == 1;
  const double sx = odd ? 0.9 * s : s;
  const double sy = odd ? 1.08 * s : 0.86 * s;
  QTransform t;
  t.rotate(4 * LaunchFilm::tiles[j / 2].turn + (odd ? 55 : 0));
  t.scale(sx, sy);
  return t;
}

void LaunchFilmStage::paint(QPainter& painter, const LaunchFilm::Frame& frame) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QTransform base = painter.transform();
  const double U = unit_;

  if (ground_ && frame.veil > 0) {
    painter.setOpacity(frame.veil);
    painter.fillRect(QRectF(QPointF(0, 0), size_), *ground_);
  }

  const double side = waveSide();
  bool ringing = false;
  for (int j = 0; j < 8; ++j) ringing = ringing || LaunchFilm::waveOpacity(j, frame) > 0;
  if (ringing) {
    if (ringLayer_.isNull()) {
      // Brings the layer's area near kRingPixels: 1920 by 1080 shrinks by 0.196 to 378 by 213. The
      // layer is made at the first ringing frame and kept, since the stage's size is fixed.
      const double shrink = std::sqrt(kRingPixels / (size_.width() * size_.height()));
      ringLayer_ = QImage(std::max(1, static_cast<int>(std::ceil(size_.width() * shrink))),
                          std::max(1, static_cast<int>(std::ceil(size_.height() * shrink))),
                          QImage::Format_ARGB32_Premultiplied);
    }
    // The layer still holds the rings of the previous ringing frame.
    ringLayer_.fill(Qt::transparent);
    QPainter rings(&ringLayer_);
    rings.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform toLayer =
        QTransform::fromScale(ringLayer_.width() / size_.width(), ringLayer_.height() / size_.height());
    for (int j = 0; j < 8; ++j) {
      const double opacity = LaunchFilm::waveOpacity(j, frame);
      if (opacity <= 0) continue;
      QTransform t = waveTransform(j, frame);
      // The ring is stretched and turned about its own centre first, then moved to the stage's
      // middle, then reduced to the layer.
      t *= QTransform::fromTranslate(centre_.x(), centre_.y());
      rings.setTransform(t * toLayer);
      rings.setOpacity(opacity);
      rings.drawImage(QRectF(-side / 2, -side / 2, side, side), glows_[j / 2]);
    }
    rings.end();
    painter.setTransform(base);
    painter.setOpacity(1);
    painter.drawImage(QRectF(QPointF(0, 0), size_), ringLayer_);
  }

  const double S = tileSide_;
  for (size_t i = 0; i < LaunchFilm::tiles.size(); ++i) {
    const LaunchFilm::TileFrame& tile = frame.tiles[i];
    if (tile.opacity <= 0 || tile.scale <= 0) continue;
    QTransform t;
    t.translate(centre_.x() + tile.x * U, centre_.y() + tile.y * U);
    t.rotate(tile.turn);
    t.scale(tile.scale, tile.scale);
    painter.setTransform(t * base);
    painter.setOpacity(tile.opacity);
    painter.drawImage(QRectF(-S / 2, -S / 2, S, S), tilePictures_[i]);
  }

  // Scales about the stage's centre. Mark, letters and blurs share it, so the blurred lockups stay
  // in register with the sharp one.
  QTransform lockup;
  lockup.translate(centre_.x(), centre_.y());
  lockup.scale(frame.scale, frame.scale);
  lockup.translate(-centre_.x(), -centre_.y());

  if (frame.sharp > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink());
    // The mark grows about the centre before it rises, so markScale does not stretch the lift.
    QTransform mark;
    mark.translate(0, -liftDistance() * frame.lift);
    mark.translate(centre_.x(), centre_.y());
    mark.scale(frame.markScale, frame.markScale);
    mark.translate(-centre_.x(), -centre_.y());
    const double markOpacity = frame.mark * frame.sharp;
    if (markOpacity > 0) {
      painter.setTransform(mark * lockup * base);
      painter.setOpacity(markOpacity);
      const double progress[2] = {frame.upper, frame.lower};
      for (int stroke = 0; stroke < 2; ++stroke) {
        if (progress[stroke] <= 0) continue;
        QPainterPath path = markArcPoints(stroke == 1, kArcPoints, centre_, U, progress[stroke]);
        path.setFillRule(Qt::WindingFill);
        painter.drawPath(path);
      }
    }
    // Bounded by both lists, as paint also accepts a frame made for another letter count.
    for (size_t k = 0; k < letters_.size() && k < frame.letters.size(); ++k) {
      const double progress = frame.letters[k];
      if (progress <= 0) continue;
      // At half progress and U = 162 the letter still hangs 0.5 * 0.14 * 162 = 11.34 pixels low.
      const double rise = calm_ ? 0 : (1 - progress) * 0.14 * U;
      painter.setTransform(QTransform::fromTranslate(0, rise) * lockup * base);
      painter.setOpacity(progress * frame.sharp);
      painter.drawPath(letters_[k]);
    }
  }

  // The lift is already in these pictures, so the lockup transform alone places them. When calm
  // the list is empty and nothing is drawn.
  for (size_t m = 0; m < blurs_.size(); ++m) {
    if (frame.blur[m] <= 0) continue;
    painter.setTransform(lockup * base);
    painter.setOpacity(frame.blur[m]);
    painter.drawImage(blurBox_, blurs_[m]);
  }
  painter.restore();
}

}  // namespace pellavo
