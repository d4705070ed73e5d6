#include "output/livetest/TestSignal.h"

#include <QRandomGenerator>

#include <cmath>

namespace pellavo {

namespace {
constexpr int kNoiseTile = 1024;  // larger than the frame / 3 in both directions
}

TestPicture::TestPicture(Options options) : options_(options) {
  if (!options_.busy) return;
  noise_ = PixelBuffer::make(kNoiseTile, kNoiseTile, PixelFormat::bgra);
  if (!noise_) return;
  auto* random = QRandomGenerator::global();
  for (int y = 0; y < kNoiseTile; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(noise_->row(y));
    for (int x = 0; x < kNoiseTile; ++x) row[x] = random->generate() | 0xFF000000u;  // opaque
  }
}

Picture TestPicture::at(double t) const {
  const RectF frame(0, 0, kWidth, kHeight);
  Picture background = Picture::color({0.10, 0.12, 0.16, 1}).cropped(frame);
  if (options_.busy && noise_) {
    // Random pixels moved by (−97t, −61t) and scaled 3×: the tile repeats, so
    // four copies cover the frame wherever the offset lies.
    const double ox = std::fmod(97.0 * t, kNoiseTile);
    const double oy = std::fmod(61.0 * t, kNoiseTile);
    const Picture tile = Picture::fromBuffer(noise_);
    Picture tiles;
    for (int dx = 0; dx < 2; ++dx)
      for (int dy = 0; dy < 2; ++dy) tiles = tile.translated(dx * kNoiseTile - ox, dy * kNoiseTile - oy).compositedOver(tiles);
    background = tiles.transformed(AffineTransform::scale(3, 3), Sampling::linear).cropped(frame);
  }
  const double sx = 1180 + 930 * std::sin(1.4 * t);
  const double sy = 620 + 400 * std::cos(0.9 * t);
  Picture picture = Picture::roundedRectangle(RectF(sx, sy, 200, 200), 0, {1.0, 0.48, 0.17, 1}).compositedOver(background);
  if (options_.bar) {
    const double fraction = t - std::floor(t);
    if (fraction > 0) picture = Picture::roundedRectangle(RectF(0, 50, kWidth * fraction, 26), 0, PictureColor::white()).compositedOver(picture);
  }
  return picture;
}

const float* TestTone::next() {
  const double step = 2 * M_PI * 440.0 / 48000.0;
  for (int i = 0; i < kFrames; ++i) {
    const float v = static_cast<float>(0.2 * std::sin(phase_));
    block_[2 * i] = v;
    block_[2 * i + 1] = v;
    phase_ += step;
  }
  return block_.data();
}

}  // namespace pellavo
