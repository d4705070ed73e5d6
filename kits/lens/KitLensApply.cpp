// Running a lens over one camera picture: the kernel's arguments from the
// tracked values, the mask, the settings, the clock and the slider; the wide
// soft mask and the blurred copies only when the shader reads them, each
// blurred at reduced size and scaled back.

#include "kits/lens/KitLensItem.h"

#include "kits/shader/KitShader.h"
#include "platform/vision/PersonSegmenter.h"
#include "platform/vision/VisionNet.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

// Process-wide: a count of the library's own work, which benches and tests read.
std::atomic<int64_t> softMade{0};
std::atomic<int64_t> blurMade{0};

Picture scaledBy(const Picture& picture, double s) {
  return s == 1 ? picture : picture.transformed(AffineTransform::scale(s, s));
}

PictureColorMatrix inverted() {
  PictureColorMatrix m;
  for (int c = 0; c < 3; ++c) {
    m.m[size_t(c)][size_t(c)] = -1;
    m.bias[size_t(c)] = 1;
  }
  return m;
}

// Straight colour kept, alpha made 1: what the blur spread into the cut-out
// person becomes a full colour there.
PictureColorMatrix opaqueStraight() {
  PictureColorMatrix m;
  m.m[3] = {0, 0, 0, 0};
  m.bias[3] = 1;
  return m;
}

}  // namespace

LensTrack::Result restingLensTrack() { return LensTrack::Result(); }

int64_t KitLensItem::softMasksMade() { return softMade.load(); }
int64_t KitLensItem::blurredCopiesMade() { return blurMade.load(); }

double KitLensItem::blurScale(double radius) {
  if (radius > 24) return 0.25;
  if (radius > 8) return 0.5;
  return 1;
}

Picture KitLensItem::blurredCopy(const Picture& picture, const Blur& blur, const std::optional<Picture>& mask,
                                 const RectF& e) {
  ++blurMade;
  const double r = e.height() * blur.size;
  const double s = blurScale(r);
  const bool cut = blur.background && mask.has_value();
  Picture base = picture;
  if (cut) {
    const Picture clear = Picture::color({0, 0, 0, 0}).cropped(e);
    base = picture.blendedWithMask(mask->colorMatrix(inverted()), clear);
  }
  // A camera-lens blur spreads light, so it is done in linear light.
  if (blur.lens) base = base.srgbToLinear();
  // A camera-lens blur spreads each point into a flat disc: a box of the
  // radius stands for it; otherwise a Gaussian.
  const Picture working = scaledBy(base, s).clampedToExtent();
  Picture blurred = blur.lens ? working.boxBlurred(r * s) : working.gaussianBlurred(r * s);
  blurred = scaledBy(blurred.cropped(RectF(0, 0, e.width() * s, e.height() * s)).clampedToExtent(), 1 / s).cropped(e);
  if (cut) blurred = blurred.colorMatrix(opaqueStraight());
  if (blur.lens) blurred = blurred.linearToSrgb();
  return blurred;
}

Picture KitLensItem::apply(const Picture& picture, const LensTrack::Result& tracked, const std::optional<Picture>& mask,
                           const std::vector<float>& settingsVector, double time, double amount) const {
  if (!shader) return picture;
  const RectF e = picture.extent();
  if (!e.isFinite() || e.isEmpty()) return picture;
  const int width = static_cast<int>(std::lround(e.width()));
  const int height = static_cast<int>(std::lround(e.height()));

  KitLensShader::Inputs in;
  in.src = picture;
  // An empty mask and soft mask read as white everywhere.
  if (mask) {
    in.mask = mask->cropped(e);
    if (shader->needsSoft()) {
      ++softMade;
      const double s = 0.25;
      in.soft = scaledBy(scaledBy(*mask, s).clampedToExtent().gaussianBlurred(e.height() / 300 * s), 1 / s).cropped(e);
    } else {
      in.soft = in.mask;
    }
  }
  if (images.size() > 0) in.img1 = images[0];
  if (images.size() > 1) in.img2 = images[1];
  // An empty blurred copy is the camera picture itself.
  if (shader->needsBlur1() && blurs.size() >= 1) in.blur1 = blurredCopy(picture, blurs[0], mask, e);
  if (shader->needsBlur2() && blurs.size() >= 2) in.blur2 = blurredCopy(picture, blurs[1], mask, e);
  in.points = LensTrack::pointsImage(tracked.points);
  in.pose = {tracked.pose[0], tracked.pose[1], tracked.pose[2], tracked.bodyOn};
  in.time = static_cast<float>(std::fmod(time, 3600.0));
  in.amount = std::isnan(amount) ? 0.f : static_cast<float>(std::clamp(amount, 0.0, 1.0));
  in.p = p;
  in.more = KitShader::moreArguments(tracked.more);
  const auto size = [](const Picture& image) {
    const RectF x = image.extent();
    return image.isEmpty() || !x.isFinite() ? std::array<float, 2>{0, 0}
                                            : std::array<float, 2>{float(x.width()), float(x.height())};
  };
  const auto s1 = size(in.img1), s2 = size(in.img2);
  in.imgs = {s1[0], s1[1], s2[0], s2[1]};
  in.maskOn = mask ? 1.f : 0.f;
  if (shader->takesSet()) in.set = KitShader::shaderVectors(settingsVector);

  const Picture out = shader->run(in, width, height);
  if (out.isEmpty()) return picture;
  return out.translated(e.minX(), e.minY()).cropped(e);
}

std::optional<Picture> lensPersonMask(const PixelBuffer& buffer, const RectF& rect) {
  // One segmenter for every caller; the network is not safe to share between
  // threads, so it is used under its lock.
  static std::mutex lock;
  static PersonSegmenter segmenter(PersonSegmenter::Shape::general);
  cv::Mat grey;
  {
    std::lock_guard guard(lock);
    if (!segmenter.available()) return std::nullopt;
    const cv::Mat rgb = rgbFromBuffer(buffer);
    if (rgb.empty()) return std::nullopt;
    grey = segmenter.mask(rgb);
  }
  if (grey.empty() || grey.type() != CV_8UC1) return std::nullopt;
  auto out = PixelBuffer::make(grey.cols, grey.rows, PixelFormat::bgra);
  if (!out) return std::nullopt;
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* in = grey.ptr<uint8_t>(y);
    uint8_t* row = out->row(y);
    for (int x = 0; x < grey.cols; ++x) {
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = in[x];
      row[4 * x + 3] = 255;
    }
  }
  out->setOpaque(true);
  const Picture mask = Picture::fromBuffer(out);
  return mask.transformed(AffineTransform::scale(rect.width() / grey.cols, rect.height() / grey.rows))
      .translated(rect.minX(), rect.minY())
      .cropped(rect);
}

}  // namespace pellavo
