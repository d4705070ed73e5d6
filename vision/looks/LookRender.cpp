/*
 * Makes the grain and the repeatable random numbers that Look::apply draws with, and fits looks to
 * the renderer's LayerLooks interface. The grain is built once per process: lookNoiseField fills
 * four fields from one running state, lookGrainTexture mixes them into bytes and lookGrainTile
 * shares those bytes, which are only read afterwards. On the drawing side finish leads to
 * applyLook, which finds the look by id on each call and passes it to Look::apply, so a change in
 * the source shows at the next draw.
 */
#include "vision/looks/LookRender.h"

#include "vision/looks/LookCubes.h"
#include "engine/renderer/RendererServices.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// The same n and k give the same number between 0 and 1. Look::apply passes a floored time as n,
// so a value holds for a whole step, and a different k for each use so that they do not move
// together. Subtracting the floor also works below zero: -2.3 gives 0.7.
double lookHash(double n, double k) {
  const double v = std::sin(n * 127.1 + k) * 43758.5453;
  return v - std::floor(v);
}

// x is the generator's state and moves on with each call, so successive fields differ. It must not
// start at 0, where the shifts and xors would stay forever.
std::vector<float> lookNoiseField(uint64_t& x, int n) {
  std::vector<float> raw(static_cast<size_t>(n) * n);
  for (float& cell : raw) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // Takes the top 24 bits as a number in 0…1. The sum of four has mean 2 and a roughly
      // bell-shaped spread, centred on 0 by the subtraction below.
      sum += static_cast<double>(x >> 40) * (1.0 / 16777216.0);
    }
    cell = static_cast<float>(sum - 2);
  }
  std::vector<float> out(raw.size());
  static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  for (int y = 0; y < n; ++y) {
    for (int x0 = 0; x0 < n; ++x0) {
      float s = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Wraps at the edges so the tile repeats without a seam; adding n keeps the remainder
          // from going negative, so row -1 of 256 becomes 255.
          const int yy = (y + dy + n) % n, xx = (x0 + dx + n) % n;
          s += raw[static_cast<size_t>(yy) * n + xx] * static_cast<float>(kWeights[dy + 1][dx + 1]);
        }
      }
      out[static_cast<size_t>(y) * n + x0] = s / 16;
    }
  }
  double mean = 0;
  for (float v : out) mean += v;
  mean /= static_cast<double>(out.size());
  double var = 0;
  for (float v : out) var += (v - mean) * (v - mean);
  const double sd = std::sqrt(var / static_cast<double>(out.size()));
  // Blurring narrowed the spread, so the field is brought to mean 0 and deviation 1. A flat field
  // has deviation 0 and is divided by 1 instead.
  for (float& v : out) v = static_cast<float>((v - mean) / (sd > 0 ? sd : 1));
  return out;
}

const QImage& lookGrainTexture() {
  static const QImage texture = [] {
    constexpr int n = 256;
    uint64_t state = 0x2545F4914F6CDD1DULL;
    const auto p = lookNoiseField(state, n);
    const auto q = lookNoiseField(state, n);
    const auto r = lookNoiseField(state, n);
    const auto s = lookNoiseField(state, n);
    QImage image(n, n, QImage::Format_RGBA8888);
    auto channel = [](float colour, float luma) {
      // The squares of 0.28 and 0.96 add up to 1, so the mix keeps deviation 1. Zero noise lands
      // on byte 127, and clipping begins at 3.125 deviations.
      const float v = ((colour * 0.28f + luma * 0.96f) * 0.16f + 0.5f) * 255;
      return static_cast<uchar>(std::clamp(v, 0.0f, 255.0f));
    };
    for (int y = 0; y < n; ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < n; ++x) {
        const size_t i = static_cast<size_t>(y) * n + x;
        row[4 * x] = channel(q[i], p[i]);
        row[4 * x + 1] = channel(r[i], p[i]);
        row[4 * x + 2] = channel(s[i], p[i]);
        row[4 * x + 3] = 255;
      }
    }
    return image;
  }();
  return texture;
}

double lookGrainScale(float grainSize, double height) {
  // Grain grows with pictures above 1080 lines but does not shrink below: size 1 at 2160 gives
  // 2.6. The minimum keeps 1 / g in Look::apply finite.
  return std::max(grainSize * std::max(height / 1080, 1.0) * 1.3, 0.01);
}

std::shared_ptr<const uint8_t> lookGrainTile() {
  static const std::shared_ptr<const uint8_t> tile = [] {
    auto holder = std::make_shared<const QImage>(lookGrainTexture().convertToFormat(QImage::Format_RGBA8888));
    // The pointer shares ownership with the image, so the pixels live as long as any copy of it.
    // Rows of 256 four-byte pixels need no padding and lie back to back.
    return std::shared_ptr<const uint8_t>(holder, holder->constBits());
  }();
  return tile;
}

namespace {

class LookLayerLooks : public LayerLooks {
 public:
  // A null source is replaced by the empty default, so the lookups can dereference source_ without
  // a check.
  explicit LookLayerLooks(std::shared_ptr<const LookSource> source)
      : source_(source ? std::move(source) : std::make_shared<const LookSource>()) {}
  bool hasLook(const QString& lookID) override { return Look::find(*source_, lookID).has_value(); }
  Picture applyLook(const Picture& picture, const QString& lookID, bool lowPower, double amount,
                    double time) override {
    // Look::apply has the same threshold; testing it here saves the lookup for a look too weak to
    // draw.
    if (!(amount > 0.01)) return picture;
    const auto look = Look::find(*source_, lookID);
    if (!look) return picture;
    return Look::apply(picture, *look, lowPower, amount, time);
  }
  // Renderers without the kit shader runtime (the look lab) draw the layer's
  // look here; the studio's wrapper calls applyLook itself.
  Picture finish(const Picture& picture, const Layer& layer, const RectF& /*rect*/, double time, bool lowPower,
                 float /*audioLevel*/) override {
    if (!layer.look) return picture;
    return applyLook(picture, layer.look->id, lowPower, layer.look->amount, time);
  }

 private:
  const std::shared_ptr<const LookSource> source_;
};

}  // namespace

std::shared_ptr<LayerLooks> makeLayerLooks(std::shared_ptr<const LookSource> source) {
  return std::make_shared<LookLayerLooks>(std::move(source));
}

}  // namespace pellavo
