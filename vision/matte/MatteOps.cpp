#include "vision/matte/MatteOps.h"

#include "platform/picture/BandWorkers.h"
#include "vision/matte/MatteRows.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace pellavo::matte {

namespace {

using Kind = pictureop::MatteKernel::Kind;

Picture kernel(Kind kind, std::initializer_list<Picture> inputs, const RectF& extent, float p0 = 0, float p1 = 0) {
  pictureop::MatteKernel k;
  k.kind = kind;
  k.params = {p0, p1, 0, 0};
  return Picture::matteKernel(k, inputs, extent);
}

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// Output buffers of the guided filter, one pool per size in use.
PixelBufferRef makeAlphaBuffer(int w, int h) {
  static std::mutex lock;
  static std::shared_ptr<PixelBufferPool> pool;
  std::lock_guard<std::mutex> guard(lock);
  if (!pool || pool->width() != w || pool->height() != h) pool = PixelBufferPool::create(w, h, PixelFormat::bgra);
  if (!pool) return nullptr;
  PixelBufferRef out = pool->make();
  if (!out) out = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (out) {
    out->setOpaque(true);
    out->setGrey(true);
  }
  return out;
}

// The source samples each target sample of an area reduction covers, with
// their shares, as cv::resize's area filter takes them (a share under 0.001
// of a sample at either end is left out).
struct AreaTaps {
  std::vector<int> begin;  // into index/weight, one more than the targets
  std::vector<int> index;
  std::vector<float> weight;
};
AreaTaps areaTaps(int from, int to) {
  AreaTaps t;
  const double scale = static_cast<double>(from) / to;
  t.begin.push_back(0);
  for (int d = 0; d < to; ++d) {
    const double f1 = d * scale, f2 = f1 + scale;
    const double cell = std::min(scale, from - f1);
    int s2 = std::min(static_cast<int>(std::floor(f2)), from - 1);
    const int s1 = std::min(static_cast<int>(std::ceil(f1)), s2);
    auto add = [&](int i, double w) {
      t.index.push_back(i);
      t.weight.push_back(static_cast<float>(w / cell));
    };
    if (s1 - f1 > 1e-3) add(s1 - 1, s1 - f1);
    for (int i = s1; i < s2; ++i) add(i, 1);
    if (f2 - s2 > 1e-3) add(s2, std::min(std::min(f2 - s2, 1.0), cell));
    t.begin.push_back(static_cast<int>(t.index.size()));
  }
  return t;
}

// The frame's luma (0…1) at `size`, area-reduced; empty for formats it cannot read.
cv::Mat lumaAt(const PixelBuffer& frame, cv::Size size) {
  cv::Mat out(size, CV_32F);
  if (frame.format() == PixelFormat::bgra && (frame.width() < size.width || frame.height() < size.height)) {
    const cv::Mat src(frame.height(), frame.width(), CV_8UC4, const_cast<uint8_t*>(frame.plane(0)),
                      static_cast<size_t>(frame.bytesPerRow(0)));
    cv::Mat small;
    cv::resize(src, small, size, 0, 0, cv::INTER_AREA);
    for (int y = 0; y < size.height; ++y) {
      const uint8_t* s = small.ptr<uint8_t>(y);
      float* o = out.ptr<float>(y);
      for (int x = 0; x < size.width; ++x)
        o[x] = (0.299f * s[4 * x + 2] + 0.587f * s[4 * x + 1] + 0.114f * s[4 * x]) * (1.0f / 255);
    }
    return out;
  }
  if (frame.format() == PixelFormat::bgra) {
    // Area-reduced in row bands over the band workers, each colour rounded
    // to 8 bits before its luma as the area filter of cv::resize gives it.
    const AreaTaps tx = areaTaps(frame.width(), size.width), ty = areaTaps(frame.height(), size.height);
    const int w = size.width;
    BandWorkers::shared().run(size.height, 4, [&](int begin, int end) {
      // Rows are summed down first (whole rows, vector code), then across.
      std::vector<float> down(static_cast<size_t>(frame.width()) * 4);
      for (int y = begin; y < end; ++y) {
        std::fill(down.begin(), down.end(), 0.0f);
        for (int k = ty.begin[static_cast<size_t>(y)]; k < ty.begin[static_cast<size_t>(y) + 1]; ++k) {
          const uint8_t* src = frame.plane(0) + static_cast<ptrdiff_t>(ty.index[static_cast<size_t>(k)]) * frame.bytesPerRow(0);
          addWeightedBytes(src, frame.width() * 4, ty.weight[static_cast<size_t>(k)], down.data());
        }
        float* o = out.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
          float b = 0, g = 0, r = 0;
          for (int j = tx.begin[static_cast<size_t>(x)]; j < tx.begin[static_cast<size_t>(x) + 1]; ++j) {
            const float* px = down.data() + 4 * static_cast<size_t>(tx.index[static_cast<size_t>(j)]);
            const float wx = tx.weight[static_cast<size_t>(j)];
            b += px[0] * wx;
            g += px[1] * wx;
            r += px[2] * wx;
          }
          // Rounded to the nearest, ties to even, as lrint rounds, but with
          // two additions instead of a library call three times a pixel: a
          // sum this far under 2^22 loses its fraction when 1.5 · 2^23 is
          // added, in the same rounding.
          const auto level = [](float v) {
            constexpr float kShift = 12582912.0f;
            return std::clamp((v + kShift) - kShift, 0.0f, 255.0f);
          };
          const float bb = level(b), gg = level(g), rr = level(r);
          o[x] = (0.299f * rr + 0.587f * gg + 0.114f * bb) * (1.0f / 255);
        }
      }
    });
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
  small.convertTo(out, CV_32F, video ? 1.0 / 219 : 1.0 / 255, video ? -16.0 / 219 : 0);
  return out;
}

// The mask's first colour channel (all channels hold the same value) as floats 0…1.
cv::Mat maskFloats(const PixelBuffer& mask) {
  cv::Mat out(mask.height(), mask.width(), CV_32F);
  for (int y = 0; y < mask.height(); ++y) {
    const uint8_t* s = mask.row(y);
    float* o = out.ptr<float>(y);
    for (int x = 0; x < mask.width(); ++x) o[x] = s[4 * x + 1] * (1.0f / 255);
  }
  return out;
}


// Source index pairs and weights of a linear resize from `from` to `to`
// samples, centres aligned as cv::resize does (edges repeat).
struct LinearTaps {
  std::vector<int> i0, i1;
  std::vector<float> w;
};
LinearTaps linearTaps(int from, int to) {
  LinearTaps t;
  t.i0.resize(static_cast<size_t>(to));
  t.i1.resize(static_cast<size_t>(to));
  t.w.resize(static_cast<size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int d = 0; d < to; ++d) {
    const double f = (d + 0.5) * scale - 0.5;
    int i = static_cast<int>(std::floor(f));
    float w = static_cast<float>(f - i);
    if (i < 0) i = 0, w = 0;
    if (i >= from - 1) i = from - 1, w = 0;
    t.i0[static_cast<size_t>(d)] = i;
    t.i1[static_cast<size_t>(d)] = std::min(i + 1, from - 1);
    t.w[static_cast<size_t>(d)] = w;
  }
  return t;
}

// Sums across of a row over windows of 2r + 1 values whose ends repeat the
// row's first and last values; `line` holds width + 2r floats.
void acrossSums(const float* row, int width, int r, std::vector<float>& line, float* out) {
  std::fill(line.begin(), line.begin() + r, row[0]);
  std::copy(row, row + width, line.begin() + r);
  std::fill(line.begin() + r + width, line.begin() + 2 * r + width, row[width - 1]);
  windowSums(line.data(), 2 * r + 1, width, out);
}

std::optional<Picture> guidedUpsample(const PixelBufferRef& mask, const PixelBuffer& frame) {
  const int W = frame.width(), H = frame.height();
  const GuidedSize g = guidedSize(W, H, mask->height());
  if (g.width < 1 || g.height < 1 || mask->format() != PixelFormat::bgra) return std::nullopt;
  const cv::Size low(g.width, g.height);
  const cv::Mat I = lumaAt(frame, low);
  cv::Mat p = maskFloats(*mask);
  if (p.size() != low) {
    cv::Mat resized;
    cv::resize(p, resized, low, 0, 0, cv::INTER_LINEAR);
    p = resized;
  }
  // The filter's box means (windows of (2r + 1)² whose rows and columns
  // repeat at the edges) and its coefficients a and b, in one banded pass:
  // each band sums across the rows it reads, its margins included, then
  // down. The coefficients' own sums across are made here too; the
  // full-size pass sums them down for the rows it reads.
  const int w = low.width, h = low.height, r = g.radius, n = 2 * r + 1;
  const float area = 1.0f / static_cast<float>(n * n);
  const size_t plane = static_cast<size_t>(w);
  cv::Mat acrossA(low, CV_32F), acrossB(low, CV_32F);
  BandWorkers::shared().run(h, 8, [&](int begin, int end) {
    const int first = begin - r, rows = end - begin + 2 * r;
    std::vector<float> line(plane + 2 * static_cast<size_t>(r)), product(plane);
    // Per row read: the sums across of I, p, I·I and I·p.
    std::vector<float> sums(static_cast<size_t>(rows) * 4 * plane);
    for (int j = 0; j < rows; ++j) {
      const int y = std::clamp(first + j, 0, h - 1);
      const float *ri = I.ptr<float>(y), *rp = p.ptr<float>(y);
      float* s = sums.data() + static_cast<size_t>(j) * 4 * plane;
      acrossSums(ri, w, r, line, s);
      acrossSums(rp, w, r, line, s + plane);
      for (int x = 0; x < w; ++x) product[static_cast<size_t>(x)] = ri[x] * ri[x];
      acrossSums(product.data(), w, r, line, s + 2 * plane);
      for (int x = 0; x < w; ++x) product[static_cast<size_t>(x)] = ri[x] * rp[x];
      acrossSums(product.data(), w, r, line, s + 3 * plane);
    }
    std::vector<float> m(4 * plane), a(plane), b(plane);
    for (int y = begin; y < end; ++y) {
      std::fill(m.begin(), m.end(), 0.0f);
      for (int d = 0; d < n; ++d)
        addRow(sums.data() + static_cast<size_t>(y - begin + d) * 4 * plane, static_cast<int>(4 * plane), m.data());
      for (size_t x = 0; x < plane; ++x) {
        const float mI = m[x] * area, mp = m[plane + x] * area;
        const float mII = m[2 * plane + x] * area, mIp = m[3 * plane + x] * area;
        const float var = std::max(mII - mI * mI, 0.0f);
        const float cov = mIp - mI * mp;
        const float av = cov / (var + 0.00025f);
        a[x] = av;
        b[x] = mp - av * mI;
      }
      acrossSums(a.data(), w, r, line, acrossA.ptr<float>(y));
      acrossSums(b.data(), w, r, line, acrossB.ptr<float>(y));
    }
  });
  PixelBufferRef out = makeAlphaBuffer(W, H);
  if (!out) return std::nullopt;
  // The coefficients are enlarged and applied row by row in one pass over
  // the frame, so no full-size float planes are made for each mask. Each
  // low-resolution row is widened once per band and kept while the output
  // rows between it and the next one are made from the two.
  LinearTaps tx = linearTaps(low.width, W);
  const LinearTaps ty = linearTaps(low.height, H);
  AlongTaps along{std::move(tx.i0), std::move(tx.i1), std::move(tx.w), {}, {}, {}, {}};
  along.group();
  const bool bgra = frame.format() == PixelFormat::bgra;
  const bool video = frame.format() == PixelFormat::nv12Video;
  const float yScale = video ? 1.0f / 219 : 1.0f / 255, yOffset = video ? -16.0f / 219 : 0.0f;
  BandWorkers::shared().run(H, 16, [&](int begin, int end) {
    struct Wide {
      int row = -1;
      std::vector<float> a, b;
    };
    Wide widenedRows[2];
    for (Wide& s : widenedRows) s.a.resize(static_cast<size_t>(W)), s.b.resize(static_cast<size_t>(W));
    // Eight floats past the row, which the enlargement reads eight at a time.
    std::vector<float> boxA(plane + 8), boxB(plane + 8);
    // `keep`: the other row the current output row needs, never replaced.
    auto widened = [&](int row, int keep) -> const Wide& {
      for (const Wide& s : widenedRows)
        if (s.row == row) return s;
      Wide& s = widenedRows[0].row == keep ? widenedRows[1] : widenedRows[0];
      s.row = row;
      // The coefficients' box means on this row: their sums across, summed down.
      std::fill(boxA.begin(), boxA.end(), 0.0f);
      std::fill(boxB.begin(), boxB.end(), 0.0f);
      for (int d = -r; d <= r; ++d) {
        const int y = std::clamp(row + d, 0, h - 1);
        addRow(acrossA.ptr<float>(y), w, boxA.data());
        addRow(acrossB.ptr<float>(y), w, boxB.data());
      }
      for (size_t x = 0; x < plane; ++x) boxA[x] *= area, boxB[x] *= area;
      widenAlong(boxA.data(), along, s.a.data());
      widenAlong(boxB.data(), along, s.b.data());
      return s;
    };
    std::vector<float> fullA(static_cast<size_t>(W)), fullB(static_cast<size_t>(W));
    for (int y = begin; y < end; ++y) {
      const size_t yi = static_cast<size_t>(y);
      const Wide& top = widened(ty.i0[yi], ty.i1[yi]);
      const Wide& bottom = widened(ty.i1[yi], ty.i0[yi]);
      enlargeRow(top.a.data(), bottom.a.data(), top.b.data(), bottom.b.data(), ty.w[yi], W, fullA.data(),
                 fullB.data());
      guidedAlphaRow(fullA.data(), fullB.data(), frame.plane(0) + static_cast<ptrdiff_t>(y) * frame.bytesPerRow(0), bgra,
                     yScale, yOffset, W, out->row(y));
    }
  });
  return Picture::fromBuffer(out);
}

}  // namespace

Picture boxBlurred(const Picture& picture, double radius, const RectF& rect) {
  return picture.clampedToExtent().boxBlurred(radius).cropped(rect);
}

Picture areaAverage(const Picture& picture, const AffineTransform& transform, const RectF& rect) {
  return picture.transformed(transform).areaAverage(transform.mapRect(rect)).clampedToExtent();
}

Picture halfResBlur(const Picture& picture, const RectF& rect, double radius) {
  const Picture half = picture.translated(-rect.minX(), -rect.minY()).transformed(AffineTransform::scale(0.5, 0.5));
  return half.clampedToExtent()
      .gaussianBlurred(radius / 2)
      .transformed(AffineTransform::scale(2, 2))
      .translated(rect.minX(), rect.minY())
      .cropped(rect);
}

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
  const double h = std::max(120.0, std::min(static_cast<double>(maskRows), frameHeight / 3.0));
  const double s = h / frameHeight;
  GuidedSize g;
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
    const RectF target(E.minX() + E.width() * region.minX(), E.minY() + E.height() * region.minY(),
                       E.width() * region.width(), E.height() * region.height());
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
  const Picture P = plate.translated(E.minX() - pe.minX(), E.minY() - pe.minY());
  const Picture bgF = kernel(Kind::bWeigh, {F, A}, E);
  const Picture bgP = kernel(Kind::bWeigh, {P, A}, E);
  const AffineTransform quarter = AffineTransform::scale(0.25, 0.25);
  const Picture avgF = areaAverage(bgF, quarter, E);
  const Picture avgP = areaAverage(bgP, quarter, E);
  const Picture soft = A.clampedToExtent().gaussianBlurred(std::max(2.0, 0.008 * E.height())).cropped(E);
  const Picture fwb = halfResBlur(kernel(Kind::fWeigh, {F, A}, E), E, std::max(4.0, 8 * E.height() / 1080));
  const Picture gated = kernel(Kind::plateGate, {F, P, A, soft, fwb, avgF, avgP}, E, n);
  const Picture stat = kernel(Kind::plateStat, {F, P, A, avgF, avgP}, E, n);
  if (gated.isEmpty() || stat.isEmpty()) return std::nullopt;
  return PlateGate{gated, stat};
}

std::optional<Picture> lumaDifference(const Picture& a, const Picture& b) {
  const RectF common = a.extent().intersected(b.extent());
  if (!common.isFinite()) return std::nullopt;
  const Picture d = kernel(Kind::absLuma, {a, b}, common);
  if (d.isEmpty()) return std::nullopt;
  return d;
}

namespace {

// The parts of E the edge solve needs its blurred colours over: around the
// pixels whose alpha is neither 0 nor 1, when the alpha is a plain grey
// buffer over E (otherwise E itself). Elsewhere the solve writes the frame's
// own colour or nothing, whatever the blurs hold, so the two half-size blurs
// (the costliest part of the cut-out) need not be made there. A person's
// soft edge is a thin line that crosses the whole frame, so the parts are
// spans of soft pixels in strips of rows, not one box. They do not overlap,
// and their corners lie an even number of pixels from E's, so the half-size
// grid stays the one E gives and the blurred values in them are those of
// the whole frame.
std::vector<RectF> solveRegions(const Picture& A, const RectF& E) {
  const PixelBufferRef mask = A.buffer();
  if (!mask || mask->format() != PixelFormat::bgra || A.extent() != E) return {E};
  const int w = mask->width(), h = mask->height();
  // Strips of the plane's rows (y up from E's bottom edge), chunks of sixteen columns.
  constexpr int kStrip = 128, kChunk = 16;
  // Soft chunks closer than this share a span: a gap of fewer pixels costs
  // less than the margins the blurs of two spans read.
  constexpr int kJoin = 8;
  const int strips = (h + kStrip - 1) / kStrip, chunks = (w + kChunk - 1) / kChunk;
  std::vector<uint8_t> soft(static_cast<size_t>(strips) * static_cast<size_t>(chunks), 0);
  // Whether any of n pixels is soft, whole pixels at a time; with n fixed
  // at a chunk the loop becomes vector code.
  auto anySoft = [](const uint8_t* px, int n) {
    uint32_t soft = 0;
    for (int j = 0; j < n; ++j) {
      uint32_t v;
      std::memcpy(&v, px + 4 * j, 4);
      soft |= static_cast<uint32_t>(static_cast<uint8_t>((v >> 8) - 1) < 254);
    }
    return soft != 0;
  };
  const int whole = w / kChunk;
  BandWorkers::shared().run(strips, 1, [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      uint8_t* marks = soft.data() + static_cast<size_t>(k) * static_cast<size_t>(chunks);
      for (int y = k * kStrip; y < std::min(h, (k + 1) * kStrip); ++y) {
        const uint8_t* row = mask->row(h - 1 - y);
        for (int c = 0; c < whole; ++c)
          if (!marks[c] && anySoft(row + 4 * c * kChunk, kChunk)) marks[c] = 1;
        if (whole < chunks && !marks[whole] && anySoft(row + 4 * whole * kChunk, w - whole * kChunk)) marks[whole] = 1;
      }
    }
  });
  std::vector<RectF> parts;
  for (int k = 0; k < strips; ++k) {
    const uint8_t* marks = soft.data() + static_cast<size_t>(k) * static_cast<size_t>(chunks);
    const int y0 = k * kStrip, y1 = std::min(h, (k + 1) * kStrip);
    for (int c = 0; c < chunks;) {
      if (!marks[c]) {
        ++c;
        continue;
      }
      int last = c;
      for (int d = c + 1; d < chunks && d <= last + kJoin; ++d)
        if (marks[d]) last = d;
      // Two pixels either side, which keeps the left edge even.
      const int x0 = std::max(0, c * kChunk - 2), x1 = std::min(w, (last + 1) * kChunk + 2);
      parts.push_back(RectF(E.minX() + x0, E.minY() + y0, x1 - x0, y1 - y0));
      c = last + 1;
    }
  }
  // No soft pixel: the solve reads no blur; a sliver keeps the graph as it is.
  if (parts.empty()) parts.push_back(RectF(E.minX(), E.minY(), std::min(w, 2), std::min(h, 2)));
  return parts;
}

// The half-size blur over the parts only, transparent elsewhere. Pieces are
// laid over one another so that no two overlap, nor their extents: the
// spans of a strip from the left, then the strips from the bottom.
Picture halfResBlurOver(const Picture& picture, const std::vector<RectF>& parts, double radius) {
  Picture out, strip;
  double stripY = parts.front().minY();
  for (const RectF& part : parts) {
    if (part.minY() != stripY) {
      out = out.isEmpty() ? strip : strip.compositedOver(out);
      strip = Picture(), stripY = part.minY();
    }
    const Picture piece = halfResBlur(picture, part, radius);
    strip = strip.isEmpty() ? piece : piece.compositedOver(strip);
  }
  return out.isEmpty() ? strip : strip.compositedOver(out);
}

// The cut-out from its two weighted frames, which the blurred backdrop shares.
Picture cutOutWith(const Picture& F, const Picture& A, const Picture& fw, const Picture& bw) {
  const RectF E = F.extent();
  if (fw.isEmpty() || bw.isEmpty()) return F.blendedWithMask(A, Picture());
  const double r = std::max(3.0, 7 * E.height() / 1080);
  const std::vector<RectF> parts = solveRegions(A, E);
  const Picture solved =
      kernel(Kind::fbSolve, {F, A, halfResBlurOver(fw, parts, r), halfResBlurOver(bw, parts, r)}, E);
  return solved.isEmpty() ? F : solved;
}

}  // namespace

Picture cutOut(const Picture& F, const Picture& A) {
  const RectF E = F.extent();
  return cutOutWith(F, A, kernel(Kind::fWeigh, {F, A}, E), kernel(Kind::bWeigh, {F, A}, E));
}

Picture blurBackdrop(const Picture& F, const Picture& A) {
  const RectF E = F.extent();
  const Picture bw = kernel(Kind::bWeigh, {F, A}, E);
  const Picture cut = cutOutWith(F, A, kernel(Kind::fWeigh, {F, A}, E), bw);
  if (bw.isEmpty()) return cut.compositedOver(F);
  // The backdrop's blur is far wider than a quarter-size picture's pixels,
  // so it is blurred, normalised and toned at a quarter of the size (each
  // pixel the average of a 4 × 4 block) and stretched back once: the two
  // per-pixel steps then touch a sixteenth of the pixels.
  const Picture moved = bw.translated(-E.minX(), -E.minY());
  const Picture half = moved.transformed(AffineTransform::scale(0.5, 0.5));
  const Picture halfCropped = half.cropped(half.extent());
  const Picture quarter = halfCropped.transformed(AffineTransform::scale(0.5, 0.5));
  const RectF e4 = quarter.extent();
  Picture small = kernel(Kind::wNormalize,
                         {quarter.cropped(e4).clampedToExtent().gaussianBlurred(0.018 * E.height() / 4).cropped(e4)}, e4);
  Picture bg;
  if (!small.isEmpty() && e4.width() > 0 && e4.height() > 0) {
    small = small.colorControls(0.9, -0.03, 1).cropped(e4);
    bg = small.clampedToExtent()
             .transformed(AffineTransform::scale(E.width() / e4.width(), E.height() / e4.height())
                              .then(AffineTransform::translation(E.minX(), E.minY())))
             .cropped(E);
  } else {
    bg = F.colorControls(0.9, -0.03, 1).cropped(E);
  }
  return cut.compositedOver(bg);
}

std::optional<Picture> grainThumbnail(const Picture& F) {
  const RectF E = F.extent();
  if (!E.isFinite()) return std::nullopt;
  const Picture blurred = F.clampedToExtent().gaussianBlurred(1.2).cropped(E);
  auto d = lumaDifference(F, blurred);
  if (!d) return std::nullopt;
  // Cells of a 32 × 18 grid averaged in place: an exact area reduction that
  // a 32 × 18 sampling of the result reads cell by cell.
  const double cell = std::max(2.0, E.height() / 18);
  return d->pixellated({E.minX(), E.minY()}, cell).cropped(E);
}

Picture addGrain(const Picture& c, double amount, double seed) {
  if (amount <= 0.0005 || !c.extent().isFinite()) return c;
  const Picture g = kernel(Kind::filmGrain, {c}, c.extent(), static_cast<float>(amount), static_cast<float>(seed));
  return g.isEmpty() ? c : g;
}

Picture lightMatched(const Picture& P, const Picture& S, double strength) {
  const RectF E = P.extent();
  if (!(strength > 0) || !E.isFinite()) return P;
  const Picture bgAvg = S.cropped(E).areaAverage(E).clampedToExtent();
  const Picture fgAvg = P.areaAverage(E).clampedToExtent();
  const Picture out = kernel(Kind::lightMatch, {P, bgAvg, fgAvg}, E, static_cast<float>(strength));
  return out.isEmpty() ? P : out;
}

Picture lightWrapped(const Picture& P, const Picture& S, double k) {
  const RectF E = P.extent();
  if (!E.isFinite()) return P;
  const Picture bg = S.clampedToExtent().gaussianBlurred(16 * k).cropped(E);
  const Picture soft = P.clampedToExtent().gaussianBlurred(7 * k).cropped(E);
  const Picture out = kernel(Kind::lightWrap, {P, bg, soft}, E);
  return out.isEmpty() ? P : out;
}

Picture personShadow(const Picture& P, double k, double a) {
  const RectF E = P.extent();
  PictureColorMatrix m;
  m.m = {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0.42 * a}}};
  return P.colorMatrix(m)
      .clampedToExtent()
      .gaussianBlurred(16 * k)
      .translated(5 * k, -11 * k)
      .cropped(E.outsetBy(60 * k));
}

}  // namespace pellavo::matte
