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
#include <numbers>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
namespace {

// Lanczos-4 weights for the 32 sub-pixel phases warpAffine rounds positions to.
struct LanczosPhases {
  float w[32][8];
};

const LanczosPhases& lanczosPhases() {
  static const LanczosPhases phases = [] {
    LanczosPhases p{};
    for (int f = 0; f < 32; ++f) {
      double sum = 0;
      double w[8];
      for (int i = 0; i < 8; ++i) {
        const double d = f / 32.0 + 3 - i;
        const double y = d * std::numbers::pi / 4;
        w[i] = std::fabs(d) < 1e-6 ? 1 : std::sin(4 * y) * std::sin(y) / (y * y * 4);
        sum += w[i];
      }
      for (int i = 0; i < 8; ++i) p.w[f][i] = static_cast<float>(w[i] / sum);
    }
    return p;
  }();
  return phases;
}

// First tap and phase along one axis of warpAffine's inverse map, in its own
// fixed point (10 fractional bits, rounded to 1/32), so that the taps and
// weights are the ones it would use.
struct Tap {
  int first;
  int phase;
};
inline Tap tapAt(double offset, double step, int i) {
  const int x = (static_cast<int>(std::lrint(offset * 1024)) + 16 + static_cast<int>(std::lrint(step * i * 1024))) >> 5;
  return {(x >> 5) - 3, x & 31};
}

inline __m128 pixelOf(const uint8_t* p) {
  int32_t bytes;
  std::memcpy(&bytes, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
  return _mm_cvtepi32_ps(wide);
}
inline __m128 pixelOf(const float* p) { return _mm_loadu_ps(p); }

// Rounded to the nearest byte, halves up, as warpAffine's fixed point rounds.
inline void storePixel(__m128 v, uint8_t* p) {
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255));
  const __m128i whole = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(whole, whole), whole));
  std::memcpy(p, &bytes, 4);
}
inline void storePixel(__m128 v, float* p) { _mm_storeu_ps(p, v); }

// Lanczos sampling of an axis-aligned map (out x = step·x + offset in source
// indices, likewise in y) as two passes of eight taps: the source rows the
// band reaches are filtered across once, then down, instead of 64 taps for
// every output pixel. Taps outside the source read zero, as warpAffine's
// constant border does. `dst` rows are the band's rows from the top.
template <class T>
void separableLanczos(const cv::Mat& source, cv::Mat& dst, double stepX, double offsetX, double stepY,
                      double offsetY) {
  const auto& phases = lanczosPhases().w;
  const int width = dst.cols, rows = dst.rows;
  std::vector<Tap> across(static_cast<size_t>(width)), down(static_cast<size_t>(rows));
  for (int x = 0; x < width; ++x) across[static_cast<size_t>(x)] = tapAt(offsetX, stepX, x);
  int top = INT_MAX, bottom = INT_MIN;
  for (int y = 0; y < rows; ++y) {
    // warpAffine rounds the whole position of a row, not its step.
    const int v = (static_cast<int>(std::lrint((stepY * y + offsetY) * 1024)) + 16) >> 5;
    down[static_cast<size_t>(y)] = {(v >> 5) - 3, v & 31};
    top = std::min(top, down[static_cast<size_t>(y)].first);
    bottom = std::max(bottom, down[static_cast<size_t>(y)].first + 8);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, source.rows);
  const int sourceWidth = source.cols;
  thread_local std::vector<float> filtered;
  filtered.resize(static_cast<size_t>(std::max(0, bottom - top)) * width * 4);
  for (int r = top; r < bottom; ++r) {
    const T* in = source.ptr<T>(r);
    float* h = filtered.data() + static_cast<size_t>(r - top) * width * 4;
    for (int x = 0; x < width; ++x) {
      const Tap t = across[static_cast<size_t>(x)];
      const float* w = phases[t.phase];
      // Taps outside the source are skipped: they read zero.
      const int from = std::max(0, -t.first), to = std::min(8, sourceWidth - t.first);
      __m128 sum = _mm_setzero_ps();
      for (int i = from; i < to; ++i)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[i]), pixelOf(in + 4 * (t.first + i))));
      _mm_storeu_ps(h + 4 * x, sum);
    }
  }
  for (int y = 0; y < rows; ++y) {
    const Tap t = down[static_cast<size_t>(y)];
    const float* w = phases[t.phase];
    const float* h[8];
    __m128 wi[8];
    int taps = 0;
    for (int i = 0; i < 8; ++i) {
      const int sy = t.first + i;
      if (sy < top || sy >= bottom) continue;
      h[taps] = filtered.data() + static_cast<size_t>(sy - top) * width * 4;
      wi[taps++] = _mm_set1_ps(w[i]);
    }
    T* o = dst.ptr<T>(y);
    for (int x = 0; x < width; ++x) {
      __m128 sum = _mm_setzero_ps();
      for (int i = 0; i < taps; ++i) sum = _mm_add_ps(sum, _mm_mul_ps(wi[i], _mm_loadu_ps(h[i] + 4 * x)));
      storePixel(sum, o + 4 * x);
    }
  }
}

}  // namespace
#endif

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
    // Read in place where the input covers the cells: a copy would only be
    // read once, by the reduction.
    const cv::Mat full =
        input.rect.contains(aligned) ? matOf(input.sub(aligned)) : paddedCopy(input, aligned, workers);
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
#if defined(__x86_64__)
    if (m.keepsAxes()) {
      if (input.format == RasterFormat::bgra8) {
        separableLanczos<uint8_t>(source, target, m.a, m.tx, m.d, m.ty);
      } else {
        separableLanczos<float>(source, target, m.a, m.tx, m.d, m.ty);
      }
    } else
#endif
    {
      cv::warpAffine(source, target, cv::Matx23d(m.a, m.c, m.tx, m.b, m.d, m.ty), cv::Size(out.width(), end - begin),
                     cv::INTER_LANCZOS4 | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    }
    clampPremultiplied(result->view().sub({out.x0, out.y1 - end, out.x1, out.y1 - begin}));
  });
  return ok ? result : nullptr;
}

namespace {

// pixman's weight of the right (or lower) neighbour at a 16.16 position
// already moved back by half a pixel: the top 7 bits of the fraction.
inline uint32_t bilinearWeight(int32_t v) { return (static_cast<uint32_t>(v) & 0xffffu) >> 9; }
inline int32_t bilinearFloor(int32_t v) { return v >> 16; }  // arithmetic: floor for negatives too

struct SamplingRows {
  std::vector<uint8_t> edged;     // a source row with a transparent pixel either side
  std::vector<uint32_t> left, right;
  std::vector<uint16_t> weight;  // per destination byte
  std::vector<uint16_t> widened[2];
};
// Process-wide: a thread's own scratch rows, so a kernel allocates nothing per frame.
thread_local SamplingRows samplingRows;

#if defined(__x86_64__)
#define PELLAVO_AVX2_ROWS 1
// The two loops below at twice the width, for machines with AVX2; the same
// operations lane for lane.
__attribute__((target("avx2"))) int widenRowAvx2(const uint8_t* edged, const uint32_t* left, const uint32_t* right,
                                                 const uint16_t* weight, int width, uint16_t* out) {
  const __m256i range = _mm256_set1_epi16(128);
  const auto pixel = [edged](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, edged + at, 4);
    return static_cast<int>(v);
  };
  const auto pair = [edged](uint32_t at) {
    long long v;
    std::memcpy(&v, edged + at, 8);
    return v;
  };
  int i = 0;
  for (; i + 4 <= width; i += 4) {
    // Pixels gathered into registers, not through memory: four small stores
    // read back as one load cannot be forwarded and stalled every step.
    __m128i p, q;
    if (right[i] == left[i] + 4 && right[i + 3] == left[i + 3] + 4 && right[i + 1] == left[i + 1] + 4 &&
        right[i + 2] == left[i + 2] + 4) {
      // Neighbours side by side (all but a padded edge): one load a pixel.
      const __m128i a = _mm_shuffle_epi32(_mm_set_epi64x(pair(left[i + 1]), pair(left[i])), _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i b =
          _mm_shuffle_epi32(_mm_set_epi64x(pair(left[i + 3]), pair(left[i + 2])), _MM_SHUFFLE(3, 1, 2, 0));
      p = _mm_unpacklo_epi64(a, b);
      q = _mm_unpackhi_epi64(a, b);
    } else {
      p = _mm_setr_epi32(pixel(left[i]), pixel(left[i + 1]), pixel(left[i + 2]), pixel(left[i + 3]));
      q = _mm_setr_epi32(pixel(right[i]), pixel(right[i + 1]), pixel(right[i + 2]), pixel(right[i + 3]));
    }
    const __m256i pp = _mm256_cvtepu8_epi16(p);
    const __m256i qq = _mm256_cvtepu8_epi16(q);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 4 * i));
    const __m256i sum =
        _mm256_add_epi16(_mm256_mullo_epi16(pp, _mm256_sub_epi16(range, w)), _mm256_mullo_epi16(qq, w));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), sum);
  }
  return i;
}

__attribute__((target("avx2"))) inline __m256i mixAvx2(const uint16_t* top, const uint16_t* bottom, __m256i w) {
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
  __m256i r = _mm256_mulhi_epu16(_mm256_sub_epi16(b, t), w);
  r = _mm256_sub_epi16(r, _mm256_and_si256(_mm256_cmpgt_epi16(t, b), w));
  return _mm256_srli_epi16(_mm256_add_epi16(r, t), 7);
}

__attribute__((target("avx2"))) size_t mixRowsAvx2(const uint16_t* top, const uint16_t* bottom, uint32_t weight,
                                                   size_t n, uint8_t* out) {
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight << 9));
  size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    // packus works within 128-bit halves; the permute puts the bytes back in order.
    const __m256i packed = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(mixAvx2(top + k, bottom + k, w), mixAvx2(top + k + 16, bottom + k + 16, w)), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
  }
  return k;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

// One source row mixed across into 16-bit sums (p·(128 − w) + q·w ≤ 32640),
// a value per destination byte, two pixels at a time.
void widenRow(const uint8_t* edged, const uint32_t* left, const uint32_t* right, const uint16_t* weight, int width,
              uint16_t* out) {
  int i = 0;
#if defined(PELLAVO_AVX2_ROWS)
  if (hasAvx2) i = widenRowAvx2(edged, left, right, weight, width, out);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), range = _mm_set1_epi16(128);
  for (; i + 2 <= width; i += 2) {
    uint32_t p[2], q[2];
    std::memcpy(&p[0], edged + left[i], 4);
    std::memcpy(&p[1], edged + left[i + 1], 4);
    std::memcpy(&q[0], edged + right[i], 4);
    std::memcpy(&q[1], edged + right[i + 1], 4);
    const __m128i pp = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i qq = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + 4 * i));
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pp, _mm_sub_epi16(range, w)), _mm_mullo_epi16(qq, w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), sum);
  }
#endif
  for (; i < width; ++i) {
    const uint8_t* p = edged + left[i];
    const uint8_t* q = edged + right[i];
    const uint32_t w = weight[4 * i], v = 128 - w;
    for (int c = 0; c < 4; ++c) out[4 * i + c] = static_cast<uint16_t>(p[c] * v + q[c] * w);
  }
}

// Two widened rows mixed down: the exact sum over 128 × 128, truncated, as
// pixman ends. The vector form is pixman's own: top + ⌊(bottom − top)·w / 128⌋
// in 16 bits, then over 128, which truncates to the same byte.
void mixRows(const uint16_t* top, const uint16_t* bottom, uint32_t weight, size_t n, uint8_t* out) {
  size_t k = 0;
#if defined(PELLAVO_AVX2_ROWS)
  if (hasAvx2) k = mixRowsAvx2(top, bottom, weight, n, out);
#endif
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight << 9));
  auto mix = [&](size_t at) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at));
    // Unsigned high product of the difference; a negative difference read
    // unsigned is 2^16 too large, which the mask takes back.
    __m128i r = _mm_mulhi_epu16(_mm_sub_epi16(b, t), w);
    r = _mm_sub_epi16(r, _mm_and_si128(_mm_cmplt_epi16(b, t), w));
    return _mm_srli_epi16(_mm_add_epi16(r, t), 7);
  };
  for (; k + 16 <= n; k += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(mix(k), mix(k + 8)));
  }
#endif
  const uint32_t keep = 128 - weight;
  for (; k < n; ++k) out[k] = static_cast<uint8_t>((top[k] * keep + bottom[k] * weight) >> 14);
}

}  // namespace

bool sampleBilinearBytes(const RasterView& source, bool pad, const AxisSampling& s, const RasterView& dst) {
  if (source.format != RasterFormat::bgra8 || dst.format != RasterFormat::bgra8) return false;
  if (s.stepX <= 0 || s.stepY <= 0 || (s.stepX & 1) || (s.stepY & 1)) return false;
  const int width = dst.rect.width(), height = dst.rect.height();
  const int sw = source.rect.width(), sh = source.rect.height();
  if (width <= 0 || height <= 0) return true;
  if (sw <= 0 || sh <= 0) return false;
  // Positions stay inside 32 bits as pixman keeps them.
  const int64_t lastX = static_cast<int64_t>(s.x0) + static_cast<int64_t>(width - 1) * s.stepX;
  const int64_t lastY = static_cast<int64_t>(s.y0) + static_cast<int64_t>(height - 1) * s.stepY;
  if (lastX > INT32_MAX - 0x10000 || lastY > INT32_MAX - 0x10000 || s.x0 < INT32_MIN / 2 || s.y0 < INT32_MIN / 2)
    return false;
  SamplingRows& m = samplingRows;
  m.edged.assign(static_cast<size_t>(sw + 2) * 4, 0);
  m.left.resize(static_cast<size_t>(width));
  m.right.resize(static_cast<size_t>(width));
  m.weight.resize(static_cast<size_t>(width) * 4);
  // Columns as byte offsets into the edged row: -1 and sw are its transparent
  // pixels, which pad replaces by the edge pixels.
  const int lo = pad ? 0 : -1, hi = pad ? sw - 1 : sw;
  // When no column falls outside the source, the edges are never read and
  // rows are widened straight from the source: copying each into the edged
  // row was most of a downscale's memory traffic.
  bool inside = true;
  for (int i = 0; i < width && inside; i += std::max(1, width - 1)) {
    const int x = bilinearFloor(static_cast<int32_t>(s.x0 + static_cast<int64_t>(i) * s.stepX - 0x8000));
    inside = std::clamp(x, lo, hi) >= 0 && std::clamp(x + 1, lo, hi) < sw;
  }
  const int shift = inside ? 0 : 1;
  for (int i = 0; i < width; ++i) {
    const int32_t v = static_cast<int32_t>(s.x0 + static_cast<int64_t>(i) * s.stepX - 0x8000);
    const int x = bilinearFloor(v);
    m.left[static_cast<size_t>(i)] = static_cast<uint32_t>(std::clamp(x, lo, hi) + shift) * 4;
    m.right[static_cast<size_t>(i)] = static_cast<uint32_t>(std::clamp(x + 1, lo, hi) + shift) * 4;
    const auto w = static_cast<uint16_t>(bilinearWeight(v));
    std::fill_n(m.weight.begin() + static_cast<ptrdiff_t>(i) * 4, 4, w);
  }
  const size_t n = static_cast<size_t>(width) * 4;
  int held[2] = {INT_MIN, INT_MIN};
  for (auto& w : m.widened) w.resize(n);
  auto widened = [&](int row) -> const uint16_t* {
    // Rows outside the source are transparent, or the edge rows with pad.
    row = pad ? std::clamp(row, 0, sh - 1) : std::clamp(row, -1, sh);
    for (int k = 0; k < 2; ++k) {
      if (held[k] == row) return m.widened[k].data();
    }
    const int k = held[0] < held[1] ? 0 : 1;  // rows only move down: drop the older one
    const uint8_t* from = m.edged.data();
    if (row < 0 || row >= sh) {
      std::fill(m.edged.begin(), m.edged.end(), 0);
    } else if (inside) {
      from = source.rowAt(source.rect.y1 - 1 - row);
    } else {
      std::memcpy(m.edged.data() + 4, source.rowAt(source.rect.y1 - 1 - row), static_cast<size_t>(sw) * 4);
      std::memset(m.edged.data(), 0, 4);
      std::memset(m.edged.data() + static_cast<size_t>(sw + 1) * 4, 0, 4);
    }
    widenRow(from, m.left.data(), m.right.data(), m.weight.data(), width, m.widened[k].data());
    held[k] = row;
    return m.widened[k].data();
  };
  for (int j = 0; j < height; ++j) {
    const int32_t v = static_cast<int32_t>(s.y0 + static_cast<int64_t>(j) * s.stepY - 0x8000);
    const int y = bilinearFloor(v);
    const uint16_t* top = widened(y);
    const uint16_t* bottom = widened(y + 1);
    mixRows(top, bottom, bilinearWeight(v), n, dst.rowAt(dst.rect.y1 - 1 - j));
  }
  return true;
}

}  // namespace pellavo::cpu
