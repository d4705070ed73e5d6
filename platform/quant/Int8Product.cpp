/*
 * Computes y = x · wᵀ where w is held as signed bytes with a float scale per row and block of
 * columns. quantizeInt8 packs the weights once into panels of rows; int8ProductT then quantises
 * the float rows of x in the same blocks and runs tiles over shares of rows and panels. The
 * integer products are exact within a block, and the scales of both sides turn each block's sum
 * back into a float. The path picked by int8Path governs both how x's bytes are stored and which
 * tile reads them, so one call must use one path throughout.
 */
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
// Elsewhere this stays undefined, which #if reads as 0, so just the scalar code is built.
#define PELLAVO_INT8_X86 1
// The target attributes let single functions use these instructions while the rest of the file
// keeps the build's baseline. Such a function may run only on a path the processor supports.
#define PELLAVO_AVX2 __attribute__((target("avx2")))
#define PELLAVO_VNNI __attribute__((target("avx2,avx512f,avx512bw,avx512vnni")))
#endif

namespace pellavo::quant {

namespace {

constexpr int kPanel = kInt8PanelRows;
constexpr int kGroup = kInt8ColumnGroup;
// With panels of 16 rows and groups of 4 columns this is 64 bytes: one AVX-512 register, or two
// AVX2 ones.
constexpr int kPanelBytes = kPanel * kGroup;  // one column group of a panel
constexpr int kBlockGroups = kInt8BlockCols / kGroup;
// A product's share of work: up to this many rows against a few panels at a
// time, the panels' weights staying in the cache while the rows pass.
constexpr int kBlockRows = 96;
constexpr int kSharePanels = 4;

// Weights are ordered by panel, then column group, then row in the panel, then column in the
// group. With 8 groups, row 17 and column 6 give panel 1, r 1, g 1, j 2, so ((1 · 8 + 1) · 16 + 1)
// · 4 + 2 = 582. The tiles walk this same order with pointers, so a change here must be made there
// too.
size_t valueIndex(int row, int col, int groups) {
  const int panel = row / kPanel, r = row % kPanel, g = col / kGroup, j = col % kGroup;
  return ((size_t(panel) * size_t(groups) + size_t(g)) * kPanel + size_t(r)) * kGroup + size_t(j);
}

// The range is symmetric and leaves out -128, whose magnitude has no signed byte: the AVX2 tile
// takes |w| and flips x's sign, and relies on that.
int8_t wholeOf(float v) { return int8_t(std::clamp(std::lrintf(v), -long(kInt8Largest), long(kInt8Largest))); }

// Process-wide: the product kernel forced for a check run of the quantised products.
std::optional<Int8Path>& forcedPath() {
  static std::optional<Int8Path> path;
  return path;
}

// The quantised rows of x, each padded with zeros to the weights' columns,
// and each row's scales, one per block.
struct Rows {
  // Row r starts at r · padded. On the VNNI path the bytes hold value + 128, not the signed value.
  std::vector<int8_t> values;
  // Row r's scales start at r · blocks, unlike the weights' scales, which are grouped by block
  // first.
  std::vector<float> scales;
  int padded = 0;
  int blocks = 0;
};

// What the tiles share while a product runs. The pointers are borrowed from int8ProductT and its
// caller; tiles only read through rows and w, and write separate parts of y.
struct Job {
  const Rows* rows;
  const Int8Matrix* w;
  float* y;
  int ldy;
  // Column groups in a panel, which is also the stride from one panel to the next, in units of
  // kPanelBytes.
  int groups;
  // The stride from one block to the next in the weights' scales and sums.
  int paddedRows;
};

// Up to a block of values: the largest magnitude becomes 127. Every path
// quantises through this loop or its vector copy, which round alike.
float quantizeScalar(const float* x, int count, int8_t* q) {
  // Returns the scale that turns the bytes back into floats. With a largest magnitude of 2, the
  // value 0.5 becomes 0.5 · 63.5 = 31.75, stored as 32, and 32 · 2 / 127 is about 0.504.
  float largest = 0;
  for (int i = 0; i < count; ++i) largest = std::max(largest, std::fabs(x[i]));
  // An all-zero block would divide by zero below; zero bytes with scale 0 give the right product
  // without it.
  if (!(largest > 0)) {
    std::fill(q, q + count, int8_t(0));
    return 0;
  }
  const float inverse = float(kInt8Largest) / largest;
  for (int i = 0; i < count; ++i) q[i] = wholeOf(x[i] * inverse);
  return largest / float(kInt8Largest);
}

#if PELLAVO_INT8_X86
// A whole block of 32 values.
PELLAVO_AVX2 float quantizeBlockAvx2(const float* x, int8_t* q) {
  // Clearing the sign bit gives the absolute value of a float.
  const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256 v[4];
  __m256 most = _mm256_setzero_ps();
  for (int k = 0; k < 4; ++k) {
    v[k] = _mm256_loadu_ps(x + 8 * k);
    most = _mm256_max_ps(most, _mm256_and_ps(v[k], signless));
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, most);
  float largest = 0;
  for (float l : lanes) largest = std::max(largest, l);
  if (!(largest > 0)) {
    std::fill(q, q + kInt8BlockCols, int8_t(0));
    return 0;
  }
  const __m256 inverse = _mm256_set1_ps(float(kInt8Largest) / largest);
  const __m256i top = _mm256_set1_epi32(kInt8Largest), bottom = _mm256_set1_epi32(-kInt8Largest);
  __m256i w[4];
  for (int k = 0; k < 4; ++k)
    w[k] = _mm256_max_epi32(_mm256_min_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(v[k], inverse)), top), bottom);
  // Packing works within 128-bit lanes; the permute puts the bytes back in order.
  const __m256i pairs = _mm256_packs_epi16(_mm256_packs_epi32(w[0], w[1]), _mm256_packs_epi32(w[2], w[3]));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(q),
                      _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  return largest / float(kInt8Largest);
}
#endif

// Quantises rows [from, to) into their own slices of the shared buffers, so calls on separate
// ranges can run at once. The buffers must already have their full size.
void quantizeRows(const float* x, int ldx, int cols, Rows& rows, Int8Path path, int from, int to) {
  for (int r = from; r < to; ++r) {
    int8_t* q = rows.values.data() + size_t(r) * size_t(rows.padded);
    float* scales = rows.scales.data() + size_t(r) * size_t(rows.blocks);
    const float* in = x + size_t(r) * size_t(ldx);
    for (int b = 0; b < rows.blocks; ++b) {
      const int at = b * kInt8BlockCols, count = std::min(kInt8BlockCols, cols - at);
#if PELLAVO_INT8_X86
      // The vector copy reads 32 floats, so a shorter last block goes through the scalar loop to
      // stay inside the row.
      if (path != Int8Path::scalar && count == kInt8BlockCols) {
        scales[b] = quantizeBlockAvx2(in + at, q + at);
        continue;
      }
#endif
      scales[b] = quantizeScalar(in + at, count, q + at);
    }
    // Padding is cleared before the shift below, so on the VNNI path it becomes 128 like any other
    // zero. There -3 is stored as 125. The padding's weights are zero, so it adds nothing either
    // way.
    std::fill(q + cols, q + rows.padded, int8_t(0));
    // The VNNI product multiplies unsigned bytes by signed ones: the
    // activations are shifted by 128 and the weights' sums take it back.
    if (path == Int8Path::avx512vnni)
      for (int i = 0; i < rows.padded; ++i) q[i] = int8_t(uint8_t(q[i]) ^ 0x80u);
  }
}

// The column groups of block b.
int blockEnd(const Job& job, int b) { return std::min(job.groups, (b + 1) * kBlockGroups); }

// Plain form of the product for rows [r0, r1) and panels [p0, p1); the vector tiles follow the
// same steps.
void tileScalar(const Job& job, int r0, int r1, int p0, int p1) {
  const Int8Matrix& m = *job.w;
  for (int r = r0; r < r1; ++r) {
    const int8_t* a = job.rows->values.data() + size_t(r) * size_t(job.rows->padded);
    const float* xs = job.rows->scales.data() + size_t(r) * size_t(job.rows->blocks);
    for (int p = p0; p < p1; ++p) {
      const int8_t* w = m.values + size_t(p) * size_t(job.groups) * kPanelBytes;
      float sum[kPanel] = {};
      for (int b = 0; b < job.rows->blocks; ++b) {
        // A block adds at most 32 products of 127 · 127, or 516,128, which fits 32 bits and
        // converts to float exactly. Rounding starts only with the scales.
        int32_t acc[kPanel] = {};
        for (int g = b * kBlockGroups; g < blockEnd(job, b); ++g)
          for (int o = 0; o < kPanel; ++o)
            for (int j = 0; j < kGroup; ++j)
              acc[o] += int32_t(a[g * kGroup + j]) * int32_t(w[(size_t(g) * kPanel + size_t(o)) * kGroup + size_t(j)]);
        // One scale per row of the panel, for this block of columns.
        const float* ws = m.scales + size_t(b) * size_t(job.paddedRows) + size_t(p * kPanel);
        for (int o = 0; o < kPanel; ++o) sum[o] = sum[o] + float(acc[o]) * (xs[b] * ws[o]);
      }
      float* out = job.y + size_t(r) * size_t(job.ldy);
      // The last panel may hold padding rows; their sums are dropped, as y has only m.rows
      // columns.
      for (int o = 0; o < kPanel && p * kPanel + o < m.rows; ++o) out[p * kPanel + o] = sum[o];
    }
  }
}

#if PELLAVO_INT8_X86
// Copies the bytes because the address need not be aligned for an int32_t, nor may it be read as
// one.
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
  const float* xs[Rows];
  for (int i = 0; i < Rows; ++i) {
    a[i] = job.rows->values.data() + size_t(r0 + i) * size_t(job.rows->padded);
    xs[i] = job.rows->scales.data() + size_t(r0 + i) * size_t(job.rows->blocks);
  }
  const int8_t* w = job.w->values + size_t(p) * size_t(job.groups) * kPanelBytes;
  // Multiplying by ones adds neighbouring 16-bit pairs into 32-bit sums, one for each weight row.
  const __m256i ones = _mm256_set1_epi16(1);
  __m256 sum[Rows][2];
  for (int i = 0; i < Rows; ++i) sum[i][0] = sum[i][1] = _mm256_setzero_ps();
  for (int b = 0; b < job.rows->blocks; ++b) {
    __m256i acc[Rows][2];
    for (int i = 0; i < Rows; ++i) acc[i][0] = acc[i][1] = _mm256_setzero_si256();
    for (int g = b * kBlockGroups; g < blockEnd(job, b); ++g) {
      const int8_t* wg = w + size_t(g) * kPanelBytes;
      const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wg));
      const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wg + 32));
      const __m256i m0 = _mm256_abs_epi8(w0), m1 = _mm256_abs_epi8(w1);
      for (int i = 0; i < Rows; ++i) {
        // The same four activations go to every lane, where each lane holds four weights of
        // another row. For a weight -3 and an activation 5 the factors become 3 and -5, giving
        // -15.
        const __m256i x = _mm256_set1_epi32(fourBytes(a[i] + g * kGroup));
        const __m256i p0 = _mm256_maddubs_epi16(m0, _mm256_sign_epi8(x, w0));
        const __m256i p1 = _mm256_maddubs_epi16(m1, _mm256_sign_epi8(x, w1));
        acc[i][0] = _mm256_add_epi32(acc[i][0], _mm256_madd_epi16(p0, ones));
        acc[i][1] = _mm256_add_epi32(acc[i][1], _mm256_madd_epi16(p1, ones));
      }
    }
    const float* ws = job.w->scales + size_t(b) * size_t(job.paddedRows) + size_t(p * kPanel);
    for (int i = 0; i < Rows; ++i) {
      const __m256 x = _mm256_set1_ps(xs[i][b]);
      for (int h = 0; h < 2; ++h) {
        const __m256 scale = _mm256_mul_ps(x, _mm256_loadu_ps(ws + 8 * h));
        sum[i][h] = _mm256_add_ps(sum[i][h], _mm256_mul_ps(_mm256_cvtepi32_ps(acc[i][h]), scale));
      }
    }
  }
  const Int8Matrix& m = *job.w;
  for (int i = 0; i < Rows; ++i) {
    float* out = job.y + size_t(r0 + i) * size_t(job.ldy);
    for (int h = 0; h < 2; ++h) {
      const int col = p * kPanel + 8 * h;
      // Each half covers 8 rows of the panel, and the second may be padding alone.
      if (col >= m.rows) break;
      const __m256 f = sum[i][h];
      if (col + 8 <= m.rows) {
        _mm256_storeu_ps(out + col, f);
      } else {
        // A full store would write past the last column of y, so the remaining values go through a
        // buffer.
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, f);
        std::copy(lanes, lanes + (m.rows - col), out + col);
      }
    }
  }
}

// Takes Rows rows of x against Panels neighbouring panels, with one accumulator for each pair. It
// needs activations shifted by 128, as quantizeRows leaves them for this path.
template <int Rows, int Panels>
PELLAVO_VNNI void tileVnni(const Job& job, int r0, int p0) {
  const uint8_t* a[Rows];
  const float* xs[Rows];
  for (int i = 0; i < Rows; ++i) {
    a[i] = reinterpret_cast<const uint8_t*>(job.rows->values.data()) + size_t(r0 + i) * size_t(job.rows->padded);
    xs[i] = job.rows->scales.data() + size_t(r0 + i) * size_t(job.rows->blocks);
  }
  const int8_t* w[Panels];
  for (int j = 0; j < Panels; ++j) w[j] = job.w->values + size_t(p0 + j) * size_t(job.groups) * kPanelBytes;
  const Int8Matrix& m = *job.w;
  __m512 sum[Rows][Panels];
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Panels; ++j) sum[i][j] = _mm512_setzero_ps();
  for (int b = 0; b < job.rows->blocks; ++b) {
    __m512i acc[Rows][Panels];
    for (int i = 0; i < Rows; ++i)
      for (int j = 0; j < Panels; ++j) acc[i][j] = _mm512_setzero_si512();
    for (int g = b * kBlockGroups; g < blockEnd(job, b); ++g) {
      __m512i wv[Panels];
      for (int j = 0; j < Panels; ++j) wv[j] = _mm512_loadu_si512(w[j] + size_t(g) * kPanelBytes);
      for (int i = 0; i < Rows; ++i) {
        int32_t four;
        std::memcpy(&four, a[i] + g * kGroup, sizeof four);
        const __m512i x = _mm512_set1_epi32(four);
        for (int j = 0; j < Panels; ++j) acc[i][j] = _mm512_dpbusd_epi32(acc[i][j], x, wv[j]);
      }
    }
    const int32_t* sums = m.sums + size_t(b) * size_t(job.paddedRows);
    const float* ws = m.scales + size_t(b) * size_t(job.paddedRows);
    for (int j = 0; j < Panels; ++j) {
      // Takes back the shift: each stored activation is 128 too large, so the total is too large
      // by 128 times the sum of the block's weights. An activation -3 and weight 5 give 125 · 5 -
      // 5 · 128 = -15.
      const __m512i shift = _mm512_slli_epi32(_mm512_loadu_si512(sums + (p0 + j) * kPanel), 7);
      const __m512 wv = _mm512_loadu_ps(ws + (p0 + j) * kPanel);
      for (int i = 0; i < Rows; ++i) {
        const __m512 exact = _mm512_cvtepi32_ps(_mm512_sub_epi32(acc[i][j], shift));
        sum[i][j] = _mm512_add_ps(sum[i][j], _mm512_mul_ps(exact, _mm512_mul_ps(_mm512_set1_ps(xs[i][b]), wv)));
      }
    }
  }
  for (int i = 0; i < Rows; ++i) {
    float* out = job.y + size_t(r0 + i) * size_t(job.ldy);
    for (int j = 0; j < Panels; ++j) {
      const int col = (p0 + j) * kPanel;
      if (col >= m.rows) break;
      const __m512 f = sum[i][j];
      const int left = std::min(kPanel, m.rows - col);
      // Writes just the real rows: with 3 left the mask is binary 111, with 16 it covers the
      // register.
      _mm512_mask_storeu_ps(out + col, __mmask16((1u << left) - 1u), f);
    }
  }
}

using Tile = void (*)(const Job&, int, int);
// The largest tiles of the general loops; smaller ones take the rows and panels left over.
constexpr int kVnniRows = 4, kVnniPanels = 2, kAvx2Rows = 2;
// A decoded token's product has a row or two: its weights are read once, and
// a tile of one panel's column group at a time waits on its multiply-adds,
// one after another. Four panels at once keep four chains and four streams
// of weights going.
constexpr int kFewRows = 2, kFewPanels = 4;
// runTiles indexes its table for few rows by the share's panel count without looping, so a wider
// share would read past the table.
static_assert(kFewPanels == kSharePanels, "a share's panels are one tile of few rows");

// Entry j is the tile of j + 1 panels, so callers index with the count less one.
template <int Rows, int... Panels>
constexpr std::array<Tile, sizeof...(Panels)> vnniRow(std::integer_sequence<int, Panels...>) {
  return {&tileVnni<Rows, Panels + 1>...};
}
#endif

// Covers a non-empty range of rows and panels. The path must be the one the rows were quantised
// with, since the VNNI tile expects shifted bytes and the others signed ones.
void runTiles(const Job& job, Int8Path path, int r0, int r1, int p0, int p1) {
#if PELLAVO_INT8_X86
  if (path == Int8Path::avx512vnni) {
    static constexpr std::array<std::array<Tile, kVnniPanels>, kVnniRows> tiles{
        vnniRow<1>(std::make_integer_sequence<int, kVnniPanels>{}),
        vnniRow<2>(std::make_integer_sequence<int, kVnniPanels>{}),
        vnniRow<3>(std::make_integer_sequence<int, kVnniPanels>{}),
        vnniRow<4>(std::make_integer_sequence<int, kVnniPanels>{})};
    if (r1 - r0 <= kFewRows) {
      static constexpr std::array<std::array<Tile, kFewPanels>, kFewRows> few{
          vnniRow<1>(std::make_integer_sequence<int, kFewPanels>{}),
          vnniRow<2>(std::make_integer_sequence<int, kFewPanels>{})};
      // Two rows and three panels pick few[1][2], which is tileVnni<2, 3>.
      few[size_t(r1 - r0 - 1)][size_t(p1 - p0 - 1)](job, r0, p0);
      return;
    }
    // Panels form the outer loop, so a pair's weights are reused by all the rows. Seven rows run
    // as a tile of 4 and one of 3.
    for (int p = p0; p < p1; p += kVnniPanels) {
      const int panels = std::min(kVnniPanels, p1 - p);
      for (int r = r0; r < r1; r += kVnniRows) tiles[size_t(std::min(kVnniRows, r1 - r) - 1)][size_t(panels - 1)](job, r, p);
    }
    return;
  }
  if (path == Int8Path::avx2) {
    static constexpr std::array<Tile, kAvx2Rows> tiles{&tileAvx2<1>, &tileAvx2<2>};
    for (int p = p0; p < p1; ++p)
      for (int r = r0; r < r1; r += kAvx2Rows) tiles[size_t(std::min(kAvx2Rows, r1 - r) - 1)](job, r, p);
    return;
  }
#endif
  tileScalar(job, r0, r1, p0, p1);
}

// Runs work(i) for i in [0, count) on up to `threads` threads, the calling one among them.
template <class F>
void share(int count, int threads, const F& work) {
  // The calling thread works too, so it is not counted here. With one thread or one item no thread
  // is started.
  const int helpers = std::min(threads, count) - 1;
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) work(i);
    return;
  }
  // Each fetch_add hands out a different index, so no item runs twice and a thread that finishes
  // early takes more.
  std::atomic<int> next{0};
  auto drain = [&] {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(size_t(helpers));
  for (int h = 0; h < helpers; ++h) pool.emplace_back(drain);
  drain();
  // The helpers use next and work by reference, so they must end before this returns. It also
  // means all the work is done when share returns.
  for (std::thread& t : pool) t.join();
}

}  // namespace

float Int8Matrix::scaleAt(int row, int col) const {
  return scales[size_t(col / kInt8BlockCols) * size_t(int8PaddedRows(rows)) + size_t(row)];
}

// The approximate float of one weight, found through the packed layout; the tiles do not use it.
float Int8Matrix::at(int row, int col) const {
  return float(values[valueIndex(row, col, int8PaddedCols(cols) / kGroup)]) * scaleAt(row, col);
}

// Fills arrays the caller has sized with int8ValueBytes and int8SumCount. w is dense, its rows
// cols floats apart.
void quantizeInt8(const float* w, int rows, int cols, int8_t* values, float* scales, int32_t* sums) {
  const int padded = int8PaddedCols(cols), groups = padded / kGroup, paddedRows = int8PaddedRows(rows);
  // Padding must be zero, as the tiles read whole panels and groups; the sums must start at zero
  // because they are added to below.
  std::fill(values, values + int8ValueBytes(rows, cols), int8_t(0));
  std::fill(scales, scales + int8SumCount(rows, cols), 0.0f);
  std::fill(sums, sums + int8SumCount(rows, cols), 0);
  std::vector<int8_t> row(static_cast<size_t>(padded));
  for (int r = 0; r < rows; ++r) {
    for (int at = 0; at < cols; at += kInt8BlockCols)
      scales[size_t(at / kInt8BlockCols) * size_t(paddedRows) + size_t(r)] =
          quantizeScalar(w + size_t(r) * size_t(cols) + size_t(at), std::min(kInt8BlockCols, cols - at), row.data() + at);
    for (int c = 0; c < cols; ++c) {
      values[valueIndex(r, c, groups)] = row[size_t(c)];
      // Sums the bytes, not the floats, by block: this is what the VNNI tile multiplies by 128 and
      // subtracts.
      sums[size_t(c / kInt8BlockCols) * size_t(paddedRows) + size_t(r)] += row[size_t(c)];
    }
  }
}

Int8Weights Int8Weights::of(const float* w, int rows, int cols) {
  Int8Weights q;
  q.rows = rows;
  q.cols = cols;
  q.values.resize(int8ValueBytes(rows, cols));
  q.scales.resize(int8SumCount(rows, cols));
  q.sums.resize(int8SumCount(rows, cols));
  quantizeInt8(w, rows, cols, q.values.data(), q.scales.data(), q.sums.data());
  return q;
}

// Overwrites the m × w.rows results in y, rows ldy apart. With no rows on either side y is left
// untouched.
void int8ProductT(const float* x, int ldx, const Int8Matrix& w, float* y, int ldy, int m, int threads) {
  if (m <= 0 || w.rows <= 0) return;
  // Read once, so that quantising and the tiles agree on the byte format.
  const Int8Path path = int8Path();
  Rows rows;
  rows.padded = int8PaddedCols(w.cols);
  rows.blocks = int8Blocks(w.cols);
  rows.values.resize(size_t(m) * size_t(rows.padded));
  rows.scales.resize(size_t(m) * size_t(rows.blocks));
  const int blocks = (m + kBlockRows - 1) / kBlockRows;
  // This share ends before the next begins, so tiles find all of their rows quantised.
  share(blocks, threads, [&](int b) {
    quantizeRows(x, ldx, w.cols, rows, path, b * kBlockRows, std::min(m, (b + 1) * kBlockRows));
  });
  const Job job{&rows, &w, y, ldy, rows.padded / kGroup, int8PaddedRows(w.rows)};
  const int panels = job.paddedRows / kPanel;
  const int panelRuns = (panels + kSharePanels - 1) / kSharePanels;
  // An item is one block of rows against up to four panels. With 10 panels there are 3 runs, so
  // item 4 is rows 96 to 191 against panels 4 to 7. The split does not depend on the thread count,
  // and no two items write the same part of y.
  share(blocks * panelRuns, threads, [&](int i) {
    const int b = i / panelRuns, p = i % panelRuns * kSharePanels;
    runTiles(job, path, b * kBlockRows, std::min(m, (b + 1) * kBlockRows), p, std::min(panels, p + kSharePanels));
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
    // tileVnni is compiled for all of these extensions, so having only some of them is not enough.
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
  // A forced path wins and is not checked against the processor here; whoever forces one should
  // ask int8PathRuns first.
  if (forcedPath()) return *forcedPath();
  // The processor is asked once, on the first call without a forced path.
  static const Int8Path best = int8PathRuns(Int8Path::avx512vnni) ? Int8Path::avx512vnni
                               : int8PathRuns(Int8Path::avx2)     ? Int8Path::avx2
                                                                  : Int8Path::scalar;
  return best;
}

// An empty value returns to the automatic choice. Set it only while no product is running, as the
// stored path has no lock.
void setInt8PathForTesting(std::optional<Int8Path> path) { forcedPath() = path; }

}  // namespace pellavo::quant
