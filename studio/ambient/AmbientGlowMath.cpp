// The glow's arithmetic, on the processor and through the picture graph.

#include "studio/ambient/AmbientGlow.h"

#include "platform/SerialQueue.h"
#include "platform/media/PictureScaler.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace pellavo {

namespace {

// Both ways of making the glow shrink the picture to this width, and the height follows its shape:
// 320 × 180 becomes 48 × 27.
constexpr int kScaledWidth = 48;
// Three standard deviations of the Gaussian in kernel(), whose 98 is 2 × 7². A change here has to
// go along with the 7s in render(), or the two ways stop looking alike.
constexpr int kReach = 21;
constexpr double kSaturation = 1.3;
// The part of the half size that stays at full strength; beyond it the glow fades to nothing at
// the rim. render() also uses it as the margin on each side, as a share of the picture's size.
constexpr double kInner = 0.42;

// Turns sRGB bytes into linear light, so that the blur mixes light and not encoded values. The
// local static is filled once, even when several threads ask for it first.
const std::array<float, 256>& linearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[static_cast<size_t>(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// Dividing by the sum makes the weights add up to 1, so a flat picture keeps its brightness
// through both passes.
const std::array<float, 2 * kReach + 1>& kernel() {
  static const std::array<float, 2 * kReach + 1> weights = [] {
    std::array<float, 2 * kReach + 1> w{};
    double sum = 0;
    for (int k = -kReach; k <= kReach; ++k) sum += std::exp(-double(k * k) / 98.0);
    for (int k = -kReach; k <= kReach; ++k) w[static_cast<size_t>(k + kReach)] = float(std::exp(-double(k * k) / 98.0) / sum);
    return w;
  }();
  return weights;
}

// One plane blurred along rows, then along columns, edges extended.
void blur(std::vector<float>& plane, int w, int h) {
  const auto& k = kernel();
  // The row pass writes here because neighbouring pixels still need the unblurred values; the
  // plane is overwritten only when that pass is complete.
  std::vector<float> tmp(plane.size());
  for (int y = 0; y < h; ++y) {
    const float* row = plane.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int i = -kReach; i <= kReach; ++i) sum += k[static_cast<size_t>(i + kReach)] * row[std::clamp(x + i, 0, w - 1)];
      tmp[static_cast<size_t>(y) * w + x] = sum;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int i = -kReach; i <= kReach; ++i) {
        sum += k[static_cast<size_t>(i + kReach)] * tmp[static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
      }
      plane[static_cast<size_t>(y) * w + x] = sum;
    }
  }
}

// Linear light back to sRGB. The clamp comes first because saturation can push a channel below 0
// or above 1.
double encode(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

}  // namespace

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& AmbientGlow::queue() {
  static SerialQueue* q = new SerialQueue("pellavo.ambient");  // lives as long as the process
  return *q;
}

// Alpha is left out, and the mean difference of the colour bytes must reach 4. The division drops
// the fraction: over 120 colour bytes a sum of 479 gives 3, no change, and 480 gives 4, a change.
// Another size, or nothing shown yet, counts as a change.
bool AmbientGlow::pictureChanged(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& shown) {
  if (bytes.size() != shown.size() || shown.empty()) return true;
  uint64_t sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 4 == 3) continue;
    sum += static_cast<uint64_t>(std::abs(int(bytes[i]) - int(shown[i])));
  }
  const uint64_t colourBytes = bytes.size() * 3 / 4;
  return colourBytes == 0 || sum / colourBytes >= 4;
}

// Builds a larger canvas with the picture in the middle and its edge pixels repeated outward,
// saturates and blurs it in linear light, then encodes it and fades it along an ellipse. A null
// pointer or an empty size gives no image.
std::optional<QImage> AmbientGlow::glowFromBytes(const uint8_t* bgra, int w, int h, int bytesPerRow) {
  if (!bgra || w <= 0 || h <= 0) return std::nullopt;
  const int W = int(std::ceil(kSpread * w)), H = int(std::ceil(kSpread * h));
  const int mx = (W - w) / 2, my = (H - h) / 2;
  const auto& lin = linearTable();
  const size_t n = static_cast<size_t>(W) * H;
  std::vector<float> r(n), g(n), b(n);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = bgra + static_cast<ptrdiff_t>(std::clamp(y - my, 0, h - 1)) * bytesPerRow;
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = row + 4 * std::clamp(x - mx, 0, w - 1);
      const float R = lin[p[2]], G = lin[p[1]], B = lin[p[0]];
      const float Y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
      const size_t i = static_cast<size_t>(y) * W + x;
      // Each channel moves away from the brightness Y, so a grey, where all three equal Y, stays
      // as it is. Results outside 0 to 1 are kept through the blur and clamped in encode().
      r[i] = Y + float(kSaturation) * (R - Y);
      g[i] = Y + float(kSaturation) * (G - Y);
      b[i] = Y + float(kSaturation) * (B - Y);
    }
  }
  blur(r, W, H);
  blur(g, W, H);
  blur(b, W, H);
  QImage out(W, H, QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return std::nullopt;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = out.scanLine(y);
    for (int x = 0; x < W; ++x) {
      const double nx = (x + 0.5 - W / 2.0) / (W / 2.0), ny = (y + 0.5 - H / 2.0) / (H / 2.0);
      // Distance 0 is the centre and 1 the rim at the middle of a side. Up to 0.42 the alpha is 1;
      // at 0.71 it is 0.29 / 0.58 = 0.5; in the corners it is negative and the pixel stays clear.
      const double a = std::min(1.0, (1 - std::sqrt(nx * nx + ny * ny)) / (1 - kInner));
      uint8_t* p = row + 4 * x;
      if (a <= 0) {
        p[0] = p[1] = p[2] = p[3] = 0;
        continue;
      }
      const size_t i = static_cast<size_t>(y) * W + x;
      const float channels[3] = {r[i], g[i], b[i]};
      // The format is premultiplied, so the encoded colour is multiplied by the alpha. As encode()
      // gives at most 1, no colour byte exceeds the alpha byte.
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(std::lround(encode(channels[c]) * a * 255), 0L, 255L));
      p[3] = uint8_t(std::clamp(std::lround(a * 255), 0L, 255L));
    }
  }
  return out;
}

PixelBufferRef AmbientGlow::scaleBuffer(const PixelBufferRef& buffer) {
  if (!buffer || buffer->width() <= 0 || buffer->height() <= 0) return nullptr;
  // A very wide picture would round to no height at all: 4800 × 20 gives 0.2, which is raised to
  // 1.
  const int height = std::max(1, int(std::lround(double(kScaledWidth) * buffer->height() / buffer->width())));
  PixelBufferRef scaled = PixelBuffer::make(kScaledWidth, height, PixelFormat::bgra);
  if (!scaled) return nullptr;
  // Each thread keeps its own scaler between calls, so none is shared without a lock.
  thread_local PictureScaler scaler;
  if (!scaler.scale(*buffer, *scaled, PictureScaler::Fit::stretch)) return nullptr;
  return scaled;
}

// The flag chooses which scaler shrinks the picture, not whether it is shrunk: without it, or when
// scaleBuffer() fails, the graph's Lanczos filter does the work.
std::optional<QImage> AmbientGlow::render(const PixelBufferRef& buffer, bool scaled) {
  if (!buffer || buffer->width() <= 0) return std::nullopt;
  static const PictureRenderer linear(WorkingSpace::linear, 1);
  PixelBufferRef small = scaled ? scaleBuffer(buffer) : nullptr;
  if (!small) {
    const Picture picture = Picture::fromBuffer(buffer).lanczosScaled(double(kScaledWidth) / buffer->width());
    const RectF e = picture.extent();
    small = linear.renderBuffer(picture, RectF(e.minX(), e.minY(), std::round(e.width()), std::round(e.height())));
    if (!small) return std::nullopt;
  }
  const int w = small->width(), h = small->height();
  const double gx = kInner * w, gy = kInner * h;
  const RectF area(-gx, -gy, w + 2 * gx, h + 2 * gy);
  // The graph's blur sees transparency beyond the extent: the edges are
  // repeated outward first, as the processor's version does.
  const int pad = int(std::ceil(std::max(gx, gy))) + 3 * 7;
  // For 48 × 27 the margins are 20.16 and 11.34, so the padding is 21 + 21 = 42 and the buffer 132
  // × 111. Each pixel of the area then has three deviations of picture around it.
  PixelBufferRef padded = PixelBuffer::make(w + 2 * pad, h + 2 * pad, PixelFormat::bgra);
  if (!padded) return std::nullopt;
  for (int y = 0; y < padded->height(); ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(small->row(std::clamp(y - pad, 0, h - 1)));
    auto* to = reinterpret_cast<uint32_t*>(padded->row(y));
    for (int x = 0; x < padded->width(); ++x) to[x] = from[std::clamp(x - pad, 0, w - 1)];
  }
  padded->setOpaque(small->isOpaque());
  // Moving the padded picture back by the padding puts the small picture's corner at the origin
  // again, where the area is measured from.
  const Picture source = Picture::fromBuffer(padded).translated(-pad, -pad);
  // The crop comes last, since cropping before the blur would take the repeated edges away from
  // it.
  const Picture blurred = source.colorControls(kSaturation, 0, 1).gaussianBlurred(7).cropped(area);
  const PointF centre = area.center();
  // A circle of the half width, squeezed to the half height: radii in
  // pixels, since a generator is sampled before it is transformed.
  const double hw = area.width() / 2, hh = area.height() / 2;
  // The circle is squeezed while still centred on the origin and only then moved; the other order
  // would squeeze its centre's position too.
  const Picture mask =
      Picture::radialGradient({0, 0}, kInner * hw, PictureColor{1, 1, 1, 1}, hw, PictureColor{1, 1, 1, 0})
          .transformed(AffineTransform::scale(1, hh / hw).then(AffineTransform::translation(centre.x, centre.y)))
          .cropped(area);
  const Picture glow = blurred.blendedWithAlphaMask(mask, Picture::empty());
  const QImage image = linear.renderImage(glow, area);
  if (image.isNull()) return std::nullopt;
  return image;
}

// Tries the processor first and falls back to the picture graph when scaling or the arithmetic
// gives nothing.
std::optional<QImage> AmbientGlow::glowFromBuffer(const PixelBufferRef& buffer, bool scaled) {
  if (scaled) {
    if (PixelBufferRef small = scaleBuffer(buffer)) {
      if (auto glow = glowFromBytes(small->plane(0), small->width(), small->height(), small->bytesPerRow(0))) return glow;
    }
  }
  return render(buffer, scaled);
}

}  // namespace pellavo
