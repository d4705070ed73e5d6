/*
 * Checks the tone functions, category names, look lookup and the cube cache with small values that
 * can be followed by hand. The lookup tests search a fixed list of looks, and the cache tests use
 * a LookCubes of their own, so the shared cache is not involved. Whether a cube came from the
 * cache is decided by comparing data pointers, not contents.
 */
#include "vision/looks/Look.h"
#include "vision/looks/LookCubes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pellavo {
namespace {

struct FixedLooks : LookSource {
  std::vector<Look> looks;
  std::vector<Look> items() const override { return looks; }
  std::optional<Look> item(const QString& id) const override {
    for (const Look& l : looks)
      if (l.id == id) return l;
    return std::nullopt;
  }
};

// The grade moves red, green and blue to different places, so a cube with mixed-up channels cannot
// pass by chance.
Look named(const QString& id) {
  Look l;
  l.id = id;
  l.title = id;
  l.grade = [](LookRGB c) { return LookRGB{c[2], c[0] * 0.5f, 1 - c[1]}; };
  return l;
}

class InstalledLooks : public ::testing::Test {
 protected:
  // Two ids share the ending "bal", which gives the short-name lookup two candidates.
  void SetUp() override { source.looks = {named("kit:one/sicak"), named("kit:one/bal"), named("kit:two/bal")}; }
  FixedLooks source;
};

TEST(LookTones, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // pivotCurve: v at x = v from both sides, the ends, NaN counts as 0.
  EXPECT_FLOAT_EQ(pivotCurve(0.4f, 2.0f, 0.4f), 0.4f);
  // The largest float below the pivot must meet the value at the pivot, so there is no jump
  // between the two sides.
  EXPECT_FLOAT_EQ(pivotCurve(std::nextafter(0.4f, 0.0f), 2.0f, 0.4f), 0.4f);
  EXPECT_FLOAT_EQ(pivotCurve(-1, 1.5f, 0.5f), 0);
  EXPECT_FLOAT_EQ(pivotCurve(2, 1.5f, 0.5f), 1);
  EXPECT_FLOAT_EQ(pivotCurve(nan, 1.5f, 0.5f), 0);
  // Below the pivot 0.5 × (0.25 / 0.5)² = 0.125; above it the curve is mirrored, 1 - 0.5 × (0.25 /
  // 0.5)² = 0.875.
  EXPECT_NEAR(pivotCurve(0.25f, 2, 0.5f), 0.125f, 1e-6);
  EXPECT_NEAR(pivotCurve(0.75f, 2, 0.5f), 0.875f, 1e-6);
  // densitySaturate never brightens a channel (beyond the density floor of black).
  for (LookRGB c : {LookRGB{0.8f, 0.3f, 0.1f}, LookRGB{0.2f, 0.9f, 0.5f}, LookRGB{1, 1, 1}, LookRGB{0, 0, 0}}) {
    for (float k : {1.0f, 1.5f, 2.0f}) {
      const LookRGB d = densitySaturate(c, k);
      // The bound adds the floor of 0.0004 in linear light and goes back with 1/2.2, so a black
      // channel may rise to about 0.029. The last term covers float rounding.
      for (int i = 0; i < 3; ++i) EXPECT_LE(d[i], std::pow(std::pow(c[i], 2.2f) + 0.0004f, 0.45454544f) + 1e-5f) << k;
    }
  }
  // splitTone keeps luma.
  const LookRGB c{0.4f, 0.5f, 0.2f};
  EXPECT_NEAR(lookLuma(splitTone(c, {0.1f, 0.2f, 0.8f}, {0.9f, 0.6f, 0.1f}, 0.45f)), lookLuma(c), 1e-5);
  EXPECT_NEAR(lookLuma(saturateColor(c, 1.7f)), lookLuma(c), 1e-5);
  EXPECT_NEAR(lookLuma(chromaOf(c)), 0, 1e-6);
  EXPECT_FLOAT_EQ(shoulderCurve({0.5f, 0, 1}, 2)[0], 0.75f);
  EXPECT_FLOAT_EQ(liftBlacks({0, 1, 0.5f}, 0.1f)[0], 0.1f);
  EXPECT_FLOAT_EQ(mixColor({0, 0, 0}, {1, 1, 1}, 0.25f)[2], 0.25f);
}

TEST(LookCategories, RawValuesAreExact) {
  EXPECT_EQ(lookCategoryFromRaw("stock"), LookCategory::stock);
  EXPECT_FALSE(lookCategoryFromRaw("Stock"));
  EXPECT_EQ(allLookCategories().size(), 4u);
  EXPECT_EQ(Look::officialTitles().size(), 22u);
}

TEST_F(InstalledLooks, Find) {
  EXPECT_FALSE(Look::find(source, "kit:one/yok"));
  EXPECT_EQ(Look::find(source, "kit:two/bal")->id, "kit:two/bal");
  // "honey" leads to an id ending in "bal"; of the two installed ones the result is the earlier in
  // the list.
  EXPECT_EQ(Look::find(source, "honey")->id, "kit:one/bal");
  EXPECT_EQ(Look::find(source, "warm")->id, "kit:one/sicak");
  EXPECT_FALSE(Look::find(source, "Honey"));
  EXPECT_FALSE(Look::find(source, "golden"));
}

const float* floats(const QByteArray& b) { return reinterpret_cast<const float*>(b.constData()); }

TEST(LookCubesCache, StepsAndLimits) {
  LookCubes cubes;
  const Look look = named("kit:a");
  const QByteArray identity(reinterpret_cast<const char*>(cubes.identity().data()),
                            static_cast<qsizetype>(cubes.identity().size() * sizeof(float)));
  EXPECT_EQ(cubes.cube(look, 0), identity);
  EXPECT_EQ(cubes.cube(look, -3), identity);
  // Amounts above 1 count as 1, as those below 0 count as 0 above.
  EXPECT_EQ(cubes.cube(look, 2.5), cubes.cube(look, 1));
  const QByteArray half = cubes.cube(look, 0.50);
  // 0.52 × 20 = 10.4 rounds to step 10, the step of 0.50, so both amounts share one cube.
  EXPECT_EQ(half.constData(), cubes.cube(look, 0.52).constData());  // the same cached bytes
  // 32³ entries × 4 floats × 4 bytes = 524288.
  EXPECT_EQ(half.size(), 524288);
  // Entry (r, g, b) = (31, 0, 0): grade gives (0, 0.5, 1); half way from (1, 0, 0).
  const float* e = floats(half) + 4 * 31;
  // Red runs fastest, so entry 31 is full red. Halfway, red goes from 1 to 0.5, green from 0 to
  // 0.25 and blue from 0 to 0.5, while alpha stays 1.
  EXPECT_FLOAT_EQ(e[0], 0.5f);
  EXPECT_FLOAT_EQ(e[1], 0.25f);
  EXPECT_FLOAT_EQ(e[2], 0.5f);
  EXPECT_FLOAT_EQ(e[3], 1);
  EXPECT_EQ(LookCubes::amountStep(0.025), 1);  // halves away from zero
}

TEST(LookCubesCache, CapAndForget) {
  LookCubes cubes;
  std::vector<Look> looks;
  // Seven looks with 21 steps offer 147 cubes. The loop stops at 121, in the sixth look, so the
  // seventh is still new to the cache.
  for (int i = 0; i < 7; ++i) looks.push_back(named(QString("kit:cap%1").arg(i)));
  int made = 0;
  QByteArray first;
  for (const Look& l : looks) {
    for (int step = 0; step <= 20 && made < 121; ++step, ++made) {
      const QByteArray b = cubes.cube(l, step / 20.0);
      // Holding the first cube keeps its memory in use, so a cube made later cannot land at the
      // same address and look cached.
      if (made == 0) first = b;
    }
  }
  ASSERT_EQ(made, 121);
  EXPECT_EQ(cubes.cube(looks[0], 0).constData(), first.constData());  // still cached
  cubes.cube(looks[6], 1);                                             // the 122nd empties the cache
  EXPECT_NE(cubes.cube(looks[0], 0).constData(), first.constData());

  // One id is the beginning of the other: forgetting "kit:a" must compare whole ids, or "kit:ab"
  // would go too.
  const Look a = named("kit:a"), ab = named("kit:ab");
  const QByteArray keep = cubes.cube(ab, 0.5);
  const QByteArray gone = cubes.cube(a, 0.5);
  {
    // The caller holds the cache's lock around forget; the block ends the guard before cube is
    // called again.
    std::lock_guard guard(cubes.lock);
    cubes.forget("kit:a");
  }
  EXPECT_EQ(cubes.cube(ab, 0.5).constData(), keep.constData());
  EXPECT_NE(cubes.cube(a, 0.5).constData(), gone.constData());
}

}  // namespace
}  // namespace pellavo
