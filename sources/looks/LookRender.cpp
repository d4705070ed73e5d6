/*
 * Applies a look to a picture in a fixed order: a small time-driven shift, a softening blur, then
 * the colour grade through a lookup cube. The first two steps are left out in fast mode, while the
 * grade is applied in both modes. All movement is computed from the time passed in, so the same
 * arguments give the same result. A separate generator builds a tileable grain texture from a
 * fixed seed, and a small adapter offers the looks to layer renderers by id.
 */
#include "sources/looks/LookRender.h"

#include "sources/looks/LookCubes.h"
#include "studio/renderer/Neighbours.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Returns the fractional part, from 0 up to 1, also for negative values: -2.3 minus its floor -3
// gives 0.7. It keeps no state, so a frame can be drawn again with the same jitter.
double lookHash(double n, double k) {
  const double v = std::sin(n * 127.1 + k) * 43758.5453;
  return v - std::floor(v);
}

// Fills an n by n field with noise of mean 0 and deviation 1. The state x is advanced in place, so
// successive calls give different fields and their order matters. It must not start at 0, because
// the shifts and xors would keep it there and the field would come out flat.
std::vector<float> lookNoiseField(uint64_t& x, int n) {
  std::vector<float> raw(static_cast<size_t>(n) * n);
  for (float& cell : raw) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      // The top 24 bits become a number from 0 up to 1. Four of them add up to 2 on average, so
      // subtracting 2 below centres a roughly bell-shaped value on 0.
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
          // Neighbours wrap around the edges, so the field tiles without a seam. Adding n first
          // keeps the index from going negative: row -1 of 256 becomes 255.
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
  // A flat field has deviation 0 and is divided by 1 instead, which leaves zeros.
  for (float& v : out) v = static_cast<float>((v - mean) / (sd > 0 ? sd : 1));
  return out;
}

const QImage& lookGrainTexture() {
  static const QImage texture = [] {
    constexpr int n = 256;
    uint64_t state = 0x2545F4914F6CDD1DULL;
    // The first field is the brightness shared by the three channels, the next three are their own
    // colour parts. Changing the order of these calls changes the texture.
    const auto p = lookNoiseField(state, n);
    const auto q = lookNoiseField(state, n);
    const auto r = lookNoiseField(state, n);
    const auto s = lookNoiseField(state, n);
    QImage image(n, n, QImage::Format_RGBA8888);
    auto channel = [](float colour, float luma) {
      // The squares of 0.28 and 0.96 add up to 1, so the mix of two independent fields keeps
      // deviation 1. With colour 0 and luma 1 the result is (0.1536 + 0.5) * 255, stored as 166.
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

Picture Look::apply(const Picture& image, const Look& look, bool fast, double amount, double time) {
  const RectF e = image.extent();
  // Written as a negated comparison so that a NaN amount also returns the input. The extent must
  // be finite because the height scales the shift and the blur.
  if (!(amount > 0.01) || !e.isFinite() || e.width() < 2 || e.height() < 2) return image;
  // Only the shift and the blur use the capped value; the cube further down is asked for with the
  // amount as given.
  const double a = std::min(amount, 1.0);
  const double h = e.height();
  Picture picture = image;

  if (look.weave > 0 && !fast) {
    const double w = look.weave * a;
    // The jitter changes 18 times a second and holds in between: time 2.01 gives step 36. The sine
    // terms move smoothly on top of it.
    const double n = std::floor(18 * time);
    const double dx = ((lookHash(n, 311.7) - 0.5) * 0.0026 + std::sin(0.9 * time) * 0.0008) * h * w;
    const double dy = ((lookHash(n, 623.4) - 0.5) * 0.004 + std::sin(1.7 * time) * 0.001) * h * w;
    // Enlarging by 1.2 percent at full weave leaves a margin of 0.006 of the height at top and
    // bottom. The vertical shift stays within 0.003 of it, so no bare edge moves into view there.
    const double s = 1 + 0.012 * w;
    const double cx = e.midX(), cy = e.midY();
    const AffineTransform t = AffineTransform::translation(-cx, -cy)
                                  .then(AffineTransform::scale(s, s))
                                  .then(AffineTransform::translation(cx + dx, cy + dy));
    picture = picture.transformed(t).cropped(e);
  }

  if (look.soften > 0 && !fast) {
    // The edge pixels are extended outwards first, so the blur does not mix transparency into the
    // border. The crop then brings back the finite extent.
    picture = picture.clampedToExtent().gaussianBlurred(look.soften * a * 0.0011 * h).cropped(e);
  }

  const QByteArray bytes = LookCubes::shared().cube(look, amount);
  auto holder = std::make_shared<const QByteArray>(bytes);
  // This pointer shares ownership with the holder, so the cube's bytes live for as long as the
  // picture keeps the data.
  std::shared_ptr<const float> data(holder, reinterpret_cast<const float*>(holder->constData()));
  picture = picture.colorCube(std::move(data), static_cast<size_t>(bytes.size()) / sizeof(float), LookCubes::kSize)
                .cropped(e);
  return picture;
}

namespace {

class LookLayerLooks : public LayerLooks {
 public:
  bool hasLook(const QString& lookID) override { return Look::find(lookID).has_value(); }
  Picture applyLook(const Picture& picture, const QString& lookID, bool lowPower, double amount,
                    double time) override {
    if (!(amount > 0.01)) return picture;
    const auto look = Look::find(lookID);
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
};

}  // namespace

std::shared_ptr<LayerLooks> makeLayerLooks() { return std::make_shared<LookLayerLooks>(); }

}  // namespace pellavo
