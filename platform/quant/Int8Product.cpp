#include "platform/quant/Int8Product.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#define PELLAVO_INT8_X86 1
#define PELLAVO_AVX2 __attribute__((target("avx2")))
#define PELLAVO_VNNI __attribute__((target("avx2,avx512f,avx512bw,avx512vnni")))
#endif

namespace pellavo::quant {

namespace {

constexpr int kPanel = kInt8PanelRows;
constexpr int kGroup = kInt8ColumnGroup;
constexpr int kPanelBytes = kPanel * kGroup;  // one column group of a panel
// A product's share of work: up to this many rows against up to kTilePanels
// panels at a time, the panels' weights staying in the cache while the rows pass.
constexpr int kBlockRows = 96;
constexpr int kTileRows = 4;
constexpr int kTilePanels = 4;

size_t valueIndex(int row, int col, int groups) {
  const int panel = row / kPanel, r = row % kPanel, g = col / kGroup, j = col % kGroup;
  return ((size_t(panel) * size_t(groups) + size_t(g)) * kPanel + size_t(r)) * kGroup + size_t(j);
}

int8_t wholeOf(float v) { return int8_t(std::clamp(std::lrintf(v), -long(kInt8Largest), long(kInt8Largest))); }

std::optional<Int8Path>& forcedPath() {
  static std::optional<Int8Path> path;
  return path;
}

// The quantised rows of x, each padded with zeros to the weights' columns.
struct Rows {
  std::vector<int8_t> values;
  std::vector<float> scales;
  int padded = 0;
};

struct Job {
  const Rows* rows;
  const Int8Matrix* w;
  float* y;
  int ldy;
  int groups;
};

// One row's activations: the largest magnitude becomes 127. Every path
// quantises through this loop or its vector copy, which round alike.
float quantizeRowScalar(const float* x, int cols, int8_t* q) {
  float largest = 0;
  for (int i = 0; i < cols; ++i) largest = std::max(largest, std::fabs(x[i]));
  if (!(largest > 0)) {
    std::fill(q, q + cols, int8_t(0));
    return 0;
  }
  const float inverse = float(kInt8Largest) / largest;
  for (int i = 0; i < cols; ++i) q[i] = wholeOf(x[i] * inverse);
  return largest / float(kInt8Largest);
}

#if PELLAVO_INT8_X86
PELLAVO_AVX2 float quantizeRowAvx2(const float* x, int cols, int8_t* q) {
  const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256 most = _mm256_setzero_ps();
  int i = 0;
  for (; i + 8 <= cols; i += 8) most = _mm256_max_ps(most, _mm256_and_ps(_mm256_loadu_ps(x + i), signless));
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, most);
  float largest = 0;
  for (float v : lanes) largest = std::max(largest, v);
  for (; i < cols; ++i) largest = std::max(largest, std::fabs(x[i]));
  if (!(largest > 0)) {
    std::fill(q, q + cols, int8_t(0));
    return 0;
  }
  const float inverseScalar = float(kInt8Largest) / largest;
  const __m256 inverse = _mm256_set1_ps(inverseScalar);
  const __m256i top = _mm256_set1_epi32(kInt8Largest), bottom = _mm256_set1_epi32(-kInt8Largest);
  i = 0;
  for (; i + 32 <= cols; i += 32) {
    __m256i w[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i whole = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(x + i + 8 * k), inverse));
      w[k] = _mm256_max_epi32(_mm256_min_epi32(whole, top), bottom);
    }
    // Packing works within 128-bit lanes; the permute puts the bytes back in order.
    const __m256i pairs = _mm256_packs_epi16(_mm256_packs_epi32(w[0], w[1]), _mm256_packs_epi32(w[2], w[3]));
    const __m256i ordered = _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + i), ordered);
  }
  for (; i < cols; ++i) q[i] = wholeOf(x[i] * inverseScalar);
  return largest / float(kInt8Largest);
}
#endif

void quantizeRows(const float* x, int ldx, int m, int cols, Rows& rows, Int8Path path, int from, int to) {
  for (int r = from; r < to; ++r) {
    int8_t* q = rows.values.data() + size_t(r) * size_t(rows.padded);
    const float* in = x + size_t(r) * size_t(ldx);
#if PELLAVO_INT8_X86
    if (path != Int8Path::scalar) rows.scales[size_t(r)] = quantizeRowAvx2(in, cols, q);
    else
#endif
      rows.scales[size_t(r)] = quantizeRowScalar(in, cols, q);
    std::fill(q + cols, q + rows.padded, int8_t(0));
    // The VNNI product multiplies unsigned bytes by signed ones: the
    // activations are shifted by 128 and the weights' sums take it back.
    if (path == Int8Path::avx512vnni)
      for (int i = 0; i < rows.padded; ++i) q[i] = int8_t(uint8_t(q[i]) ^ 0x80u);
  }
  (void)m;
}

// Row r's sums with panel p's 16 rows, put back into floats; `exact` has the
// whole-number sums of the path, shifted by 128 · the weights' sums on VNNI.
void storeScalar(const Job& job, int r, int p, const int32_t* exact) {
  const Int8Matrix& w = *job.w;
  const float xs = job.rows->scales[size_t(r)];
  float* out = job.y + size_t(r) * size_t(job.ldy);
  for (int o = 0; o < kPanel; ++o) {
    const int col = p * kPanel + o;
    if (col >= w.rows) break;
    out[col] = float(exact[o]) * (xs * w.scales[col]);
  }
}

void tileScalar(const Job& job, int r0, int rows, int p0, int panels) {
  for (int r = r0; r < r0 + rows; ++r) {
    const int8_t* a = job.rows->values.data() + size_t(r) * size_t(job.rows->padded);
    for (int p = p0; p < p0 + panels; ++p) {
      const int8_t* w = job.w->values + size_t(p) * size_t(job.groups) * kPanelBytes;
      int32_t acc[kPanel] = {};
      for (int g = 0; g < job.groups; ++g)
        for (int o = 0; o < kPanel; ++o)
          for (int j = 0; j < kGroup; ++j)
            acc[o] += int32_t(a[g * kGroup + j]) * int32_t(w[(size_t(g) * kPanel + size_t(o)) * kGroup + size_t(j)]);
      storeScalar(job, r, p, acc);
    }
  }
}

#if PELLAVO_INT8_X86
int32_t fourBytes(const int8_t* at) {
  int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// AVX2 has no product of two signed bytes: |w| · (x with w's sign) is the
// same product with an unsigned first factor; 127 · 127 · 2 stays within the
// pairs' 16 bits, so nothing saturates.
template <int Rows>
PELLAVO_AVX2 void tileAvx2(const Job& job, int r0, int p) {
  const int8_t* a[Rows];
  for (int i = 0; i < Rows; ++i) a[i] = job.rows->values.data() + size_t(r0 + i) * size_t(job.rows->padded);
  const int8_t* w = job.w->values + size_t(p) * size_t(job.groups) * kPanelBytes;
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i acc[Rows][2];
  for (int i = 0; i < Rows; ++i) acc[i][0] = acc[i][1] = _mm256_setzero_si256();
  for (int g = 0; g < job.groups; ++g) {
    const int8_t* wg = w + size_t(g) * kPanelBytes;
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wg));
    const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wg + 32));
    const __m256i m0 = _mm256_abs_epi8(w0), m1 = _mm256_abs_epi8(w1);
    for (int i = 0; i < Rows; ++i) {
      const __m256i x = _mm256_set1_epi32(fourBytes(a[i] + g * kGroup));
      const __m256i p0 = _mm256_maddubs_epi16(m0, _mm256_sign_epi8(x, w0));
      const __m256i p1 = _mm256_maddubs_epi16(m1, _mm256_sign_epi8(x, w1));
      acc[i][0] = _mm256_add_epi32(acc[i][0], _mm256_madd_epi16(p0, ones));
      acc[i][1] = _mm256_add_epi32(acc[i][1], _mm256_madd_epi16(p1, ones));
    }
  }
  const Int8Matrix& m = *job.w;
  for (int i = 0; i < Rows; ++i) {
    const int r = r0 + i;
    const __m256 xs = _mm256_set1_ps(job.rows->scales[size_t(r)]);
    float* out = job.y + size_t(r) * size_t(job.ldy);
    for (int h = 0; h < 2; ++h) {
      const int col = p * kPanel + 8 * h;
      if (col >= m.rows) break;
      const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(acc[i][h]), _mm256_mul_ps(xs, _mm256_loadu_ps(m.scales + col)));
      if (col + 8 <= m.rows) {
        _mm256_storeu_ps(out + col, f);
      } else {
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, f);
        std::copy(lanes, lanes + (m.rows - col), out + col);
      }
    }
  }
}

template <int Rows, int Panels>
PELLAVO_VNNI void tileVnni(const Job& job, int r0, int p0) {
  const uint8_t* a[Rows];
  for (int i = 0; i < Rows; ++i)
    a[i] = reinterpret_cast<const uint8_t*>(job.rows->values.data()) + size_t(r0 + i) * size_t(job.rows->padded);
  const int8_t* w[Panels];
  for (int j = 0; j < Panels; ++j) w[j] = job.w->values + size_t(p0 + j) * size_t(job.groups) * kPanelBytes;
  __m512i acc[Rows][Panels];
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Panels; ++j) acc[i][j] = _mm512_setzero_si512();
  for (int g = 0; g < job.groups; ++g) {
    __m512i wv[Panels];
    for (int j = 0; j < Panels; ++j) wv[j] = _mm512_loadu_si512(w[j] + size_t(g) * kPanelBytes);
    for (int i = 0; i < Rows; ++i) {
      int32_t four;
      std::memcpy(&four, a[i] + g * kGroup, sizeof four);
      const __m512i x = _mm512_set1_epi32(four);
      for (int j = 0; j < Panels; ++j) acc[i][j] = _mm512_dpbusd_epi32(acc[i][j], x, wv[j]);
    }
  }
  const Int8Matrix& m = *job.w;
  for (int i = 0; i < Rows; ++i) {
    const int r = r0 + i;
    const __m512 xs = _mm512_set1_ps(job.rows->scales[size_t(r)]);
    float* out = job.y + size_t(r) * size_t(job.ldy);
    for (int j = 0; j < Panels; ++j) {
      const int col = (p0 + j) * kPanel;
      if (col >= m.rows) break;
      const __m512i shift = _mm512_slli_epi32(_mm512_loadu_si512(m.sums + col), 7);
      const __m512i exact = _mm512_sub_epi32(acc[i][j], shift);
      const __m512 f = _mm512_mul_ps(_mm512_cvtepi32_ps(exact), _mm512_mul_ps(xs, _mm512_loadu_ps(m.scales + col)));
      const int left = std::min(kPanel, m.rows - col);
      _mm512_mask_storeu_ps(out + col, __mmask16((1u << left) - 1u), f);
    }
  }
}

using Tile = void (*)(const Job&, int, int);

template <int Rows, int... Panels>
constexpr std::array<Tile, sizeof...(Panels)> vnniRow(std::integer_sequence<int, Panels...>) {
  return {&tileVnni<Rows, Panels + 1>...};
}
#endif

void runTiles(const Job& job, Int8Path path, int r0, int r1, int p0, int p1) {
#if PELLAVO_INT8_X86
  if (path == Int8Path::avx512vnni) {
    static constexpr std::array<std::array<Tile, kTilePanels>, kTileRows> tiles{
        vnniRow<1>(std::make_integer_sequence<int, kTilePanels>{}),
        vnniRow<2>(std::make_integer_sequence<int, kTilePanels>{}),
        vnniRow<3>(std::make_integer_sequence<int, kTilePanels>{}),
        vnniRow<4>(std::make_integer_sequence<int, kTilePanels>{})};
    for (int r = r0; r < r1; r += kTileRows) {
      const int rows = std::min(kTileRows, r1 - r);
      for (int p = p0; p < p1; p += kTilePanels)
        tiles[size_t(rows - 1)][size_t(std::min(kTilePanels, p1 - p) - 1)](job, r, p);
    }
    return;
  }
  if (path == Int8Path::avx2) {
    static constexpr std::array<Tile, kTileRows> tiles{&tileAvx2<1>, &tileAvx2<2>, &tileAvx2<3>, &tileAvx2<4>};
    for (int r = r0; r < r1; r += kTileRows) {
      const int rows = std::min(kTileRows, r1 - r);
      for (int p = p0; p < p1; ++p) tiles[size_t(rows - 1)](job, r, p);
    }
    return;
  }
#endif
  tileScalar(job, r0, r1 - r0, p0, p1 - p0);
}

// Runs work(i) for i in [0, count) on up to `threads` threads, the calling one among them.
template <class F>
void share(int count, int threads, const F& work) {
  const int helpers = std::min(threads, count) - 1;
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<int> next{0};
  auto drain = [&] {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(size_t(helpers));
  for (int h = 0; h < helpers; ++h) pool.emplace_back(drain);
  drain();
  for (std::thread& t : pool) t.join();
}

}  // namespace

float Int8Matrix::at(int row, int col) const {
  return float(values[valueIndex(row, col, int8PaddedCols(cols) / kGroup)]) * scales[row];
}

void quantizeInt8(const float* w, int rows, int cols, int8_t* values, float* scales, int32_t* sums) {
  const int padded = int8PaddedCols(cols), groups = padded / kGroup, paddedRows = int8PaddedRows(rows);
  std::fill(values, values + int8ValueBytes(rows, cols), int8_t(0));
  std::fill(scales, scales + paddedRows, 0.0f);
  std::fill(sums, sums + paddedRows, 0);
  std::vector<int8_t> row(static_cast<size_t>(padded));
  for (int r = 0; r < rows; ++r) {
    scales[r] = quantizeRowScalar(w + size_t(r) * size_t(cols), cols, row.data());
    int32_t sum = 0;
    for (int c = 0; c < cols; ++c) {
      values[valueIndex(r, c, groups)] = row[size_t(c)];
      sum += row[size_t(c)];
    }
    sums[r] = sum;
  }
}

Int8Weights Int8Weights::of(const float* w, int rows, int cols) {
  Int8Weights q;
  q.rows = rows;
  q.cols = cols;
  q.values.resize(int8ValueBytes(rows, cols));
  q.scales.resize(size_t(int8PaddedRows(rows)));
  q.sums.resize(q.scales.size());
  quantizeInt8(w, rows, cols, q.values.data(), q.scales.data(), q.sums.data());
  return q;
}

void int8ProductT(const float* x, int ldx, const Int8Matrix& w, float* y, int ldy, int m, int threads) {
  if (m <= 0 || w.rows <= 0) return;
  const Int8Path path = int8Path();
  Rows rows;
  rows.padded = int8PaddedCols(w.cols);
  rows.values.resize(size_t(m) * size_t(rows.padded));
  rows.scales.resize(size_t(m));
  const int blocks = (m + kBlockRows - 1) / kBlockRows;
  share(blocks, threads, [&](int b) {
    quantizeRows(x, ldx, m, w.cols, rows, path, b * kBlockRows, std::min(m, (b + 1) * kBlockRows));
  });
  const Job job{&rows, &w, y, ldy, rows.padded / kGroup};
  const int panels = int8PaddedRows(w.rows) / kPanel;
  const int panelRuns = (panels + kTilePanels - 1) / kTilePanels;
  share(blocks * panelRuns, threads, [&](int i) {
    const int b = i / panelRuns, p = i % panelRuns * kTilePanels;
    runTiles(job, path, b * kBlockRows, std::min(m, (b + 1) * kBlockRows), p, std::min(panels, p + kTilePanels));
  });
}

const char* toString(Int8Path path) {
  switch (path) {
    case Int8Path::scalar: return "scalar";
    case Int8Path::avx2: return "avx2";
    case Int8Path::avx512vnni: return "avx512vnni";
  }
  return "scalar";
}

bool int8PathRuns(Int8Path path) {
  switch (path) {
    case Int8Path::scalar: return true;
#if PELLAVO_INT8_X86
    case Int8Path::avx2: return __builtin_cpu_supports("avx2");
    case Int8Path::avx512vnni:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vnni");
#else
    default: return false;
#endif
  }
  return false;
}

Int8Path int8Path() {
  if (forcedPath()) return *forcedPath();
  static const Int8Path best = int8PathRuns(Int8Path::avx512vnni) ? Int8Path::avx512vnni
                               : int8PathRuns(Int8Path::avx2)     ? Int8Path::avx2
                                                                  : Int8Path::scalar;
  return best;
}

void setInt8PathForTesting(std::optional<Int8Path> path) { forcedPath() = path; }

}  // namespace pellavo::quant
