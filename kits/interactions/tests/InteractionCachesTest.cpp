/*
 * Checks the bitmap caches for shapes, texts and initials: what they draw, which sizes they refuse
 * or clamp, and how they make room. An unchanged QImage cacheKey serves as proof that an image
 * came from the cache and was not drawn again. The caches are shared by the whole process, so
 * tests that count entries clear them first.
 */
#include "kits/interactions/InteractionCaches.h"

#include <gtest/gtest.h>

namespace pellavo::interaction {
namespace {


// The colour is written as RRGGBBAA: opaque red with alpha 0x80, which is the 128 the tests look
// for.
InteractionNode shape(double w, double h) {
  InteractionNode n;
  n.id = "s";
  n.w = w;
  n.h = h;
  n.fill = 0xFF000080u;
  return n;
}

TEST(ShapeCache, SizesPaddingAndShadows) {
  auto& cache = ShapeCache::shared();
  EXPECT_FALSE(cache.image(shape(0.9, 50), 1));
  EXPECT_FALSE(cache.image(shape(6001, 50), 1));
  InteractionNode poly = shape(40, 40);
  poly.kind = InteractionNode::Kind::poly;
  auto empty = ShapeCache::render(poly, 40, 40, 1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->pad, 2);
  // The padding goes on both sides: 40 + 2 * 2 = 44. The polygon has no points, so its centre
  // stays clear.
  EXPECT_EQ(empty->image.width(), 44);
  EXPECT_EQ(empty->image.pixelColor(22, 22).alpha(), 0);

  InteractionNode plain = shape(40, 40);
  auto half = ShapeCache::render(plain, 40, 40, 1);
  EXPECT_NEAR(half->image.pixelColor(22, 22).alpha(), 128, 2);
  InteractionNode shadowed = plain;
  shadowed.shadow = 0x000000FFu;
  shadowed.sy = 4;
  auto opaque = ShapeCache::render(shadowed, 40, 40, 1);
  // The shadow offset of 4 adds to the usual padding of 2, and 40 + 2 * 6 = 52. The centre turns
  // opaque because the solid shadow lies under the half-transparent fill.
  EXPECT_EQ(opaque->pad, 6);
  EXPECT_EQ(opaque->image.width(), 52);
  EXPECT_EQ(opaque->image.pixelColor(26, 26).alpha(), 255);
  // The shadow shows above the shape, not below it.
  EXPECT_GT(opaque->image.pixelColor(26, 4).alpha(), 200);
  // The shape covers rows 6 to 45, so row 48 lies in the padding below it.
  EXPECT_EQ(opaque->image.pixelColor(26, 48).alpha(), 0);

  auto first = cache.image(plain, 1);
  auto again = cache.image(plain, 1);
  EXPECT_EQ(first->image.cacheKey(), again->image.cacheKey());
}

TEST(ShapeCache, EvictsTheOldestPastFourHundred) {
  auto& cache = ShapeCache::shared();
  cache.clear();
  const qint64 oldest = cache.image(shape(2, 2), 1)->image.cacheKey();
  const qint64 second = cache.image(shape(3, 2), 1)->image.cacheKey();
  // Adds 399 shapes to the two above, 401 in all, which pushes out exactly one.
  for (int i = 2; i < 401; ++i) (void)cache.image(shape(2 + i, 2), 1);
  EXPECT_EQ(cache.count(), 400);
  // Ask for this one before the oldest: drawing the oldest again adds an entry to a full cache and
  // could push this one out.
  EXPECT_EQ(cache.image(shape(3, 2), 1)->image.cacheKey(), second);
  EXPECT_NE(cache.image(shape(2, 2), 1)->image.cacheKey(), oldest);
  cache.clear();
}

TEST(TextCache, BitmapsAndWeights) {
  auto& cache = TextCache::shared();
  auto tall = cache.image("Merhaba", 30, 600, 0xFFFFFFFFu, "left", 200, 20);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->height(), 39);
  EXPECT_EQ(tall->width(), 200);
  EXPECT_FALSE(cache.image("x", 30, 600, 0xFFFFFFFFu, "left", 9000, 20));
  auto same = cache.image("Merhaba", 30, 600, 0xFFFFFFFFu, "left", 200, 20);
  EXPECT_EQ(same->cacheKey(), tall->cacheKey());
  bool drawn = false;
  // Searches the first 60 columns alone, where left-aligned text has to begin.
  for (int y = 0; y < tall->height() && !drawn; ++y)
    for (int x = 0; x < 60 && !drawn; ++x) drawn = tall->pixelColor(x, y).alpha() > 128;
  EXPECT_TRUE(drawn);
  struct Case {
    int weight;
    QFont::Weight font;
  } cases[] = {{450, QFont::Normal}, {950, QFont::Black}, {50, QFont::ExtraLight}, {200, QFont::Thin},
               {650, QFont::DemiBold}, {700, QFont::Bold}, {899, QFont::ExtraBold}};
  // Weights between two steps go down, as 650 to DemiBold. The low end does not follow Qt's own
  // numbers: 200 gives Thin and 50 gives ExtraLight.
  for (const Case& c : cases) EXPECT_EQ(TextCache::fontWeight(c.weight), c.font) << c.weight;
}

TEST(Initials, LettersColoursAndSizes) {
  struct Case {
    QString name;
    QString letter;
    int index;
  } cases[] = {
      {"@kedi", "K", 2}, {"istanbul", "İ", 7}, {"!!!", "?", 0}, {"", "?", 5}, {"?", "?", 4},
  };
  // The colour depends on the name and not on the letter: three of these names show "?" and each
  // has a different index.
  for (const Case& c : cases) {
    EXPECT_EQ(Initials::letter(c.name), c.letter) << c.name.toStdString();
    EXPECT_EQ(Initials::colorIndex(c.name), c.index) << c.name.toStdString();
  }
  auto& cache = Initials::shared();
  EXPECT_EQ(cache.image("a", 4)->width(), 8);
  EXPECT_EQ(cache.image("a", 1000)->width(), 512);
  const QImage square = *cache.image("@kedi", 40);
  EXPECT_EQ(square.pixelColor(1, 1).rgb(), interactionColor(Initials::paletteColor(2)).rgb());
  cache.clear();
  for (int i = 0; i < 401; ++i) (void)cache.image(QString::number(i), 8);
  // This cache goes past 400 and is then emptied whole by the next new image, where ShapeCache
  // drops single entries.
  EXPECT_EQ(cache.count(), 401);
  (void)cache.image("new", 8);
  EXPECT_EQ(cache.count(), 1);
}

}  // namespace
}  // namespace pellavo::interaction
