#include "studio/widgets/monitor/MonitorScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define PELLAVO_AVX2 __attribute__((target("avx2")))
#endif

namespace pellavo {

namespace {

// Where each output column or row samples: the first of two source indices
// and the second one's weight out of 256.
struct Taps {
  std::vector<int> first;
  std::vector<uint32_t> weight;
};

// Pixel centres map onto pixel centres of the crop; outside the picture the
// edge pixel repeats.
Taps taps(int outputs, double start, double length, int limit) {
  Taps t;
  t.first.resize(size_t(outputs));
  t.weight.resize(size_t(outputs));
  const double step = length / outputs;
  for (int i = 0; i < outputs; ++i) {
    const double at = start + (i + 0.5) * step - 0.5;
    const double floor = std::floor(at);
    int a = int(floor);
    uint32_t w = uint32_t(std::lround((at - floor) * 256));
    if (w == 256) {
      a += 1;
      w = 0;
    }
    if (a < 0) {
      a = 0;
      w = 0;
    }
    if (a >= limit - 1) {
      a = limit - 1;
      w = 0;
    }
    t.first[size_t(i)] = a;
    t.weight[size_t(i)] = w;
  }
  return t;
}

// out = (a × (256 − w) + b × w + 128) / 256 for each of `n` bytes.
void blendRows(const uint8_t* a, const uint8_t* b, uint32_t w, uint8_t* out, int n) {
  const uint16_t wb = uint16_t(w), wa = uint16_t(256 - w);
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = _mm_set1_epi16(short(wa)), vb = _mm_set1_epi16(short(wb)), half = _mm_set1_epi16(128);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // 255 × 256 + 128 stays within an unsigned 16-bit lane.
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), va),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), vb)),
                      half),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), va),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), vb)),
                      half),
        8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = uint8_t((a[i] * wa + b[i] * wb + 128) >> 8);
}

#if defined(__x86_64__)
// The same arithmetic as the loops above, on twice the lanes, for processors
// that have AVX2: bit for bit the same bytes.
bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

PELLAVO_AVX2 void blendRowsAvx2(const uint8_t* a, const uint8_t* b, uint32_t w, uint8_t* out, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i va = _mm256_set1_epi16(short(256 - w)), vb = _mm256_set1_epi16(short(w)),
                half = _mm256_set1_epi16(128);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    // Unpacking and packing both stay within each 128-bit half: the byte order holds.
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), va),
                                          _mm256_mullo_epi16(_mm256_unpacklo_epi8(y, zero), vb)),
                         half),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), va),
                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(y, zero), vb)),
                         half),
        8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  blendRows(a + i, b + i, w, out + i, n - i);
}

// Output pixels x and x + 1 in the two halves: four weighted words each in the low half of its lane.
PELLAVO_AVX2 inline __m256i weightedPair(const uint32_t* blended, const int* first, int firstColumn,
                                        const __m128i* weights, int x) {
  const __m128i two = _mm_set_epi64x(*reinterpret_cast<const long long*>(blended + (first[x + 1] - firstColumn)),
                                     *reinterpret_cast<const long long*>(blended + (first[x] - firstColumn)));
  const __m256i m = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(two),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + x)));
  return _mm256_add_epi16(m, _mm256_srli_si256(m, 8));
}

// Four output pixels a step, as the two-pixel loop makes them: each pair of
// source pixels widened, weighted by its column's weights (two columns' sets
// side by side in `weights`), and the pair's halves added. Returns how many
// pixels it made.
PELLAVO_AVX2 int columnsAvx2(const uint32_t* blended, const int* first, int firstColumn, const __m128i* weights,
                             uint32_t* out, int outW) {
  const __m256i half = _mm256_set1_epi16(128), opaque = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 4 <= outW; x += 4) {
    // Halves: (x, x + 2) and (x + 1, x + 3), each pixel's four words.
    const __m256i both = _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(weightedPair(blended, first, firstColumn, weights, x),
                                                                         weightedPair(blended, first, firstColumn, weights, x + 2)), half), 8);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(both, _mm256_setzero_si256()), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(_mm256_or_si256(bytes, opaque)));
  }
  return x;
}
#endif

// The outputs [x0, x1] × [y0, y1] of the scale the taps describe.
void scaleRegion(const uint8_t* bits, int bytesPerLine, int width, const Taps& columns, const Taps& rows,
                 QImage& to, int x0, int x1, int y0, int y1) {
  // The source columns the region reaches, blended down once per output row.
  const int firstColumn = columns.first[size_t(x0)];
  const int lastColumn = std::min(width - 1, columns.first[size_t(x1)] + 1);
  const int span = lastColumn - firstColumn + 1;
  const int count = x1 - x0 + 1;
  const int* first = columns.first.data() + x0;
  const uint32_t* columnWeight = columns.weight.data() + x0;
  std::vector<uint32_t> blended(static_cast<size_t>(span) + 1);
#if defined(__SSE2__)
  // Each column's two weights, four lanes each, as the vector loop multiplies them.
  std::vector<__m128i> weights(static_cast<size_t>(count));
  for (int x = 0; x < count; ++x) {
    const short w = short(columnWeight[x]), v = short(256 - w);
    weights[size_t(x)] = _mm_setr_epi16(v, v, v, v, w, w, w, w);
  }
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
#endif
  for (int y = y0; y <= y1; ++y) {
    const int r = rows.first[size_t(y)];
    const uint32_t wy = rows.weight[size_t(y)];
    const uint8_t* a = bits + ptrdiff_t(r) * bytesPerLine + 4 * ptrdiff_t(firstColumn);
    auto* row = reinterpret_cast<uint8_t*>(blended.data());
    if (wy == 0) {
      std::memcpy(row, a, 4 * size_t(span));
    } else {
#if defined(__x86_64__)
      if (hasAvx2())
        blendRowsAvx2(a, a + bytesPerLine, wy, row, 4 * span);
      else
#endif
        blendRows(a, a + bytesPerLine, wy, row, 4 * span);
    }
    blended[size_t(span)] = blended[size_t(span) - 1];
    auto* out = reinterpret_cast<uint32_t*>(to.scanLine(y)) + x0;
    int x = 0;
#if defined(__x86_64__)
    if (hasAvx2()) x = columnsAvx2(blended.data(), first, firstColumn, weights.data(), out, count);
#endif
#if defined(__SSE2__)
    // Two output pixels a step: each one's pair of source pixels widened to
    // 16 bits, weighted, and the pair's halves added.
    for (; x + 2 <= count; x += 2) {
      const uint32_t* c0 = blended.data() + (first[x] - firstColumn);
      const uint32_t* c1 = blended.data() + (first[x + 1] - firstColumn);
      const __m128i m0 = _mm_mullo_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c0)), zero), weights[size_t(x)]);
      const __m128i m1 = _mm_mullo_epi16(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c1)), zero), weights[size_t(x) + 1]);
      const __m128i s0 = _mm_add_epi16(m0, _mm_srli_si128(m0, 8));
      const __m128i s1 = _mm_add_epi16(m1, _mm_srli_si128(m1, 8));
      const __m128i both = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(s0, s1), half), 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_packus_epi16(both, zero), opaque));
    }
#endif
    for (; x < count; ++x) {
      const int c = first[x] - firstColumn;
      const uint32_t wx = columnWeight[x];
      const uint32_t p = blended[size_t(c)], q = blended[size_t(c) + 1];
      // Two channels at a time in the two halves of a word: each product stays below 2^16.
      const uint32_t rb = ((p & 0x00FF00FFu) * (256 - wx) + (q & 0x00FF00FFu) * wx + 0x00800080u) >> 8;
      const uint32_t g = (((p >> 8) & 0x00FF00FFu) * (256 - wx) + ((q >> 8) & 0x00FF00FFu) * wx + 0x00800080u);
      out[x] = (rb & 0x00FF00FFu) | (g & 0xFF00FF00u) | 0xFF000000u;
    }
  }
}

// The outputs [o0, o1] whose samples read any of the source pixels [s0, s1];
// false when none does. The taps rise with the output.
bool reached(const Taps& t, int s0, int s1, int& o0, int& o1) {
  const int n = int(t.first.size());
  o0 = 0;
  while (o0 < n && t.first[size_t(o0)] + 1 < s0) ++o0;
  o1 = n - 1;
  while (o1 >= o0 && t.first[size_t(o1)] > s1) --o1;
  return o0 <= o1;
}

bool usable(const uint8_t* bits, int width, int height, const QRectF& from, const QImage& to) {
  return bits && width > 0 && height > 0 && !to.isNull() && to.format() == QImage::Format_RGB32 && !from.isEmpty();
}

}  // namespace

bool scaleOverBlack(const uint8_t* bits, int bytesPerLine, int width, int height, const QRectF& from, QImage& to) {
  if (!usable(bits, width, height, from, to)) return false;
  const Taps columns = taps(to.width(), from.x(), from.width(), width);
  const Taps rows = taps(to.height(), from.y(), from.height(), height);
  scaleRegion(bits, bytesPerLine, width, columns, rows, to, 0, to.width() - 1, 0, to.height() - 1);
  return true;
}

std::optional<QRect> scaledReach(int width, int height, const QRectF& from, const QSize& target, const QRect& changed) {
  if (width <= 0 || height <= 0 || target.isEmpty() || from.isEmpty()) return std::nullopt;
  const Taps columns = taps(target.width(), from.x(), from.width(), width);
  const Taps rows = taps(target.height(), from.y(), from.height(), height);
  const QRect inside = changed.intersected(QRect(0, 0, width, height));
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (inside.isEmpty() || !reached(columns, inside.left(), inside.right(), x0, x1) ||
      !reached(rows, inside.top(), inside.bottom(), y0, y1))
    return std::nullopt;
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

bool scaleChangedOverBlack(const uint8_t* bits, int bytesPerLine, int width, int height, const QRectF& from,
                           QImage& to, const std::vector<QRect>& changed) {
  if (!usable(bits, width, height, from, to)) return false;
  const Taps columns = taps(to.width(), from.x(), from.width(), width);
  const Taps rows = taps(to.height(), from.y(), from.height(), height);
  for (const QRect& area : changed) {
    const QRect inside = area.intersected(QRect(0, 0, width, height));
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (inside.isEmpty() || !reached(columns, inside.left(), inside.right(), x0, x1) ||
        !reached(rows, inside.top(), inside.bottom(), y0, y1))
      continue;
    scaleRegion(bits, bytesPerLine, width, columns, rows, to, x0, x1, y0, y1);
  }
  return true;
}

}  // namespace pellavo
