/*
 * Checks the scrolling ticker strip and the animated metric number. The ticker test compares the
 * pixels of two renderers at equal times, then checks period and speed within one renderer. The
 * metric tests begin with the plain functions for count-up, change text and progress, then call
 * metricPart at chosen times and read the state it keeps per identifier in mstate. In the second
 * metric test the order of steps matters, since each starts from the state the one before left.
 */
#include "engine/content/tests/ContentTestSupport.h"

#include "engine/model/values/DataFormat.h"
#include "engine/text/TextImages.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using namespace contenttest;

TickerContent tickerOf(std::vector<QString> items) {
  TickerContent t;
  t.items = std::move(items);
  t.separator = QStringLiteral("   •   ");
  // At scale 1 this is 120 pixels a second, which gives the shift of 60 pixels checked after half
  // a second.
  t.speed = 120;
  t.style.size = 40;
  t.style.shadow = false;
  t.style.color = {1, 1, 1, 1};
  t.background = {0.05, 0.05, 0.12, 1};
  return t;
}

TEST(Ticker, ScrollsTheSameInEveryRendererAndRepeatsSeamlessly) {
  auto data = std::make_shared<TableData>();
  data->values.insert(QStringLiteral("haber"), QStringLiteral("Canlı yayın başladı"));
  const TickerContent ticker = tickerOf({QStringLiteral("Pellavo"), QStringLiteral("{{haber}}")});
  const RectF strip(0, 0, 1920, 64);
  // The two renderers share nothing but the data, so equal pixels show that the scroll position
  // follows from the time passed in and not from a renderer's own history.
  SceneRenderer one(servicesWith(data));
  SceneRenderer two(servicesWith(data));
  for (double now : {0.0, 1.25, 7.5}) {
    const auto a = DrawnContent::tickerPart(one, ticker, strip, 1, now);
    const auto b = DrawnContent::tickerPart(two, ticker, strip, 1, now);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->extent(), strip);
    EXPECT_EQ(imageOf(*a, 1920, 64), imageOf(*b, 1920, 64)) << now;
  }
  EXPECT_EQ(one.textCache.inserts(), 1) << "the strip is laid out once and only moves";

  // The strip is the items with a separator after each, so it repeats with
  // its own width as period: x and x + width show the same pixels.
  const auto key = DrawnContent::tickerPart(one, ticker, strip, 1, 0);
  const TextAttributes attrs = textAttributes(QStringLiteral("Pellavo   •   Canlı yayın başladı   •   "), ticker.style, 1);
  // A whole number of pixels, so a repeat lands exactly on the pixel grid and can be compared for
  // equality. This has to agree with how tickerPart sizes its strip.
  const int period = int(std::ceil(typographicWidth(attrs))) + 2;
  // Leaves enough width to compare: even at a period of 899, x takes 146 values and y 22, which
  // makes 3212 comparisons.
  ASSERT_LT(period, 900);
  const QImage image = imageOf(*key, 1920, 64);
  int compared = 0;
  for (int x = 0; x + period < 1920; x += 7) {
    for (int y = 0; y < 64; y += 3) {
      ASSERT_EQ(image.pixel(x, y), image.pixel(x + period, y)) << x << "," << y;
      ++compared;
    }
  }
  // Keeps the test from passing on a loop that hardly ran.
  EXPECT_GT(compared, 1000);
  // Moving at speed × scale pixels a second to the left.
  const QImage later = imageOf(*DrawnContent::tickerPart(one, ticker, strip, 1, 0.5), 1920, 64);
  // 120 × 1 × 0.5 = 60 pixels to the left, so what stood at x = 160 is now at 100.
  for (int y = 0; y < 64; y += 3) EXPECT_EQ(later.pixel(100, y), image.pixel(160, y));

  // With no items and no separator there is no text to lay out at all.
  TickerContent empty = tickerOf({});
  empty.separator = QString();
  const auto bare = DrawnContent::tickerPart(one, empty, strip, 1, 0);
  ASSERT_TRUE(bare) << "an empty strip still shows the ticker's background";
  EXPECT_EQ(bare->extent(), strip);
  EXPECT_TRUE(matchesGolden(image.copy(0, 0, 1280, 64), QStringLiteral("ticker.png")));
}

TEST(Metric, CountsUpWithAnEasedCurve) {
  struct Case {
    double from, to, elapsed;
    bool countUp;
    double shown;
  };
  // The count-up ends at 1.4 s, and half way, at 0.7 s, it has covered 1 − 0.5³ = 0.875 of the
  // distance. From 10 to 15 that is 14.375, shown as 14 because the target is whole; a target of
  // 2.75 keeps its fraction. Without countUp the target shows at once.
  const Case cases[] = {
      {10, 15, 0, true, 10},   {10, 15, 0.7, true, 14},  {10, 15, 1.4, true, 15}, {10, 15, 3, true, 15},
      {10, 15, 0.7, false, 15}, {0, 2.75, 0.7, true, 2.75 * 0.875}, {0, 3, 0.7, true, 3},
      {23, 20, 0.7, true, 20},  // 23 − 3 × 0.875 = 20.375, rounded: the target is whole
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DrawnContent::countUpValue(c.from, c.to, c.elapsed, c.countUp), c.shown)
        << c.from << "→" << c.to << " at " << c.elapsed;
  }
}

TEST(Metric, ChangesBumpsAndTexts) {
  EXPECT_EQ(DrawnContent::changeText(5, QString()), QStringLiteral("+5"));
  // A negative change carries the minus sign U+2212, not the ASCII hyphen.
  EXPECT_EQ(DrawnContent::changeText(-3, QString()), QString(QChar(0x2212)) + QStringLiteral("3"));
  EXPECT_EQ(DrawnContent::changeText(0, QString()), QStringLiteral("+0"));
  const QString percent = toString(DataFormat::percent);
  EXPECT_EQ(DrawnContent::changeText(12, percent), QStringLiteral("+12")) << "a percent change is plain";
  EXPECT_TRUE(DrawnContent::formatNumber(12, percent).contains(QLatin1Char('%')));
  // A target of 0 gives no progress instead of a division by zero; the other results are held
  // within 0 to 1.
  EXPECT_EQ(DrawnContent::metricProgress(500, 0), 0);
  EXPECT_EQ(DrawnContent::metricProgress(-5, 100), 0);
  EXPECT_EQ(DrawnContent::metricProgress(50, 100), 0.5);
  EXPECT_EQ(DrawnContent::metricProgress(500, 100), 1);

  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  Metric metric;
  metric.path = QStringLiteral("takipçi");
  const QUuid id = QUuid::createUuid();
  const RectF box(0, 0, 400, 160);

  data->values.insert(metric.path, 10);
  ASSERT_TRUE(DrawnContent::metricPart(r, id, metric, box, 1, 100));
  // The start is placed 200 seconds before the current time of 100, far beyond the 1.4 s count-up,
  // so the number is already settled.
  EXPECT_EQ(r.mstate[id].at, -100) << "the first value shows at once";
  data->values.insert(metric.path, QStringLiteral(" 15 "));  // a text that is a number
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 200);
  EXPECT_EQ(r.mstate[id].from, 10);
  EXPECT_EQ(r.mstate[id].delta, 5);
  // Retargeted during the count-up: starts from what is shown at that moment.
  data->values.insert(metric.path, 30);
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 200.7);
  // At 0.7 s into the count from 10 to 15 the shown number is 14.375 rounded, so the new count
  // starts at 14 without a jump.
  EXPECT_EQ(r.mstate[id].from, 14);
  // The delta is measured from the previous value, 30 − 15, and not from the 14 on screen.
  EXPECT_EQ(r.mstate[id].delta, 15);

  data->values.insert(metric.path, 20);
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 300);
  data->bumps.insert(id, -3);
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 400);
  // The value stays at 20 and the bump says it changed by −3, so the count starts at 20 + 3 = 23.
  EXPECT_EQ(r.mstate[id].from, 23);
  EXPECT_EQ(r.mstate[id].delta, -3);
  EXPECT_TRUE(data->bumps.isEmpty()) << "a bump is taken once";

  // Settled pictures come from the text cache; moving ones are drawn each frame.
  const int64_t before = r.textCache.inserts();
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 403);
  // Three seconds after the bump the count-up is over, yet the picture does not count as settled.
  // It enters the cache by 406, and 407 reuses it.
  EXPECT_EQ(r.textCache.inserts(), before);
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 406);
  (void)DrawnContent::metricPart(r, id, metric, box, 1, 407);
  EXPECT_EQ(r.textCache.inserts(), before + 1);
}

TEST(Metric, MissingValuesAndTexts) {
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  Metric metric;
  metric.path = QStringLiteral("yok");
  const RectF box(0, 0, 300, 100);
  EXPECT_FALSE(DrawnContent::metricPart(r, QUuid::createUuid(), metric, box, 1, 0)) << "on air: nothing";
  r.placeholders = true;
  EXPECT_TRUE(DrawnContent::metricPart(r, QUuid::createUuid(), metric, box, 1, 0)) << "editing: a dash";
  data->values.insert(metric.path, QStringLiteral("beklemede"));
  metric.prefix = QStringLiteral("[");
  (void)DrawnContent::metricPart(r, QUuid::createUuid(), metric, box, 1, 0);
  // The first call drew nothing and so inserted nothing. The word in the table is not a number, so
  // it is shown as text.
  EXPECT_EQ(r.textCache.inserts(), 2) << "a dash and the text value, each as a text part";
}

}  // namespace
}  // namespace pellavo
