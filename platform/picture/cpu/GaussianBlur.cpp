// Gaussian blur. Small radii blur at full size: 8-bit pictures through our
// copy of OpenCV's blur where the machine has AVX2 (ByteGaussian.h), the
// others with OpenCV itself. From sigma 8 the picture is averaged down by a
// whole factor, blurred small and enlarged bilinearly, which looks the same
// at a fraction of the cost. The shrunk path is our own code, banded on our
// workers: it runs on the frame path (shadows, blurred backdrops), and OpenCV
// would hand each of its calls to its own thread pool on top of ours.

#include "platform/picture/cpu/ByteGaussian.h"
#include "platform/picture/cpu/FilterSupport.h"
#include "platform/picture/cpu/Filters.h"
#include "platform/picture/cpu/Simd.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace pellavo::cpu {

using namespace filters;

namespace {

// A float picture in the input's channel order, rows top-down, over memory
// kept by the calling thread between frames (fresh memory costs page faults).
struct FloatImage {
  int rows = 0;
  int cols = 0;
  int channels = 4;
  float* data = nullptr;
  FloatImage(int r, int c, int ch, std::vector<float>& store) : rows(r), cols(c), channels(ch) {
    const size_t n = static_cast<size_t>(r) * c * ch;
    if (store.size() < n) store.resize(n);
    data = store.data();
  }
  FloatImage(int r, int c, int ch, const float* kept) : rows(r), cols(c), channels(ch), data(const_cast<float*>(kept)) {}
  size_t rowFloats() const { return static_cast<size_t>(cols) * channels; }
  float* row(int r) { return data + static_cast<size_t>(r) * rowFloats(); }
  const float* row(int r) const { return data + static_cast<size_t>(r) * rowFloats(); }
};

// Process-wide: a thread's own scratch rows, so a kernel allocates nothing per frame.
thread_local std::vector<float> acrossStore;
thread_local std::vector<uint16_t> columnStore;

using Pixel16 = uint16_t __attribute__((vector_size(8)));
using Pixel32 = int32_t __attribute__((vector_size(16)));  // signed: converts to float in one step
using PixelF = float __attribute__((vector_size(16)));
using Pair16 = uint16_t __attribute__((vector_size(16)));
using Pair32 = int32_t __attribute__((vector_size(32)));

// Averages f × f cells of the input over `aligned` (whole cells) into the
// small picture, whose pixel (0, 0) is the cell at the top left of `padded`.
void shrinkRows(const RasterView& in, const IRect& aligned, const IRect& padded, int f, FloatImage& small, int begin,
                int end, const ClampedRead* clamp) {
  const int firstColumn = (aligned.x0 - padded.x0) / f;
  const int firstRow = (padded.y1 - aligned.y1) / f;
  averageCells(in, aligned, f, begin, end, small.row(firstRow) + static_cast<size_t>(firstColumn) * small.channels,
               small.rowFloats(), clamp, small.channels == 1);
}


// Output values are summed in runs of kSumRun floats held in registers over
// all taps, rather than read and written back once per tap; the taps are
// added in the same order, so the sums are the same to the bit.
constexpr size_t kSumRun = 64;

// One dimension of the separable blur along rows; outside the picture is zero.
PELLAVO_SIMD_CLONES void blurRowsHorizontally(const FloatImage& src, FloatImage& dst, const std::vector<float>& w, int reach, int begin,
                          int end) {
  const size_t ch = static_cast<size_t>(src.channels);
  const size_t n = src.rowFloats();
  const size_t pad = static_cast<size_t>(reach) * ch;
  const size_t taps = w.size();
  std::vector<float> line(n + 2 * pad, 0.0f);
  for (int r = begin; r < end; ++r) {
    std::copy(src.row(r), src.row(r) + n, line.begin() + static_cast<ptrdiff_t>(pad));
    float* out = dst.row(r);
    size_t i0 = 0;
    for (; i0 + kSumRun <= n; i0 += kSumRun) {
      float sum[kSumRun] = {};
      for (size_t k = 0; k < taps; ++k) {
        const float weight = w[k];
        const float* in = line.data() + k * ch + i0;
        for (size_t j = 0; j < kSumRun; ++j) sum[j] += weight * in[j];
      }
      std::memcpy(out + i0, sum, sizeof sum);
    }
    std::fill(out + i0, out + n, 0.0f);
    for (size_t k = 0; k < taps; ++k) {
      const float weight = w[k];
      const float* in = line.data() + k * ch;
      for (size_t i = i0; i < n; ++i) out[i] += weight * in[i];
    }
  }
}

PELLAVO_SIMD_CLONES void blurRowsVertically(const FloatImage& src, FloatImage& dst, const std::vector<float>& w, int reach, int begin,
                        int end) {
  const size_t n = src.rowFloats();
  for (int r = begin; r < end; ++r) {
    float* out = dst.row(r);
    const int first = std::max(-reach, -r), last = std::min(reach, src.rows - 1 - r);
    size_t i0 = 0;
    for (; i0 + kSumRun <= n; i0 += kSumRun) {
      float sum[kSumRun] = {};
      for (int k = first; k <= last; ++k) {
        const float weight = w[static_cast<size_t>(k + reach)];
        const float* in = src.row(r + k) + i0;
        for (size_t j = 0; j < kSumRun; ++j) sum[j] += weight * in[j];
      }
      std::memcpy(out + i0, sum, sizeof sum);
    }
    std::fill(out + i0, out + n, 0.0f);
    for (int k = first; k <= last; ++k) {
      const float weight = w[static_cast<size_t>(k + reach)];
      const float* in = src.row(r + k);
      for (size_t i = i0; i < n; ++i) out[i] += weight * in[i];
    }
  }
}

// Enlarges the small picture by the whole factor f with bilinear weights into
// the rows of `band`, whose pixel (0, 0) is pixel (xOffset, yOffset) of the
// enlarged picture. Rows of the small picture are widened once (each serves
// about 2f output rows), so the per-pixel work is a vertical mix that
// vectorises; bytes are rounded, not truncated, so faint blurs keep their
// energy. A one-channel picture (grey, opaque, 8-bit) is drawn as opaque grey.
PELLAVO_SIMD_CLONES void enlargeRows(const FloatImage& small, int f, int xOffset, int yOffset, const RasterView& band) {
  const int width = band.rect.width();
  const int ch = small.channels;
  const int lastColumn = small.cols - 1;
  const int lastRow = small.rows - 1;
  std::vector<int> left(static_cast<size_t>(width));
  std::vector<int> right(static_cast<size_t>(width));
  std::vector<float> weight(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) {
    const double sx = (xOffset + i + 0.5) / f - 0.5;
    const int x0 = static_cast<int>(std::floor(sx));
    left[static_cast<size_t>(i)] = std::clamp(x0, 0, lastColumn) * ch;
    right[static_cast<size_t>(i)] = std::clamp(x0 + 1, 0, lastColumn) * ch;
    weight[static_cast<size_t>(i)] = static_cast<float>(sx - x0);
  }
  const size_t n = static_cast<size_t>(width) * ch;
  std::vector<float> widened[2] = {std::vector<float>(n), std::vector<float>(n)};
  std::vector<uint32_t> words(ch == 1 ? static_cast<size_t>(width) : 0);
  int held[2] = {INT_MIN, INT_MIN};
  auto widenedRow = [&](int r) -> const float* {
    r = std::clamp(r, 0, lastRow);
    for (int k = 0; k < 2; ++k) {
      if (held[k] == r) return widened[k].data();
    }
    const int k = held[0] < held[1] ? 0 : 1;  // rows only move down: drop the older one
    const float* s = small.row(r);
    float* h = widened[k].data();
    if (ch == 1) {
      for (int i = 0; i < width; ++i) {
        const float a = s[left[static_cast<size_t>(i)]], b = s[right[static_cast<size_t>(i)]];
        h[i] = a + (b - a) * weight[static_cast<size_t>(i)];
      }
    } else {
      // A pixel's four channels as one small vector: the same sums per
      // channel as one at a time, in a quarter of the instructions.
      for (int i = 0; i < width; ++i) {
        const float wx = weight[static_cast<size_t>(i)];
        PixelF a, b;
        std::memcpy(&a, s + left[static_cast<size_t>(i)], sizeof a);
        std::memcpy(&b, s + right[static_cast<size_t>(i)], sizeof b);
        const PixelF mixed = a + (b - a) * wx;
        std::memcpy(h + 4 * i, &mixed, sizeof mixed);
      }
    }
    held[k] = r;
    return h;
  };
  for (int j = 0; j < band.rect.height(); ++j) {
    const double sy = (yOffset + j + 0.5) / f - 0.5;
    const int y0 = static_cast<int>(std::floor(sy));
    const float wy = static_cast<float>(sy - y0);
    const float* a = widenedRow(y0);
    const float* b = widenedRow(y0 + 1);
    if (ch == 1) {
      // Only 8-bit pictures are blurred as one channel.
      for (size_t x = 0; x < n; ++x) {
        float v = a[x] + (b[x] - a[x]) * wy + 0.5f;
        v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
        words[x] = static_cast<uint32_t>(static_cast<int>(v)) * 0x010101u | 0xff000000u;
      }
      std::memcpy(band.data + j * band.stride, words.data(), n * 4);
    } else if (band.format == RasterFormat::bgra8) {
      uint8_t* out = band.data + j * band.stride;
      for (size_t x = 0; x < n; ++x) {
        float v = a[x] + (b[x] - a[x]) * wy + 0.5f;
        v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
        out[x] = static_cast<uint8_t>(static_cast<int>(v));
      }
    } else {
      auto* out = reinterpret_cast<float*>(band.data + j * band.stride);
      for (size_t x = 0; x < n; ++x) out[x] = a[x] + (b[x] - a[x]) * wy;
    }
  }
}

}  // namespace

std::vector<float> gaussianKernel(double sigma, int reach) {
  std::vector<float> w(static_cast<size_t>(2 * reach + 1));
  double total = 0;
  for (int k = -reach; k <= reach; ++k) {
    const double v = std::exp(-(k * k) / (2 * sigma * sigma));
    w[static_cast<size_t>(k + reach)] = static_cast<float>(v);
    total += v;
  }
  for (float& v : w) v = static_cast<float>(v / total);
  return w;
}

namespace {
PELLAVO_SIMD_CLONES void averageCellsCloned(const RasterView& in, const IRect& aligned, int f, int begin, int end,
                                            float* out, size_t outStride, const ClampedRead* clamp, bool greenOnly) {
  // Floats per cell: green alone only for 8-bit pictures.
  const size_t cc = greenOnly && in.format == RasterFormat::bgra8 ? 1 : 4;
  const size_t n = static_cast<size_t>(aligned.width() / f) * cc;
  const IRect readable = (clamp ? clamp->area : in.rect).intersected(aligned);
  // Without a clamp every readable pixel lies inside the input, so clamping
  // to the input's own rectangle changes nothing.
  const IRect e = clamp ? clamp->edges : in.rect;
  const float scale = 1.0f / static_cast<float>(f * f);
  // Cells [firstCell, lastCell] hold input pixels; the others stay transparent.
  const int firstCell = (readable.x0 - aligned.x0) / f;
  const int lastCell = (readable.x1 - 1 - aligned.x0) / f;
  for (int r = begin; r < end; ++r) {
    float* o = out + static_cast<size_t>(r) * outStride;
    // The cell row covers rows [top - f, top), taken top-down as stored.
    const int top = aligned.y1 - r * f;
    const int yEnd = std::min(top, readable.y1);
    const int yBegin = std::max(top - f, readable.y0);
    if (readable.empty() || yBegin >= yEnd) {
      std::fill(o, o + n, 0.0f);
      continue;
    }
    float* const covered = o + static_cast<size_t>(firstCell) * cc;
    float* const coveredEnd = o + static_cast<size_t>(lastCell + 1) * cc;
    std::fill(o, covered, 0.0f);
    std::fill(coveredEnd, o + n, 0.0f);
    if (in.format == RasterFormat::bgra8) {
      // Whole numbers: sum each column down the cell in 16 bits (f ≤ 256),
      // then across it. Exact, so the same floats as adding one by one.
      const size_t m = static_cast<size_t>(readable.width()) * cc;
      if (columnStore.size() < m) columnStore.resize(m);
      uint16_t* __restrict columns = columnStore.data();
      // Columns left and right of the clamp's edges repeat its edge pixels;
      // the run between them is read as stored.
      const int midBegin = std::clamp(readable.x0, e.x0, e.x1), midEnd = std::clamp(readable.x1, midBegin, e.x1);
      const size_t midOffset = static_cast<size_t>(midBegin - readable.x0) * cc;
      const size_t midCount = static_cast<size_t>(midEnd - midBegin) * cc;
      auto addRow = [&](int y, bool assign) {
        const int sy = std::clamp(y, e.y0, e.y1 - 1);
        const uint8_t* __restrict p = in.at(midBegin, sy);
        uint16_t* __restrict mid = columns + midOffset;
        if (cc == 1) {
          if (assign) {
            for (size_t i = 0; i < midCount; ++i) mid[i] = p[4 * i + 1];
          } else {
            for (size_t i = 0; i < midCount; ++i) mid[i] = static_cast<uint16_t>(mid[i] + p[4 * i + 1]);
          }
        } else if (assign) {
          for (size_t i = 0; i < midCount; ++i) mid[i] = p[i];
        } else {
          for (size_t i = 0; i < midCount; ++i) mid[i] = static_cast<uint16_t>(mid[i] + p[i]);
        }
        auto repeat = [&](size_t from, size_t to, const uint8_t* edge) {
          for (size_t i = from; i < to; i += cc)
            for (size_t c = 0; c < cc; ++c)
              columns[i + c] = static_cast<uint16_t>((assign ? 0 : columns[i + c]) + edge[cc == 1 ? 1 : c]);
        };
        repeat(0, midOffset, in.at(e.x0, sy));
        repeat(midOffset + midCount, m, in.at(e.x1 - 1, sy));
      };
      addRow(yEnd - 1, true);
      for (int y = yEnd - 2; y >= yBegin; --y) addRow(y, false);
      if (cc == 1) {
        float* s = covered;
        int x = readable.x0, c = firstCell;
        if (f == 2 && x == aligned.x0 + c * 2) {
          // Whole pairs side by side, which vectorises; the loop below takes the rest.
          const uint16_t* q = columns;
          const int pairs = readable.width() / 2;
          for (int i = 0; i < pairs; ++i) s[i] = static_cast<float>(q[2 * i] + q[2 * i + 1]) * scale;
          s += pairs, c += pairs, x += 2 * pairs;
        }
        for (; x < readable.x1; ++c, ++s) {
          const int cellEnd = std::min(readable.x1, aligned.x0 + (c + 1) * f);
          int sum = 0;
          for (; x < cellEnd; ++x) sum += columns[x - readable.x0];
          *s = static_cast<float>(sum) * scale;
        }
        continue;
      }
      // Pixels as small vectors, two at a time: left to itself, the compiler
      // vectorises across the few pixels of a cell instead.
      float* s = covered;
      for (int x = readable.x0, c = firstCell; x < readable.x1; ++c, s += 4) {
        const int cellEnd = std::min(readable.x1, aligned.x0 + (c + 1) * f);
        const uint16_t* q = columns + static_cast<size_t>(x - readable.x0) * 4;
        Pair32 pairs = {};
        for (; x + 2 <= cellEnd; x += 2, q += 8) {
          Pair16 v;
          std::memcpy(&v, q, sizeof v);
          pairs += __builtin_convertvector(v, Pair32);
        }
        Pixel32 sum, second;
        std::memcpy(&sum, &pairs, sizeof sum);
        std::memcpy(&second, reinterpret_cast<const char*>(&pairs) + sizeof sum, sizeof second);
        sum += second;
        if (x < cellEnd) {
          Pixel16 v;
          std::memcpy(&v, q, sizeof v);
          sum += __builtin_convertvector(v, Pixel32);
          ++x;
        }
        const PixelF cell = __builtin_convertvector(sum, PixelF) * scale;
        std::memcpy(s, &cell, sizeof cell);
      }
    } else {
      // Floats keep the order of adding (row by row, left to right), so the
      // result does not depend on how the loop is vectorised; each cell's sum
      // stays in a register while a row's pixels are added.
      std::fill(covered, coveredEnd, 0.0f);
      for (int y = yEnd - 1; y >= yBegin; --y) {
        const auto* row = reinterpret_cast<const float*>(in.at(e.x0, std::clamp(y, e.y0, e.y1 - 1)));
        float* s = covered;
        for (int x = readable.x0, c = firstCell; x < readable.x1; ++c, s += 4) {
          const int cellEnd = std::min(readable.x1, aligned.x0 + (c + 1) * f);
          PixelF sum;
          std::memcpy(&sum, s, sizeof sum);
          for (; x < cellEnd; ++x) {
            PixelF v;
            std::memcpy(&v, row + static_cast<ptrdiff_t>(std::clamp(x, e.x0, e.x1 - 1) - e.x0) * 4, sizeof v);
            sum += v;
          }
          std::memcpy(s, &sum, sizeof sum);
        }
      }
      for (float* s = covered; s < coveredEnd; ++s) *s *= scale;
    }
  }
}
}  // namespace
void averageCells(const RasterView& in, const IRect& aligned, int f, int begin, int end, float* out,
                  size_t outStride, const ClampedRead* clamp, bool greenOnly) {
  averageCellsCloned(in, aligned, f, begin, end, out, outStride, clamp, greenOnly);
}

#if defined(PELLAVO_AVX2_OBJECT)
namespace {

// OpenCV's float weights of the blur, where this machine runs our copy of
// its 8-bit Gaussian; null otherwise. A kernel of three taps goes to a
// filter of OpenCV's own.
const ByteGaussianKernel* byteGaussianKernel(double sigma, int reach, ByteGaussianKernel& k) {
  static const bool fused = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (!fused || reach < 2 || reach > kMaxByteGaussianReach) return nullptr;
  const cv::Mat weights = cv::getGaussianKernel(2 * reach + 1, sigma, CV_32F);
  k.reach = reach;
  for (int t = 0; t < weights.rows; ++t) k.taps[t] = weights.at<float>(t);
  return &k;
}

// The blur in tiles of a column strip and a run of rows: each tile blurs its
// rows across into memory of its own, small enough to stay in the core's
// cache, and then down. The rows across at a tile's top and bottom are made
// again by the tile above and below, but the whole picture's rows across
// never go out to memory and back, which was the cost of two whole passes.
constexpr int kTileColumns = 64;
constexpr int kMinTileRows = 32;
constexpr int kMaxTileRows = 256;  // with its margins, within a core's second-level cache

bool allZero(const uint8_t* p, size_t n) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    any |= v;
  }
  for (; i < n; ++i) any |= p[i];
  return any == 0;
}

bool byteGaussian(const cv::Mat& src, cv::Mat& dst, const ByteGaussianKernel& k, BandWorkers& workers) {
  const int width = dst.cols, height = dst.rows, r = k.reach;
  const int strips = (width + kTileColumns - 1) / kTileColumns;
  // A few tiles per thread, so that a slow one does not hold up the rest.
  const int wanted = 4 * workers.threads();
  const int runs = std::max(std::clamp((wanted + strips - 1) / strips, 1, std::max(1, height / kMinTileRows)),
                            (height + kMaxTileRows - 1) / kMaxTileRows);
  const int tileRows = (height + runs - 1) / runs;
  return runBands(workers, strips * runs, 1, [&](int begin, int end) {
    thread_local std::vector<float> line, across;
    thread_local std::vector<int> filled;  // input rows up to each one that are not all zero
    for (int tile = begin; tile < end; ++tile) {
      const int x0 = (tile % strips) * kTileColumns, y0 = (tile / strips) * tileRows;
      const int columns = std::min(kTileColumns, width - x0), rows = std::min(tileRows, height - y0);
      if (rows <= 0) continue;
      const size_t stride = static_cast<size_t>(columns) * 4;
      line.resize(static_cast<size_t>(columns + 2 * r) * 4);
      across.resize(static_cast<size_t>(rows + 2 * r) * stride);
      // Padded rows y0 … y0 + rows + 2r, pixels x0 … x0 + columns + 2r.
      const uint8_t* first = src.ptr<uint8_t>(y0) + static_cast<size_t>(x0) * 4;
      uint8_t* out = dst.ptr<uint8_t>(y0) + static_cast<size_t>(x0) * 4;
      // A weighted frame is transparent wherever the alpha leaves nothing of
      // it. An output row whose rows in reach are all zero is zero, and is
      // written so; the rows between are blurred in runs.
      const size_t inBytes = static_cast<size_t>(columns + 2 * r) * 4;
      filled.assign(1, 0);
      for (int i = 0; i < rows + 2 * r; ++i)
        filled.push_back(filled.back() + (allZero(first + static_cast<size_t>(i) * src.step, inBytes) ? 0 : 1));
      auto blank = [&](int j) { return filled[static_cast<size_t>(j + 2 * r + 1)] == filled[static_cast<size_t>(j)]; };
      for (int j = 0; j < rows;) {
        if (blank(j)) {
          std::memset(out + static_cast<size_t>(j) * dst.step, 0, stride);
          ++j;
          continue;
        }
        int end = j + 1;
        while (end < rows && !blank(end)) ++end;
        byteGaussianAcrossAvx2(first, src.step, columns, k, j, end + 2 * r, line.data(), across.data(), stride);
        byteGaussianDownAvx2(across.data(), stride, columns, k, j, end, out, dst.step);
        j = end;
      }
    }
  });
}

}  // namespace
#endif

int gaussianReach(double sigma) { return static_cast<int>(std::ceil(3 * sigma)); }

int gaussianShrink(double sigma) {
  if (sigma < 8) return 1;
  return std::min(64, static_cast<int>(std::floor(sigma / 4)));
}

namespace {

int shrunkMargin(int f, double sigma) { return (gaussianReach(sigma / f) + 2) * f; }

}  // namespace

int gaussianInputMargin(double sigma) {
  const int f = gaussianShrink(sigma);
  const int margin = gaussianReach(sigma) + 2 * f + 1;
  // The shrunk blur's region grows to whole cells, up to f - 1 pixels more.
  return f == 1 ? margin : std::max(margin, shrunkMargin(f, sigma) + f - 1);
}

std::shared_ptr<Raster> gaussianBlur(const RasterView& input, const IRect& out, double sigma, BandWorkers& workers) {
  const int f = gaussianShrink(sigma);
  if (f == 1) {
    auto result = Raster::make(out, input.format);
    if (!result) return nullptr;
    cv::Mat dst = matOf(result->view());
    const int reach = gaussianReach(sigma);
    const IRect padded = out.outset(reach);
    // An input that covers the padded region is read in place, not copied.
    const cv::Mat src = input.rect.contains(padded) ? matOf(input.sub(padded)) : paddedCopy(input, padded, workers);
#if defined(PELLAVO_AVX2_OBJECT)
    ByteGaussianKernel taps;
    if (input.format == RasterFormat::bgra8 && byteGaussianKernel(sigma, reach, taps)) {
      return byteGaussian(src, dst, taps, workers) ? result : nullptr;
    }
#endif
    const cv::Size kernel(2 * reach + 1, 2 * reach + 1);
    // Each band reads the rows around it from the padded rows, so bands need no overlap.
    const bool ok = runBands(workers, out.height(), std::max(kBand, 2 * reach), [&](int begin, int end) {
      const cv::Mat part = src(cv::Rect(reach, reach + begin, out.width(), end - begin));
      cv::Mat target = dst.rowRange(begin, end);
      cv::GaussianBlur(part, target, kernel, sigma, sigma, cv::BORDER_CONSTANT);
    });
    return ok ? result : nullptr;
  }
  const auto small = shrunkGaussianBlur(input, out, sigma, workers);
  if (!small) return nullptr;
  auto result = Raster::make(out, input.format);
  if (!result) return nullptr;
  const bool ok = runBands(workers, out.height(), kBand, [&](int begin, int end) {
    enlargeBlur(*small, result->view().sub({out.x0, out.y1 - end, out.x1, out.y1 - begin}));
  });
  return ok ? result : nullptr;
}

std::shared_ptr<const SmallBlur> shrunkGaussianBlur(const RasterView& input, const IRect& out, double sigma,
                                                    BandWorkers& workers, const ClampedRead* clamp) {
  const int f = gaussianShrink(sigma);
  if (f == 1 || out.empty()) return nullptr;
  const double smallSigma = sigma / f;
  const int smallReach = gaussianReach(smallSigma);
  IRect padded = out.outset(shrunkMargin(f, sigma));
  padded = {floorDiv(padded.x0, f) * f, floorDiv(padded.y0, f) * f, ceilDiv(padded.x1, f) * f,
            ceilDiv(padded.y1, f) * f};
  auto blurred = std::make_shared<SmallBlur>();
  blurred->factor = f;
  blurred->padded = padded;
  blurred->format = input.format;
  // The small picture outlives this call (bands enlarge it while drawing, and
  // node caches keep it), so it is the caller's; the last one is taken again
  // when nobody holds it any more, which spares fresh memory and its page faults.
  thread_local std::shared_ptr<std::vector<float>> spare;
  if (spare && spare.use_count() == 1) blurred->store = spare;
  else blurred->store = spare = std::make_shared<std::vector<float>>();
  // Only the part of the padded region that the input covers is read; the
  // rest of the small picture is made transparent by the same bands, rather
  // than the whole of it cleared first on one thread.
  const IRect covered = (clamp ? clamp->area : input.rect).intersected(padded);
  // A grey opaque picture that covers the whole region stays opaque when
  // blurred, and its three colours stay equal: one channel carries it all.
  const bool grey = input.format == RasterFormat::bgra8 && input.grey && input.opaque && covered == padded;
  FloatImage small(padded.height() / f, padded.width() / f, grey ? 1 : 4, *blurred->store);
  blurred->rows = small.rows;
  blurred->cols = small.cols;
  blurred->channels = small.channels;
  IRect aligned;
  if (!covered.empty()) {
    aligned = {floorDiv(covered.x0, f) * f, floorDiv(covered.y0, f) * f, ceilDiv(covered.x1, f) * f,
               ceilDiv(covered.y1, f) * f};
  }
  const int firstRow = aligned.empty() ? 0 : (padded.y1 - aligned.y1) / f;
  const int cellRows = aligned.empty() ? 0 : aligned.height() / f;
  const size_t ch = static_cast<size_t>(small.channels);
  const size_t left = aligned.empty() ? 0 : static_cast<size_t>((aligned.x0 - padded.x0) / f) * ch;
  const size_t right = aligned.empty() ? 0 : left + static_cast<size_t>(aligned.width() / f) * ch;
  const size_t rowFloats = small.rowFloats();
  bool ok = runBands(workers, small.rows, kBand / 4, [&](int begin, int end) {
    const int cellsBegin = std::clamp(begin, firstRow, firstRow + cellRows);
    const int cellsEnd = std::clamp(end, cellsBegin, firstRow + cellRows);
    for (int r = begin; r < end; ++r) {
      float* row = small.row(r);
      if (r < cellsBegin || r >= cellsEnd) {
        std::fill(row, row + rowFloats, 0.0f);
      } else {
        std::fill(row, row + left, 0.0f);
        std::fill(row + right, row + rowFloats, 0.0f);
      }
    }
    if (cellsEnd > cellsBegin)
      shrinkRows(input, aligned, padded, f, small, cellsBegin - firstRow, cellsEnd - firstRow, clamp);
  });
  const std::vector<float> kernel = gaussianKernel(smallSigma, smallReach);
  FloatImage across(small.rows, small.cols, small.channels, acrossStore);
  ok = ok && runBands(workers, small.rows, kBand / 4, [&](int begin, int end) {
         blurRowsHorizontally(small, across, kernel, smallReach, begin, end);
       });
  ok = ok && runBands(workers, small.rows, kBand / 4, [&](int begin, int end) {
         blurRowsVertically(across, small, kernel, smallReach, begin, end);
       });
  if (!ok) return nullptr;
  blurred->data = small.data;
  return blurred;
}

void enlargeBlur(const SmallBlur& blurred, const RasterView& band) {
  if (band.rect.empty()) return;
  FloatImage small(blurred.rows, blurred.cols, blurred.channels, blurred.data);
  enlargeRows(small, blurred.factor, band.rect.x0 - blurred.padded.x0, blurred.padded.y1 - band.rect.y1, band);
}

}  // namespace pellavo::cpu
