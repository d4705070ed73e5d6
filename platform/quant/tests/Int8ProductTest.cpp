#include "platform/quant/Int8Product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace pellavo::quant;

namespace {

enum class Fill {
  uniform,   // values in [−1, 1]
  outliers,  // one value of each row 40 times the rest
  extremes,  // every value at the largest magnitude, signs mixed: the sums reach 127² · k
  zeroRows,  // uniform, with every third row of x and of w all zeros
};

std::vector<float> filled(int rows, int cols, Fill fill, unsigned seed, bool weights) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> v(size_t(rows) * size_t(cols));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      float& at = v[size_t(r) * size_t(cols) + size_t(c)];
      switch (fill) {
        case Fill::uniform: at = uniform(rng); break;
        case Fill::outliers: at = c == (r * 7) % cols ? -40.0f : uniform(rng); break;
        case Fill::extremes: at = weights ? ((r + c) % 3 == 0 ? -3.0f : 3.0f) : 2.0f; break;
        case Fill::zeroRows: at = r % 3 == 1 ? 0.0f : uniform(rng); break;
      }
    }
  return v;
}

struct Shape {
  const char* name;
  int m, n, k;
  Fill fill;
};

// Odd sizes and tails of every width: rows short of a tile of four, outputs
// short of a panel of 16 (and of the AVX2 half of 8), columns short of a
// group of four, and more rows than one thread's block.
const Shape kShapes[] = {
    {"single", 1, 1, 1, Fill::uniform},
    {"oddTails", 3, 17, 5, Fill::uniform},
    {"halfPanelTail", 5, 27, 67, Fill::uniform},
    {"wholePanels", 8, 64, 64, Fill::uniform},
    {"fivePanelsRowsTail", 13, 80, 130, Fill::uniform},
    {"oneRowManyOutputs", 1, 100, 259, Fill::uniform},
    // A decoded token's rows: a tile of a few rows over four panels at once,
    // with a share's last panels short of four and its last panel short of 16.
    {"twoRowsPanelTails", 2, 211, 96, Fill::outliers},
    {"blockTailOfTwoRows", 98, 70, 64, Fill::uniform},
    {"manyBlocks", 203, 45, 38, Fill::uniform},
    {"outliers", 6, 33, 96, Fill::outliers},
    {"outliersPartialBlock", 9, 18, 77, Fill::outliers},
    {"extremesSaturate", 5, 19, 4099, Fill::extremes},
    {"zeroRows", 7, 35, 41, Fill::zeroRows},
};

struct PathGuard {
  explicit PathGuard(Int8Path path) { setInt8PathForTesting(path); }
  ~PathGuard() { setInt8PathForTesting(std::nullopt); }
};

constexpr float kSentinel = 12345.0f;

// x · wᵀ through the path, into rows with a stride wider than the outputs;
// the gap keeps its sentinel unless the product writes past its outputs.
std::vector<float> product(Int8Path path, const std::vector<float>& x, int ldx, const Int8Weights& w, int m,
                           int threads) {
  const PathGuard guard(path);
  const int ldy = w.rows + 5;
  std::vector<float> y(size_t(m) * size_t(ldy), kSentinel);
  int8ProductT(x.data(), ldx, w.view(), y.data(), ldy, m, threads);
  return y;
}

class Int8ProductTest : public testing::TestWithParam<Int8Path> {};

TEST_P(Int8ProductTest, MatchesTheFloatProductWithinTheQuantisationAndThePlainPathExactly) {
  const Int8Path path = GetParam();
  if (!int8PathRuns(path)) GTEST_SKIP() << toString(path) << " does not run on this processor";
  unsigned seed = 1;
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const int ldx = s.k + 3;
    std::vector<float> x = filled(s.m, ldx, s.fill, seed++, false);
    const std::vector<float> wf = filled(s.n, s.k, s.fill, seed++, true);
    // The stride's gap holds values the product must not read.
    for (int r = 0; r < s.m; ++r)
      for (int c = s.k; c < ldx; ++c) x[size_t(r) * size_t(ldx) + size_t(c)] = 1e30f;
    const Int8Weights w = Int8Weights::of(wf.data(), s.n, s.k);
    const std::vector<float> y = product(path, x, ldx, w, s.m, 1);
    const std::vector<float> plain = product(Int8Path::scalar, x, ldx, w, s.m, 1);
    const std::vector<float> shared = product(path, x, ldx, w, s.m, 3);
    const int ldy = s.n + 5;
    for (int r = 0; r < s.m; ++r) {
      const float* xr = x.data() + size_t(r) * size_t(ldx);
      // The activations' step, block by block of 32 columns.
      std::vector<double> xs(size_t(s.k));
      for (int at = 0; at < s.k; at += 32) {
        float largest = 0;
        for (int i = at; i < std::min(s.k, at + 32); ++i) largest = std::max(largest, std::fabs(xr[i]));
        for (int i = at; i < std::min(s.k, at + 32); ++i) xs[size_t(i)] = largest / 127.0;
      }
      for (int o = 0; o < s.n; ++o) {
        double exact = 0, bound = 0, magnitude = 0;
        for (int i = 0; i < s.k; ++i) {
          const double wi = wf[size_t(o) * size_t(s.k) + size_t(i)];
          exact += double(xr[i]) * wi;
          // Each factor is off by at most half its step.
          bound += std::fabs(xr[i]) * w.view().scaleAt(o, i) / 2 + std::fabs(w.view().at(o, i)) * xs[size_t(i)] / 2;
          magnitude += std::fabs(xr[i] * wi);
        }
        const size_t at = size_t(r) * size_t(ldy) + size_t(o);
        ASSERT_NEAR(y[at], exact, bound + 1e-5 * magnitude + 1e-6) << "row " << r << " output " << o;
        ASSERT_EQ(y[at], plain[at]) << "row " << r << " output " << o;
        ASSERT_EQ(y[at], shared[at]) << "row " << r << " output " << o << " on three threads";
      }
      for (int o = s.n; o < ldy; ++o) ASSERT_EQ(y[size_t(r) * size_t(ldy) + size_t(o)], kSentinel) << "row " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Int8ProductTest,
                         testing::Values(Int8Path::scalar, Int8Path::avx2, Int8Path::avx512vnni),
                         [](const testing::TestParamInfo<Int8Path>& info) { return std::string(toString(info.param)); });

TEST(Int8QuantizeTest, RoundTripStaysWithinHalfAStepAndKeepsTheLargestValue) {
  struct Case {
    const char* name;
    int rows, cols;
    Fill fill;
  };
  const Case cases[] = {{"uniform", 21, 37, Fill::uniform},
                        {"outliers", 9, 70, Fill::outliers},
                        {"zeroRows", 6, 13, Fill::zeroRows}};
  unsigned seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> w = filled(c.rows, c.cols, c.fill, seed++, true);
    const Int8Weights q = Int8Weights::of(w.data(), c.rows, c.cols);
    const Int8Matrix m = q.view();
    const size_t paddedRows = size_t(int8PaddedRows(c.rows));
    for (int r = 0; r < c.rows; ++r) {
      std::vector<int32_t> sums(size_t(int8Blocks(c.cols)), 0);
      std::vector<float> largest(sums.size(), 0.0f);
      for (int i = 0; i < c.cols; ++i)
        largest[size_t(i / 32)] = std::max(largest[size_t(i / 32)], std::fabs(w[size_t(r) * size_t(c.cols) + size_t(i)]));
      for (int i = 0; i < c.cols; ++i) {
        const float v = w[size_t(r) * size_t(c.cols) + size_t(i)];
        const float back = m.at(r, i), scale = m.scaleAt(r, i);
        ASSERT_TRUE(std::isfinite(back)) << "row " << r;
        EXPECT_LE(std::fabs(back - v), scale / 2 * (1 + 1e-6f)) << "row " << r << " col " << i;
        if (scale > 0) {
          const long whole = std::lrint(back / scale);
          EXPECT_LE(std::labs(whole), 127);
          sums[size_t(i / 32)] += int32_t(whole);
          if (std::fabs(v) == largest[size_t(i / 32)]) EXPECT_FLOAT_EQ(back, v);
        }
        if (largest[size_t(i / 32)] == 0) EXPECT_EQ(scale, 0.0f) << "row " << r << " col " << i;
      }
      for (size_t b = 0; b < sums.size(); ++b) EXPECT_EQ(m.sums[b * paddedRows + size_t(r)], sums[b]) << "row " << r;
    }
    // The padding rows give nothing.
    for (size_t r = size_t(c.rows); r < paddedRows; ++r) {
      for (int b = 0; b < int8Blocks(c.cols); ++b) {
        EXPECT_EQ(q.scales[size_t(b) * paddedRows + r], 0.0f);
        EXPECT_EQ(q.sums[size_t(b) * paddedRows + r], 0);
      }
    }
  }
}

}  // namespace
