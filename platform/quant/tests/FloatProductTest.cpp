#include "platform/quant/FloatProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace pellavo::quant;

namespace {

struct FloatShape {
  const char* name;
  int m, n, k;
  bool transposed;
  float alpha;
  int pad;  // extra floats at the end of every row of x, w and y
};

// Tails of every tile dimension (12 rows, 32 columns, 256 deep), the
// encoder's and the attention's shapes, both layouts of B, and strides wider
// than the rows.
const FloatShape kFloatShapes[] = {
    {"one", 1, 1, 1, true, 1.0f, 0},
    {"rowTail", 13, 32, 256, true, 1.0f, 0},
    {"columnTail", 12, 33, 256, true, 1.0f, 0},
    {"depthTail", 12, 32, 257, true, 1.0f, 0},
    {"allTails", 25, 71, 600, true, 0.125f, 3},
    {"layer", 128, 384, 384, true, 1.0f, 0},
    {"scores", 37, 150, 64, true, 0.125f, 5},
    {"values", 37, 64, 150, false, 1.0f, 5},
    {"plainTails", 11, 31, 255, false, 0.5f, 1},
    {"plainNarrow", 5, 7, 3, false, 1.0f, 0},
};

std::vector<float> noise(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& x : v) x = uniform(rng);
  return v;
}

}  // namespace

TEST(FloatProduct, MatchesASumInDoublesOnEveryTail) {
  for (const FloatShape& s : kFloatShapes) {
    SCOPED_TRACE(s.name);
    const int ldx = s.k + s.pad, ldy = s.n + s.pad;
    const int wRows = s.transposed ? s.n : s.k, ldw = (s.transposed ? s.k : s.n) + s.pad;
    const std::vector<float> x = noise(size_t(s.m) * size_t(ldx), 1), w = noise(size_t(wRows) * size_t(ldw), 2);
    // The padding of y must stay as it was.
    std::vector<float> y(size_t(s.m) * size_t(ldy), 7.0f);
    floatProduct(x.data(), ldx, w.data(), ldw, s.transposed, y.data(), ldy, s.m, s.n, s.k, s.alpha);
    for (int i = 0; i < s.m; ++i) {
      for (int j = 0; j < s.n; ++j) {
        double sum = 0;
        for (int p = 0; p < s.k; ++p)
          sum += double(x[size_t(i) * size_t(ldx) + size_t(p)]) *
                 double(s.transposed ? w[size_t(j) * size_t(ldw) + size_t(p)] : w[size_t(p) * size_t(ldw) + size_t(j)]);
        ASSERT_NEAR(y[size_t(i) * size_t(ldy) + size_t(j)], s.alpha * sum, 1e-5 * std::sqrt(double(s.k)) + 1e-6)
            << "row " << i << " column " << j;
      }
      for (int j = s.n; j < ldy; ++j) ASSERT_EQ(y[size_t(i) * size_t(ldy) + size_t(j)], 7.0f) << "row " << i;
    }
  }
}

// The speech nets share a product's rows among their threads and must give
// the same sums whatever their thread count.
TEST(FloatProduct, ARowsSumsDoNotDependOnTheRowsAskedWithIt) {
  constexpr int m = 29, n = 45, k = 530;
  const std::vector<float> x = noise(size_t(m) * k, 3), w = noise(size_t(n) * k, 4);
  std::vector<float> whole(size_t(m) * n), split(size_t(m) * n);
  floatProduct(x.data(), k, w.data(), k, true, whole.data(), n, m, n, k, 0.25f);
  for (int r0 = 0, stretch = 1; r0 < m; r0 += stretch, stretch += 2)
    floatProduct(x.data() + size_t(r0) * k, k, w.data(), k, true, split.data() + size_t(r0) * n, n,
                 std::min(stretch, m - r0), n, k, 0.25f);
  EXPECT_EQ(std::memcmp(whole.data(), split.data(), whole.size() * sizeof(float)), 0);
}
