#include "platform/picture/cpu/Filters.h"

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Kernels.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <cstring>
#include <vector>

namespace pellavo::cpu {

namespace {

constexpr int kBand = 32;

int cvType(RasterFormat f) { return f == RasterFormat::bgra8 ? CV_8UC4 : CV_32FC4; }

cv::Mat matOf(const RasterView& v) {
  return cv::Mat(v.rect.height(), v.rect.width(), cvType(v.format), v.data, static_cast<size_t>(v.stride));
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Runs bands on the workers; OpenCV throws on failures (allocation), and an
// exception must not leave a worker thread. False when any band failed.
template <class Fn>
bool runBands(BandWorkers& workers, int count, int band, Fn&& fn) {
  std::atomic<bool> failed{false};
  workers.run(count, band, [&](int begin, int end) {
    try {
      fn(begin, end);
    } catch (...) {
      failed = true;
    }
  });
  return !failed;
}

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

// Enlarges `small` (8-bit BGRA) by the whole factor f with bilinear weights
// and correct rounding, writing the rows of `band`; output pixel (0, 0) of the
// band is pixel (xOffset, yOffset) of the enlarged picture. Rounding matters:
// truncating interpolators darken faint blurs by several percent. Rows of the
// small picture are widened once (each serves about 2f output rows), so the
// per-pixel work is a vertical mix of two rows, which vectorises.
void enlargeBilinear(const cv::Mat& small, int f, int xOffset, int yOffset, const RasterView& band) {
  const int width = band.rect.width();
  const int lastColumn = small.cols - 1;
  const int lastRow = small.rows - 1;
  std::vector<int> left(static_cast<size_t>(width));
  std::vector<int> right(static_cast<size_t>(width));
  std::vector<uint16_t> weight(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) {
    const double sx = (xOffset + i + 0.5) / f - 0.5;
    const int x0 = static_cast<int>(std::floor(sx));
    left[static_cast<size_t>(i)] = std::clamp(x0, 0, lastColumn) * 4;
    right[static_cast<size_t>(i)] = std::clamp(x0 + 1, 0, lastColumn) * 4;
    weight[static_cast<size_t>(i)] = static_cast<uint16_t>(std::lround((sx - x0) * 256));
  }
  const size_t n = static_cast<size_t>(width) * 4;
  std::vector<uint16_t> widened[2] = {std::vector<uint16_t>(n), std::vector<uint16_t>(n)};
  int held[2] = {INT32_MIN, INT32_MIN};
  auto widenedRow = [&](int r) -> const uint16_t* {
    r = std::clamp(r, 0, lastRow);
    for (int k = 0; k < 2; ++k) {
      if (held[k] == r) return widened[k].data();
    }
    const int k = held[0] < held[1] ? 0 : 1;  // rows only move down, so drop the older one
    const uint8_t* s = small.ptr<uint8_t>(r);
    uint16_t* h = widened[k].data();
    for (int i = 0; i < width; ++i) {
      const uint32_t w = weight[static_cast<size_t>(i)];
      const uint8_t* a = s + left[static_cast<size_t>(i)];
      const uint8_t* b = s + right[static_cast<size_t>(i)];
      for (int c = 0; c < 4; ++c) h[4 * i + c] = static_cast<uint16_t>(a[c] * (256 - w) + b[c] * w);
    }
    held[k] = r;
    return h;
  };
  for (int j = 0; j < band.rect.height(); ++j) {
    const double sy = (yOffset + j + 0.5) / f - 0.5;
    const int y0 = static_cast<int>(std::floor(sy));
    const uint32_t wy = static_cast<uint32_t>(std::lround((sy - y0) * 256));
    const uint16_t* a = widenedRow(y0);
    const uint16_t* b = widenedRow(y0 + 1);
    const uint32_t wa = 256 - wy;
    uint8_t* out = band.data + j * band.stride;
    for (size_t x = 0; x < n; ++x) out[x] = static_cast<uint8_t>((a[x] * wa + b[x] * wy + 32768) >> 16);
  }
}

}  // namespace

int gaussianReach(double sigma) { return static_cast<int>(std::ceil(3 * sigma)); }

int gaussianShrink(double sigma) {
  if (sigma < 8) return 1;
  return std::min(64, static_cast<int>(std::floor(sigma / 4)));
}

std::shared_ptr<Raster> gaussianBlur(const RasterView& input, const IRect& out, double sigma, BandWorkers& workers) {
  auto result = Raster::make(out, input.format);
  if (!result) return nullptr;
  cv::Mat dst = matOf(result->view());
  const int f = gaussianShrink(sigma);
  if (f == 1) {
    const int reach = gaussianReach(sigma);
    const IRect padded = out.outset(reach);
    const cv::Mat src = paddedCopy(input, padded, workers);
    const cv::Size kernel(2 * reach + 1, 2 * reach + 1);
    // Each band reads the rows around it from the padded copy, so bands need no overlap.
    const int band = std::max(kBand, 2 * reach);
    const bool ok = runBands(workers, out.height(), band, [&](int begin, int end) {
      const cv::Mat part = src(cv::Rect(reach, reach + begin, out.width(), end - begin));
      cv::Mat target = dst.rowRange(begin, end);
      cv::GaussianBlur(part, target, kernel, sigma, sigma, cv::BORDER_CONSTANT);
    });
    return ok ? result : nullptr;
  }
  const double smallSigma = sigma / f;
  const int smallReach = gaussianReach(smallSigma);
  const int margin = (smallReach + 2) * f;
  IRect padded = out.outset(margin);
  padded = {floorDiv(padded.x0, f) * f, floorDiv(padded.y0, f) * f, ceilDiv(padded.x1, f) * f,
            ceilDiv(padded.y1, f) * f};
  // Only the part of the padded region that the input covers is copied and
  // shrunk; the rest of the small picture is transparent.
  const IRect covered = input.rect.intersected(padded);
  cv::Mat small = cv::Mat::zeros(padded.height() / f, padded.width() / f, cvType(input.format));
  if (!covered.empty()) {
    const IRect aligned{floorDiv(covered.x0, f) * f, floorDiv(covered.y0, f) * f, ceilDiv(covered.x1, f) * f,
                        ceilDiv(covered.y1, f) * f};
    // Read the input in place when it holds every pixel of the aligned region.
    const cv::Mat src = input.rect.contains(aligned) ? matOf(input.sub(aligned)) : paddedCopy(input, aligned, workers);
    cv::Mat target = small(cv::Rect((aligned.x0 - padded.x0) / f, (padded.y1 - aligned.y1) / f, aligned.width() / f,
                                    aligned.height() / f));
    const bool ok = runBands(workers, target.rows, kBand, [&](int begin, int end) {
      cv::Mat rows = target.rowRange(begin, end);
      cv::resize(src.rowRange(begin * f, end * f), rows, cv::Size(target.cols, end - begin), 0, 0, cv::INTER_AREA);
    });
    if (!ok) return nullptr;
  }
  cv::Mat blurred;
  cv::GaussianBlur(small, blurred, cv::Size(2 * smallReach + 1, 2 * smallReach + 1), smallSigma, smallSigma,
                   cv::BORDER_CONSTANT);
  const double ox = out.x0 - padded.x0;
  const double oy = padded.y1 - out.y1;
  if (input.format == RasterFormat::bgra8) {
    const int xOffset = out.x0 - padded.x0;
    const int yOffset = padded.y1 - out.y1;
    workers.run(out.height(), kBand, [&](int begin, int end) {
      enlargeBilinear(blurred, f, xOffset, yOffset + begin,
                      result->view().sub({out.x0, out.y1 - end, out.x1, out.y1 - begin}));
    });
    return result;
  }
  const bool ok = runBands(workers, out.height(), kBand, [&](int begin, int end) {
    const cv::Matx23d m(1.0 / f, 0, (ox + 0.5) / f - 0.5, 0, 1.0 / f, (oy + begin + 0.5) / f - 0.5);
    cv::Mat target = dst.rowRange(begin, end);
    cv::warpAffine(blurred, target, m, cv::Size(out.width(), end - begin), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
  });
  return ok ? result : nullptr;
}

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

namespace {

int lanczosReduction(const AffineTransform& t) {
  const double sx = std::hypot(t.a, t.b);
  const double sy = std::hypot(t.c, t.d);
  const double scale = std::max(sx, sy);
  if (!(scale > 0) || scale >= 0.5) return 1;
  return std::min(64, static_cast<int>(std::floor(1 / scale)));
}

}  // namespace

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
