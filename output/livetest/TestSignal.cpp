/*
 * Generates the picture and the sound of a test run. The picture depends only on the options, the
 * time asked for and a noise tile filled once at construction, so times can be asked for in any
 * order. The tone instead carries its phase from call to call, so its blocks have to be played in
 * the order they were made.
 */
#include "output/livetest/TestSignal.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pellavo {

namespace {
constexpr int kNoiseTile = 1024;  // larger than the frame / 3 in both directions
}

std::pair<int, int> TestPicture::drawnSize(const std::vector<std::pair<int, int>>& renditions) {
  std::pair<int, int> size{0, 0};
  for (const auto& [w, h] : renditions) {
    // One portrait or non-positive size settles it for the whole list, wherever it stands.
    if (w <= 0 || h <= 0 || w < h) return {kWidth, kHeight};
    // Area decides, in 64 bits so the product cannot overflow; each side is then cut to the
    // canvas, so 3840×2160 becomes 2560×1440.
    if (int64_t(w) * h > int64_t(size.first) * size.second) size = {std::min(w, kWidth), std::min(h, kHeight)};
  }
  if (size.first <= 0) return {kWidth, kHeight};
  return size;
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
  // Canvas units to pixels of the size drawn.
  const double kx = double(options_.width) / kWidth, ky = double(options_.height) / kHeight;
  const RectF frame(0, 0, options_.width, options_.height);
  Picture background = Picture::color({0.10, 0.12, 0.16, 1}).cropped(frame);
  if (options_.busy && noise_) {
    // Random pixels moved by (−97t, −61t) and scaled 3×: the tile repeats, so
    // four copies cover the frame wherever the offset lies.
    const double ox = std::fmod(97.0 * t, kNoiseTile);
    const double oy = std::fmod(61.0 * t, kNoiseTile);
    const Picture tile = Picture::fromBuffer(noise_);
    Picture tiles;
    // For t ≥ 0 the offsets lie in [0, 1024), so two copies side by side always span 0 to 1024,
    // more than the 2560 / 3 ≈ 853 units needed before scaling.
    for (int dx = 0; dx < 2; ++dx)
      for (int dy = 0; dy < 2; ++dy) tiles = tile.translated(dx * kNoiseTile - ox, dy * kNoiseTile - oy).compositedOver(tiles);
    background = tiles.transformed(AffineTransform::scale(3 * kx, 3 * ky), Sampling::linear).cropped(frame);
  }
  // The left edge swings between 250 and 2110 and the lower one between 220 and 1020, so the
  // 200-unit square stays inside the canvas.
  const double sx = 1180 + 930 * std::sin(1.4 * t);
  const double sy = 620 + 400 * std::cos(0.9 * t);
  Picture picture =
      Picture::roundedRectangle(RectF(sx * kx, sy * ky, 200 * kx, 200 * ky), 0, {1.0, 0.48, 0.17, 1}).compositedOver(background);
  if (options_.bar) {
    const double fraction = t - std::floor(t);
    // On a whole second the bar has no width, so none is drawn.
    if (fraction > 0)
      picture = Picture::roundedRectangle(RectF(0, 50 * ky, options_.width * fraction, 26 * ky), 0, PictureColor::white())
                    .compositedOver(picture);
  }
  return picture;
}

const float* TestTone::next() {
  // A block holds 4.4 cycles (440 × 480 / 48000), so starting each at phase 0 would put a jump at
  // every join.
  const double step = 2 * M_PI * 440.0 / 48000.0;
  for (int i = 0; i < kFrames; ++i) {
    const float v = static_cast<float>(0.2 * std::sin(phase_));
    block_[2 * i] = v;
    block_[2 * i + 1] = v;
    phase_ += step;
  }
  // Points into the member block, which the next call overwrites.
  return block_.data();
}

}  // namespace pellavo
