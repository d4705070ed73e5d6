/*
 * Builds and applies person mattes as chains of picture operations. A raw mask is first fitted to
 * its frame, either by a guided filter on the CPU that follows the frame's edges or by plain
 * scaling. The fitted matte can then be gated against an empty background plate, used to cut the
 * person out, or used to put a blurred backdrop behind them. Further helpers match light, wrap it
 * around the edges, add grain and cast a shadow. When a kernel yields an empty picture, callers
 * get no value or a simpler result, depending on the function.
 */
#include "sources/matte/MatteOps.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo::matte {

namespace {

using Kind = pictureop::MatteKernel::Kind;

// Two of the four kernel parameters can be set and the others stay 0. What p0 and p1 mean depends
// on the kind.
Picture kernel(Kind kind, std::initializer_list<Picture> inputs, const RectF& extent, float p0 = 0, float p1 = 0) {
  pictureop::MatteKernel k;
  k.kind = kind;
  k.params = {p0, p1, 0, 0};
  return Picture::matteKernel(k, inputs, extent);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// Output buffers of the guided filter, one pool per size in use.
PixelBufferRef alphaBuffer(int w, int h) {
  // The pool is shared by all callers, so the lock covers both replacing it and taking a buffer
  // from it.
  static std::mutex lock;
  static std::shared_ptr<PixelBufferPool> pool;
  std::lock_guard<std::mutex> guard(lock);
  // Only the latest size is kept. Callers that alternate between two sizes rebuild the pool on
  // each call.
  if (!pool || pool->width() != w || pool->height() != h) pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
  if (!pool) return nullptr;
  PixelBufferRef out = pool->make();
  // A pool that has no buffer to give is not an error yet; a single buffer is allocated instead.
  // Null is returned only if that fails too, or if the pool itself could not be made.
  if (!out) out = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (out) out->setOpaque(true);
  return out;
}

// The frame's luma (0…1) at `size`, area-reduced; empty for formats it cannot read.
cv::Mat lumaAt(const PixelBuffer& frame, cv::Size size) {
  cv::Mat out(size, CV_32F);
  if (frame.format() == PixelFormat::bgra) {
    // Wraps the frame's memory without copying and passes its row stride, as rows may be padded.
    // The cast is there because cv::Mat takes a non-const pointer; the pixels are only read.
    const cv::Mat src(frame.height(), frame.width(), CV_8UC4, const_cast<uint8_t*>(frame.plane(0)),
                      static_cast<size_t>(frame.bytesPerRow(0)));
    cv::Mat small;
    if (size == src.size()) {
      small = src;
    } else {
      cv::resize(src, small, size, 0, 0, cv::INTER_AREA);
    }
    for (int y = 0; y < size.height; ++y) {
      const uint8_t* s = small.ptr<uint8_t>(y);
      float* o = out.ptr<float>(y);
      // The bytes are in blue, green, red, alpha order, so offset 2 is red. The three weights add
      // up to 1, which takes white to 1.
      for (int x = 0; x < size.width; ++x)
        o[x] = (0.299f * s[4 * x + 2] + 0.587f * s[4 * x + 1] + 0.114f * s[4 * x]) * (1.0f / 255);
    }
    return out;
  }
  const cv::Mat y8(frame.height(), frame.width(), CV_8UC1, const_cast<uint8_t*>(frame.plane(0)),
                   static_cast<size_t>(frame.bytesPerRow(0)));
  cv::Mat small;
  if (size == y8.size()) {
    small = y8;
  } else {
    cv::resize(y8, small, size, 0, 0, cv::INTER_AREA);
  }
  const bool video = frame.format() == PixelFormat::nv12Video;
  // Video range luma runs from 16 to 235, so 16 becomes 0 and 235 becomes 219 / 219 = 1. Values
  // outside that range are not clamped here: 255 gives about 1.09.
  small.convertTo(out, CV_32F, video ? 1.0 / 219 : 1.0 / 255, video ? -16.0 / 219 : 0);
  return out;
}

// The mask's first colour channel (all channels hold the same value) as floats 0…1.
cv::Mat maskFloats(const PixelBuffer& mask) {
  // Reads four bytes per pixel, so the mask must be BGRA; guidedUpsample checks this before the
  // call.
  cv::Mat out(mask.height(), mask.width(), CV_32F);
  for (int y = 0; y < mask.height(); ++y) {
    const uint8_t* s = mask.row(y);
    float* o = out.ptr<float>(y);
    for (int x = 0; x < mask.width(); ++x) o[x] = s[4 * x + 1] * (1.0f / 255);
  }
  return out;
}

// Rises from 0 at e0 to 1 at e1 with flat ends, and the two must differ. Between 0.12 and 0.88, an
// input of 0.31 gives t = 0.25 and a result of about 0.16.
inline float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// In each small window the mask is modelled as a * luma + b. The factors are found on a reduced
// grid, scaled up and applied to the luma at full size, so the matte's edges come from the frame
// and not from the coarse mask. No value means that the caller should use plain scaling.
std::optional<Picture> guidedUpsample(const PixelBufferRef& mask, const PixelBuffer& frame) {
  const int W = frame.width(), H = frame.height();
  const GuidedSize g = guidedSize(W, H, mask->height());
  if (g.width < 1 || g.height < 1 || mask->format() != PixelFormat::bgra) return std::nullopt;
  const cv::Size low(g.width, g.height);
  const cv::Mat I = lumaAt(frame, low);
  cv::Mat p;
  cv::resize(maskFloats(*mask), p, low, 0, 0, cv::INTER_LINEAR);
  const cv::Size window(2 * g.radius + 1, 2 * g.radius + 1);
  auto box = [&](const cv::Mat& m) {
    cv::Mat o;
    cv::boxFilter(m, o, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
    return o;
  };
  // Window means of luma, mask and their products are all that is needed to get variance and
  // covariance below.
  const cv::Mat mI = box(I), mp = box(p), mII = box(I.mul(I)), mIp = box(I.mul(p));
  cv::Mat a(low, CV_32F), b(low, CV_32F);
  for (int y = 0; y < low.height; ++y) {
    for (int x = 0; x < low.width; ++x) {
      // Rounding can push the variance of an even area slightly below 0, which would upset the
      // division.
      const float var = std::max(mII.at<float>(y, x) - mI.at<float>(y, x) * mI.at<float>(y, x), 0.0f);
      const float cov = mIp.at<float>(y, x) - mI.at<float>(y, x) * mp.at<float>(y, x);
      // The constant decides how much contrast counts as an edge. In a flat area the covariance is
      // about 0, so a is about 0 and b is the local mean of the mask. With a variance of 0.01 the
      // slope keeps about 98 percent of its value.
      const float av = cov / (var + 0.00025f);
      a.at<float>(y, x) = av;
      b.at<float>(y, x) = mp.at<float>(y, x) - av * mI.at<float>(y, x);
    }
  }
  cv::Mat A, B;
  // Each pixel lies in many windows with different factors, so they are averaged once more before
  // being scaled up.
  cv::resize(box(a), A, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
  cv::resize(box(b), B, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
  const cv::Mat full = lumaAt(frame, cv::Size(W, H));
  PixelBufferRef out = alphaBuffer(W, H);
  if (!out) return std::nullopt;
  // Each task writes only its own rows of the output and otherwise just reads, so no lock is
  // needed.
  cv::parallel_for_(cv::Range(0, H), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const float* ar = A.ptr<float>(y);
      const float* br = B.ptr<float>(y);
      const float* ir = full.ptr<float>(y);
      uint8_t* o = out->row(y);
      for (int x = 0; x < W; ++x) {
        // Pushes faint values to 0 and nearly full ones to 1, which clears haze from the
        // background and closes thin spots in the person.
        const float q = smoothstep(0.12f, 0.88f, std::clamp(ar[x] * ir[x] + br[x], 0.0f, 1.0f));
        const uint8_t v = static_cast<uint8_t>(q * 255 + 0.5f);
        o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = v;
        o[4 * x + 3] = 255;
      }
    }
  });
  return Picture::fromBuffer(out);
}

}  // namespace

Picture boxBlurred(const Picture& picture, double radius, const RectF& rect) {
  return picture.clampedToExtent().boxBlurred(radius).cropped(rect);
}

// The picture is transformed before averaging, and the rectangle is mapped the same way so that
// both still match. Extending the result makes the average available at whatever position a kernel
// samples.
Picture areaAverage(const Picture& picture, const AffineTransform& transform, const RectF& rect) {
  return picture.transformed(transform).areaAverage(transform.mapRect(rect)).clampedToExtent();
}

Picture halfResBlur(const Picture& picture, const RectF& rect, double radius) {
  // Moving the rectangle's corner to the origin first keeps it in place through the scaling down
  // and up again.
  const Picture half = picture.translated(-rect.minX(), -rect.minY()).transformed(AffineTransform::scale(0.5, 0.5));
  return half.clampedToExtent()
      .gaussianBlurred(radius / 2)
      .transformed(AffineTransform::scale(2, 2))
      .translated(rect.minX(), rect.minY())
      .cropped(rect);
}

// Stretches the mask over the rectangle. The blur comes after the scaling, so its 1.5 counts in
// output pixels, whatever the mask's size. A missing mask gives an empty picture.
Picture resampleMask(const PixelBufferRef& mask, const RectF& rect) {
  if (!mask || mask->width() < 1 || mask->height() < 1) return Picture();
  return Picture::fromBuffer(mask)
      .transformed(AffineTransform::scale(rect.width() / mask->width(), rect.height() / mask->height())
                       .then(AffineTransform::translation(rect.minX(), rect.minY())))
      .clampedToExtent()
      .gaussianBlurred(1.5)
      .cropped(rect);
}

GuidedSize guidedSize(int frameWidth, int frameHeight, int maskRows) {
  if (frameWidth < 1 || frameHeight < 1) return {};
  // The grid takes the mask's rows, but at most a third of the frame's height and at least 120.
  // For 1920 by 1080 with 256 mask rows that gives 455 by 256 and a radius of 4. The lower limit
  // wins for small frames, so the grid can be larger than a frame under 120 rows.
  const double h = std::max(120.0, std::min(static_cast<double>(maskRows), frameHeight / 3.0));
  const double s = h / frameHeight;
  GuidedSize g;
  // A very narrow frame can round to width 0, which guidedUpsample turns away.
  g.width = roundHalfAway(frameWidth * s);
  g.height = roundHalfAway(frameHeight * s);
  g.radius = std::max(2, roundHalfAway(g.height / 270.0 * 4));
  return g;
}

std::optional<Picture> refineMask(const PixelBufferRef& mask, const PixelBufferRef& frame, bool refined,
                                  const RectF& region) {
  if (!mask || !frame || mask->width() < 1 || mask->height() < 1) return std::nullopt;
  const RectF E(0, 0, frame->width(), frame->height());
  if (refined) {
    if (!region.isFinite()) return std::nullopt;
    // The region is given in fractions of the frame: a left edge of 0.25 and a width of 0.5 on
    // 1920 pixels cover 480 to 1440.
    const RectF target(E.minX() + E.width() * region.minX(), E.minY() + E.height() * region.minY(),
                       E.width() * region.width(), E.height() * region.height());
    // A refined mask covers just its region and skips the guided filter. Black is laid underneath
    // so that the matte has a defined value over the rest of the frame.
    return Picture::fromBuffer(mask)
        .transformed(AffineTransform::scale(target.width() / mask->width(), target.height() / mask->height())
                         .then(AffineTransform::translation(target.minX(), target.minY())))
        .compositedOver(Picture::color(PictureColor::black()))
        .cropped(E);
  }
  if (auto up = guidedUpsample(mask, *frame)) return up;
  return resampleMask(mask, E);
}

std::optional<PlateGate> gateWithPlate(const Picture& A, const Picture& F, const Picture& plate, float n) {
  const RectF E = F.extent();
  if (!E.isFinite() || plate.isEmpty()) return std::nullopt;
  const RectF pe = plate.extent();
  // The plate is moved so that its corner meets the frame's, but it is not scaled, so it has to
  // come in the frame's size.
  const Picture P = plate.translated(E.minX() - pe.minX(), E.minY() - pe.minY());
  // Frame and plate are weighed with the same matte, so the two averages made from them can be
  // compared.
  const Picture bgF = kernel(Kind::bWeigh, {F, A}, E);
  const Picture bgP = kernel(Kind::bWeigh, {P, A}, E);
  const AffineTransform quarter = AffineTransform::scale(0.25, 0.25);
  const Picture avgF = areaAverage(bgF, quarter, E);
  const Picture avgP = areaAverage(bgP, quarter, E);
  // The blur follows the frame height, 8.64 at 1080 rows, and does not go below 2.
  const Picture soft = A.clampedToExtent().gaussianBlurred(std::max(2.0, 0.008 * E.height())).cropped(E);
  const Picture fwb = halfResBlur(kernel(Kind::fWeigh, {F, A}, E), E, std::max(4.0, 8 * E.height() / 1080));
  const Picture gated = kernel(Kind::plateGate, {F, P, A, soft, fwb, avgF, avgP}, E, n);
  const Picture stat = kernel(Kind::plateStat, {F, P, A, avgF, avgP}, E, n);
  // Both pictures or neither, so a caller never has to deal with half a result.
  if (gated.isEmpty() || stat.isEmpty()) return std::nullopt;
  return PlateGate{gated, stat};
}

std::optional<Picture> lumaDifference(const Picture& a, const Picture& b) {
  // Only the area that both pictures cover is compared.
  const RectF common = a.extent().intersected(b.extent());
  if (!common.isFinite()) return std::nullopt;
  const Picture d = kernel(Kind::absLuma, {a, b}, common);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

Picture cutOut(const Picture& F, const Picture& A) {
  const RectF E = F.extent();
  const Picture fw = kernel(Kind::fWeigh, {F, A}, E);
  const Picture bw = kernel(Kind::bWeigh, {F, A}, E);
  // If the weighing kernels give nothing, the matte is applied as a simple mask over an empty
  // background.
  if (fw.isEmpty() || bw.isEmpty()) return F.blendedWithMask(A, Picture());
  // The radius is 7 at 1080 rows and stays at 3 for frames lower than about 463.
  const double r = std::max(3.0, 7 * E.height() / 1080);
  const Picture solved = kernel(Kind::fbSolve, {F, A, halfResBlur(fw, E, r), halfResBlur(bw, E, r)}, E);
  return solved.isEmpty() ? F : solved;
}

Picture blurBackdrop(const Picture& F, const Picture& A) {
  const RectF E = F.extent();
  const Picture cut = cutOut(F, A);
  const Picture bw = kernel(Kind::bWeigh, {F, A}, E);
  if (bw.isEmpty()) return cut.compositedOver(F);
  // The blur runs on the frame as weighed by the matte, not on the frame itself, and the result
  // then goes through the normalizing kernel.
  Picture bg = kernel(Kind::wNormalize, {bw.clampedToExtent().gaussianBlurred(0.018 * E.height()).cropped(E)}, E);
  // Without a usable blur the sharp frame serves as the backdrop, so there is still a complete
  // picture.
  if (bg.isEmpty()) bg = F;
  bg = bg.colorControls(0.9, -0.03, 1).cropped(E);
  return cut.compositedOver(bg);
}

std::optional<Picture> grainThumbnail(const Picture& F) {
  const RectF E = F.extent();
  if (!E.isFinite()) return std::nullopt;
  // Subtracting a lightly blurred copy leaves only the fine detail, where the grain is.
  const Picture blurred = F.clampedToExtent().gaussianBlurred(1.2).cropped(E);
  auto d = lumaDifference(F, blurred);
  if (!d) return std::nullopt;
  // Cells of a 32 × 18 grid averaged in place: an exact area reduction that
  // a 32 × 18 sampling of the result reads cell by cell.
  const double cell = std::max(2.0, E.height() / 18);
  return d->pixellated({E.minX(), E.minY()}, cell).cropped(E);
}

Picture addGrain(const Picture& c, double amount, double seed) {
  // Without a noticeable amount the input itself is returned and no kernel is added to the chain.
  if (amount <= 0.0005 || !c.extent().isFinite()) return c;
  const Picture g = kernel(Kind::filmGrain, {c}, c.extent(), static_cast<float>(amount), static_cast<float>(seed));
  return g.isEmpty() ? c : g;
}

Picture lightMatched(const Picture& P, const Picture& S, double strength) {
  const RectF E = P.extent();
  if (!(strength > 0) || !E.isFinite()) return P;
  // The background is cropped to the person picture's extent first, so only the part behind it
  // sets the light.
  const Picture bgAvg = S.cropped(E).areaAverage(E).clampedToExtent();
  const Picture fgAvg = P.areaAverage(E).clampedToExtent();
  const Picture out = kernel(Kind::lightMatch, {P, bgAvg, fgAvg}, E, static_cast<float>(strength));
  return out.isEmpty() ? P : out;
}

Picture lightWrapped(const Picture& P, const Picture& S, double k) {
  const RectF E = P.extent();
  if (!E.isFinite()) return P;
  // Both blurs grow with k, so a caller that passes a k in step with the picture size keeps the
  // same look at each size.
  const Picture bg = S.clampedToExtent().gaussianBlurred(16 * k).cropped(E);
  const Picture soft = P.clampedToExtent().gaussianBlurred(7 * k).cropped(E);
  const Picture out = kernel(Kind::lightWrap, {P, bg, soft}, E);
  return out.isEmpty() ? P : out;
}

Picture personShadow(const Picture& P, double k, double a) {
  const RectF E = P.extent();
  PictureColorMatrix m;
  // All colour rows are zero and alpha is scaled, so the result is black with the person's
  // outline. An opaque pixel gets alpha 0.42 when a is 1.
  m.m = {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0.42 * a}}};
  return P.colorMatrix(m)
      .clampedToExtent()
      .gaussianBlurred(16 * k)
      .translated(5 * k, -11 * k)
      .cropped(E.outsetBy(60 * k));
}

}  // namespace pellavo::matte
