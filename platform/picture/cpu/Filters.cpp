#include "platform/picture/cpu/Filters.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/FilterSupport.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Simd.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <cstring>
#include <vector>

namespace pellavo::cpu {

namespace filters {

// The pixels of `region`, with zeros where the input has none.
cv::Mat paddedCopy(const RasterView& input, const IRect& region, BandWorkers& workers) {
  cv::Mat m(region.height(), region.width(), cvType(input.format));
  const int bpp = input.bpp();
  const IRect overlap = input.rect.intersected(region);
  workers.run(region.height(), kBand, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      const int y = region.y1 - 1 - j;
      uint8_t* row = m.ptr<uint8_t>(j);
      if (overlap.empty() || y < overlap.y0 || y >= overlap.y1) {
        std::memset(row, 0, static_cast<size_t>(region.width()) * bpp);
        continue;
      }
      const int left = overlap.x0 - region.x0;
      const int right = region.x1 - overlap.x1;
      std::memset(row, 0, static_cast<size_t>(left) * bpp);
      std::memcpy(row + static_cast<ptrdiff_t>(left) * bpp, input.at(overlap.x0, y),
                  static_cast<size_t>(overlap.width()) * bpp);
      std::memset(row + static_cast<ptrdiff_t>(region.width() - right) * bpp, 0, static_cast<size_t>(right) * bpp);
    }
  });
  return m;
}

}  // namespace filters

namespace {

using namespace filters;

// Lanczos rings: keep premultiplied colour within its alpha.
void clampPremultiplied(const RasterView& v) {
  const int width = v.rect.width();
  for (int j = 0; j < v.rect.height(); ++j) {
    if (v.format == RasterFormat::bgra8) {
      uint8_t* p = v.data + j * v.stride;
      for (int x = 0; x < width; ++x) {
        const uint8_t a = p[4 * x + 3];
        for (int c = 0; c < 3; ++c) p[4 * x + c] = std::min(p[4 * x + c], a);
      }
    } else {
      auto* p = reinterpret_cast<float*>(v.data + j * v.stride);
      for (int x = 0; x < width; ++x) {
        const float a = std::clamp(p[4 * x + 3], 0.0f, 1.0f);
        p[4 * x + 3] = a;
        for (int c = 0; c < 3; ++c) p[4 * x + c] = std::clamp(p[4 * x + c], 0.0f, a);
      }
    }
  }
}

}  // namespace

std::shared_ptr<Raster> boxBlur(const RasterView& input, const IRect& out, int radius, BandWorkers& workers) {
  auto result = Raster::make(out, input.format);
  if (!result) return nullptr;
  cv::Mat dst = matOf(result->view());
  const IRect padded = out.outset(radius);
  const cv::Mat src = paddedCopy(input, padded, workers);
  const cv::Size kernel(2 * radius + 1, 2 * radius + 1);
  const bool ok = runBands(workers, out.height(), std::max(kBand, 2 * radius), [&](int begin, int end) {
    const cv::Mat part = src(cv::Rect(radius, radius + begin, out.width(), end - begin));
    cv::Mat target = dst.rowRange(begin, end);
    cv::blur(part, target, kernel, cv::Point(-1, -1), cv::BORDER_CONSTANT);
  });
  return ok ? result : nullptr;
}

std::shared_ptr<Raster> areaAverage(const RasterView& input, const IRect& cells, const IRect& out) {
  auto result = Raster::make(out, input.format);
  if (!result) return nullptr;
  cv::Scalar sum(0, 0, 0, 0);
  const IRect overlap = input.rect.intersected(cells);
  if (!overlap.empty()) sum = cv::sum(matOf(input.sub(overlap)));
  const double area = static_cast<double>(cells.area());
  const RasterView& v = result->view();
  if (v.format == RasterFormat::bgra8) {
    for (int c = 0; c < 4; ++c) {
      v.data[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c] / area), 0L, 255L));
    }
  } else {
    auto* p = reinterpret_cast<float*>(v.data);
    for (int c = 0; c < 4; ++c) p[c] = static_cast<float>(sum[c] / area);
  }
  return result;
}

void averageQuads(const uint8_t* row0, const uint8_t* row1, int count, int step, uint8_t* out) {
  for (int k = 0; k < count; ++k) {
    const uint8_t* a = row0 + 4 * static_cast<ptrdiff_t>(step) * k;
    const uint8_t* b = row1 + 4 * static_cast<ptrdiff_t>(step) * k;
    for (int c = 0; c < 4; ++c) out[4 * k + c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
  }
}

namespace {

// Each output pixel lies a quarter of a source pixel from its nearer
// neighbours, so pixman's 7-bit weights are 96 and 32 along each axis: the
// four-pixel sum, shifted down 14 bits, is (3·near + far) down the rows and
// then (3·near + far) across, shifted down 4. Source columns 0 … columns − 1
// of the two rows; outputs start left of a column's centre when `firstEven`.
PELLAVO_SIMD_CLONES void enlargeRowTwice(const uint8_t* nearRow, const uint8_t* farRow, int columns, bool firstEven,
                                         int count, uint8_t* out) {
  thread_local std::vector<uint16_t> v;
  thread_local std::vector<uint8_t> left, right;
  const size_t n = static_cast<size_t>(columns);
  v.resize(4 * n);
  left.resize(4 * n);
  right.resize(4 * n);
  // Plain pointers, so that byte stores are not taken to change the vectors.
  uint16_t* __restrict vp = v.data();
  uint8_t* __restrict lp = left.data();
  uint8_t* __restrict rp = right.data();
  for (size_t i = 0; i < 4 * n; ++i) vp[i] = static_cast<uint16_t>(3 * nearRow[i] + farRow[i]);
  // left[j]: the output left of column j + 1's centre; right[j]: right of column j's.
  for (size_t i = 0; i + 4 < 4 * n; ++i) {
    lp[i] = static_cast<uint8_t>((3 * vp[i + 4] + vp[i]) >> 4);
    rp[i] = static_cast<uint8_t>((3 * vp[i] + vp[i + 4]) >> 4);
  }
  const uint8_t* even = firstEven ? lp : rp;
  const uint8_t* odd = firstEven ? rp + 4 : lp;
  const int pairs = count / 2;
  for (int k = 0; k < pairs; ++k) {
    std::memcpy(out + 8 * static_cast<ptrdiff_t>(k), even + 4 * k, 4);
    std::memcpy(out + 8 * static_cast<ptrdiff_t>(k) + 4, odd + 4 * k, 4);
  }
  if (count & 1) std::memcpy(out + 4 * static_cast<ptrdiff_t>(count - 1), even + 4 * pairs, 4);
}

}  // namespace

bool enlargeTwice(const RasterView& source, int tx, int ty, const RasterView& dst) {
  const IRect& r = dst.rect;
  if (r.empty() || source.format != RasterFormat::bgra8 || dst.format != RasterFormat::bgra8) return r.empty();
  // Output column X samples source columns floor((X − tx − 1) / 2) and the one after.
  const int c0 = floorDiv(r.x0 - tx - 1, 2), c1 = floorDiv(r.x1 - 1 - tx - 1, 2) + 2;
  const int y0 = floorDiv(r.y0 - ty - 1, 2), y1 = floorDiv(r.y1 - 1 - ty - 1, 2) + 2;
  if (!source.rect.contains(IRect{c0, y0, c1, y1})) return false;
  const bool firstEven = ((r.x0 - tx) & 1) == 0;
  for (int y = r.y0; y < r.y1; ++y) {
    const int lower = floorDiv(y - ty - 1, 2);
    // The row whose centre is nearer weighs three times the other.
    const bool evenRow = ((y - ty) & 1) == 0;
    const int nearRow = evenRow ? lower + 1 : lower, farRow = evenRow ? lower : lower + 1;
    enlargeRowTwice(source.at(c0, nearRow), source.at(c0, farRow), c1 - c0, firstEven, r.width(), dst.rowAt(y));
  }
  return true;
}

IRect pixellateCells(const IRect& region, int originX, int originY, int size) {
  if (region.empty()) return {};
  return {originX + floorDiv(region.x0 - originX, size) * size, originY + floorDiv(region.y0 - originY, size) * size,
          originX + ceilDiv(region.x1 - originX, size) * size, originY + ceilDiv(region.y1 - originY, size) * size};
}

std::shared_ptr<Raster> pixellate(const RasterView& input, const IRect& out, int originX, int originY, int size,
                                  BandWorkers& workers) {
  auto result = Raster::make(out, input.format);
  if (!result) return nullptr;
  const IRect aligned = pixellateCells(out, originX, originY, size);
  const cv::Mat src = paddedCopy(input, aligned, workers);
  cv::Mat small;
  cv::resize(src, small, cv::Size(aligned.width() / size, aligned.height() / size), 0, 0, cv::INTER_AREA);
  const RasterView& v = result->view();
  const int bpp = v.bpp();
  workers.run(out.height(), kBand, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      const int y = out.y1 - 1 - j;
      const uint8_t* cellRow = small.ptr<uint8_t>((aligned.y1 - 1 - y) / size);
      uint8_t* row = v.data + j * v.stride;
      for (int x = out.x0; x < out.x1; ++x) {
        std::memcpy(row + static_cast<ptrdiff_t>(x - out.x0) * bpp,
                    cellRow + static_cast<ptrdiff_t>((x - aligned.x0) / size) * bpp, static_cast<size_t>(bpp));
      }
    }
  });
  return result;
}

int lanczosReduction(const AffineTransform& t) {
  const double sx = std::hypot(t.a, t.b);
  const double sy = std::hypot(t.c, t.d);
  const double scale = std::max(sx, sy);
  if (!(scale > 0) || scale >= 0.5) return 1;
  return std::min(64, static_cast<int>(std::floor(1 / scale)));
}

IRect lanczosInputRegion(const IRect& out, const AffineTransform& transform) {
  const auto inverse = transform.inverted();
  if (!inverse) return {};
  const int k = lanczosReduction(transform);
  return IRect::outward(inverse->mapRect(out.toRect())).outset(5 * k + k);
}

std::shared_ptr<Raster> lanczos(const RasterView& input, const IRect& out, const AffineTransform& transform,
                                BandWorkers& workers) {
  auto result = Raster::make(out, input.format);
  if (!result) return nullptr;
  cv::Mat dst = matOf(result->view());
  const int k = lanczosReduction(transform);
  cv::Mat source;
  IRect sourceRect;  // in the (possibly reduced) input plane
  AffineTransform toOutput = transform;
  const IRect needed = lanczosInputRegion(out, transform).intersected(input.rect);
  if (needed.empty()) {
    clearView(result->view());
    return result;
  }
  if (k == 1) {
    source = matOf(input.sub(needed));
    sourceRect = needed;
  } else {
    const IRect aligned{floorDiv(needed.x0, k) * k, floorDiv(needed.y0, k) * k, ceilDiv(needed.x1, k) * k,
                        ceilDiv(needed.y1, k) * k};
    const cv::Mat full = paddedCopy(input, aligned, workers);
    cv::resize(full, source, cv::Size(aligned.width() / k, aligned.height() / k), 0, 0, cv::INTER_AREA);
    sourceRect = {aligned.x0 / k, aligned.y0 / k, aligned.x1 / k, aligned.y1 / k};
    toOutput = AffineTransform::scale(k, k).then(transform);
  }
  const AffineTransform inverse = *toOutput.inverted();
  const AffineTransform toSourceIndex{1, 0, 0, -1, -sourceRect.x0 - 0.5, sourceRect.y1 - 0.5};
  const bool ok = runBands(workers, out.height(), kBand, [&](int begin, int end) {
    const AffineTransform fromIndex{1, 0, 0, -1, out.x0 + 0.5, out.y1 - begin - 0.5};
    const AffineTransform m = fromIndex.then(inverse).then(toSourceIndex);
    cv::Mat target = dst.rowRange(begin, end);
    cv::warpAffine(source, target, cv::Matx23d(m.a, m.c, m.tx, m.b, m.d, m.ty), cv::Size(out.width(), end - begin),
                   cv::INTER_LANCZOS4 | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    clampPremultiplied(result->view().sub({out.x0, out.y1 - end, out.x1, out.y1 - begin}));
  });
  return ok ? result : nullptr;
}

}  // namespace pellavo::cpu
