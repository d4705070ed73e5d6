/*
 * Checks when text is laid out afresh and when a cached picture is reused. Each test draws through
 * a SceneRenderer over a table of live values and counts textCache.inserts(), where one insert
 * stands for one layout. Times are passed in as plain numbers, so ageing is tested without
 * waiting. The last two tests render whole scenes and change a live value, the fonts or the wall
 * clock between frames.
 */
#include "engine/content/tests/ContentTestSupport.h"

#include "engine/text/FontLibrary.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace contenttest;
using rendertest::Pixels;

TextStyle white(double size = 48, bool shadow = false) {
  TextStyle s;
  s.size = size;
  s.shadow = shadow;
  s.color = {1, 1, 1, 1};
  s.align = TextStyle::Align::center;
  return s;
}

TEST(TextPart, LaidOutOnceAndMovedIntoPlaceAfterwards) {
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  const auto a = DrawnContent::textPart(r, QStringLiteral("Pellavo"), white(48, true), RectF(100, 50, 400, 120), 1, 0);
  const auto b = DrawnContent::textPart(r, QStringLiteral("Pellavo"), white(48, true), RectF(300, 10, 400, 120), 1, 1);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(r.textCache.inserts(), 1) << "a moved box is the same text picture";
  // The shadow adds 16 pixels on each side: 400 + 2 × 16 = 432 wide and 120 + 2 × 16 = 152 high,
  // with the origin moved to (84, 34).
  EXPECT_EQ(a->extent(), RectF(100 - 16, 50 - 16, 432, 152)) << "spills its shadow padding";
  EXPECT_EQ(b->extent(), RectF(300 - 16, 10 - 16, 432, 152));
  // Text, style, box size and scale each make a new picture.
  (void)DrawnContent::textPart(r, QStringLiteral("Pellavo!"), white(48, true), RectF(0, 0, 400, 120), 1, 2);
  (void)DrawnContent::textPart(r, QStringLiteral("Pellavo"), white(50, true), RectF(0, 0, 400, 120), 1, 2);
  (void)DrawnContent::textPart(r, QStringLiteral("Pellavo"), white(48, true), RectF(0, 0, 401, 120), 1, 2);
  (void)DrawnContent::textPart(r, QStringLiteral("Pellavo"), white(48, true), RectF(0, 0, 400, 120), 0.5, 2);
  // One insert for the two parts at the top, then one for each of the four calls above, which
  // differ from the first in a single input apart from position and time.
  EXPECT_EQ(r.textCache.inserts(), 5);
}

TEST(TextCache, AgesOutAfterTenSecondsAndStaysUnderItsByteCap) {
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  (void)DrawnContent::textPart(r, QStringLiteral("eski"), white(), RectF(0, 0, 200, 80), 1, 0);
  // Used once a second up to t = 12, while the text drawn before the loop was last used at 0. Only
  // that one may age out.
  for (double t = 0; t <= 12; t += 1) {
    (void)DrawnContent::textPart(r, QStringLiteral("her kare"), white(), RectF(0, 0, 200, 80), 1, t);
  }
  r.housekeep(9.9);
  EXPECT_EQ(r.textCache.size(), 2u) << "9.9 s unused is still young";
  r.housekeep(12.0);
  EXPECT_EQ(r.textCache.size(), 1u);
  EXPECT_TRUE(r.textCache.find(QStringLiteral("x"), 12) == std::nullopt);

  // A cap of 1000 bytes holds two entries of 400, but a third would make 1200.
  TextCache cache(1000);
  // The byte size is an argument of insert, so one tiny picture can stand for entries of any size.
  const Picture p = Picture::color({1, 1, 1, 1}).cropped(RectF(0, 0, 1, 1));
  cache.insert(QStringLiteral("a"), p, 400, 0);
  cache.insert(QStringLiteral("b"), p, 400, 0);
  (void)cache.find(QStringLiteral("a"), 1);  // a is now the most recently used
  // This reaches 1200 bytes, so one entry must go. Entry b was last used at 0 and a at 1, so b
  // leaves and 800 bytes remain.
  cache.insert(QStringLiteral("c"), p, 400, 2);
  EXPECT_TRUE(cache.contains(QStringLiteral("a")));
  EXPECT_FALSE(cache.contains(QStringLiteral("b"))) << "least recently used goes first";
  EXPECT_EQ(cache.bytes(), 800);
  cache.insert(QStringLiteral("huge"), p, 5000, 3);
  EXPECT_EQ(cache.size(), 1u) << "the newest stays even alone over the cap";
  // The 5000 bytes of the old entry come off before the 10 are added; otherwise the total would be
  // 5010.
  cache.insert(QStringLiteral("huge"), p, 10, 3);
  EXPECT_EQ(cache.bytes(), 10) << "replacing an entry gives its bytes back";
}

TEST(TextLayers, UnchangedTextIsNeverLaidOutAgainUntilFontsChange) {
  auto data = std::make_shared<TableData>();
  data->values.insert(QStringLiteral("skor"), QStringLiteral("3"));
  SceneRenderer r(servicesWith(data));
  Layer text = Layer::make(QStringLiteral("yazı"), LayerKind::Text{QStringLiteral("Skor {{skor}}"), white(64)},
                           NRect{0.1, 0.1, 0.8, 0.3});
  const StudioScene scene = rendertest::sceneOf({text}, rendertest::colorBackground({0, 0, 0, 1}));
  Picture frame;
  for (int i = 0; i < 3; ++i) frame = r.render(scene, false, 640, 360, i / 30.0);
  EXPECT_EQ(r.textCache.inserts(), 1);
  const Pixels px(frame, 640, 360);
  float brightest = 0;
  // The box spans x 64 to 576 and y 36 to 144 in a 640 × 360 frame, so 36 + 54 is its middle row.
  // The maximum is taken because where the strokes fall depends on the font.
  for (int x = 64; x < 576; x += 2) brightest = std::max(brightest, px.atTop(x, 36 + 54)[0]);
  EXPECT_GT(brightest, 0.9f) << "white text across the middle of the box";

  data->values.insert(QStringLiteral("skor"), QStringLiteral("4"));
  (void)r.render(scene, false, 640, 360, 0.2);
  EXPECT_EQ(r.textCache.inserts(), 2) << "a changed live value is laid out once";
  // Text and style stay the same here, so only the dropped faces can cause the third layout.
  FontLibrary::resetFaceCache();
  (void)r.render(scene, false, 640, 360, 0.3);
  EXPECT_EQ(r.textCache.inserts(), 3) << "new fonts lay the text out again";
  // Three inserts but one entry: the pictures made with the old fonts are gone from the cache,
  // although none is old enough to age out.
  EXPECT_EQ(r.textCache.size(), 1u);
}

TEST(TextLayers, ClocksShowTheWallClockThroughTheirPattern) {
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  QDateTime now(QDate(2026, 12, 17), QTime(9, 41, 0));
  // Captures `now` by reference, so advancing the variable below moves the renderer's clock.
  r.wallClock = [&] { return now; };
  EXPECT_EQ(r.services.paths->clockText(QStringLiteral("HH:mm"), now), QStringLiteral("09:41"));
  Layer clock = Layer::make(QStringLiteral("saat"), LayerKind::Clock{QStringLiteral("HH:mm"), white(64)},
                            NRect{0.1, 0.1, 0.5, 0.3});
  const StudioScene scene = rendertest::sceneOf({clock});
  (void)r.render(scene, false, 640, 360, 0);
  now = now.addSecs(20);
  (void)r.render(scene, false, 640, 360, 0.5);
  EXPECT_EQ(r.textCache.inserts(), 1) << "the same minute is the same text";
  // 20 + 40 seconds past 09:41:00 makes 09:42:00, so the shown text changes for the first time.
  now = now.addSecs(40);
  (void)r.render(scene, false, 640, 360, 1);
  EXPECT_EQ(r.textCache.inserts(), 2);
}

}  // namespace
}  // namespace pellavo
