/*
 * Checks the helper functions behind the report chart, then a ReportChart widget driven through
 * setMetric and setPointerTime. The helpers turn a report's length and points into bar widths,
 * axis ends, marks, empty texts and a smoothed curve. In the widget the pointer time snaps to the
 * nearest point, and the snapped time decides which values the legend reads out. Changing the
 * metric drops the pointer time, so the metric has to be set first.
 */
#include "live/desk/ReportChart.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QTimeZone>

namespace pellavo {
namespace {

using ReportMetric = LiveReport::Metric;
using namespace reportchart;

LiveReport spanning(double seconds) {
  LiveReport r;
  r.started = QDateTime(QDate(2026, 2, 2), QTime(18, 0), QTimeZone::utc());
  r.ended = r.started.addMSecs(static_cast<qint64>(seconds * 1000));
  return r;
}

TEST(ReportChartTest, RateLabelsAndBarWidths) {
  struct Case {
    double seconds;
    const char* rate;
    double width;
  };
  // The width shares 500 among the buckets and takes 70% of each share, capped at 22. For 5400 s,
  // 90 buckets of 60 s give 500 / 90 * 0.7 = 3.89; for 300 s, 5 buckets would give 70, so the cap
  // applies. The bucket count isn't rounded: 5401 / 300 stays 18.003.
  const Case cases[] = {{5400, "dakikada", 500.0 / 90 * 0.7},
                        {5401, "5 dakikada", 500.0 / (5401.0 / 300) * 0.7},
                        {36000, "15 dakikada", 500.0 / 40 * 0.7},
                        {108000, "saatte", 500.0 / 30 * 0.7},
                        {1800, "dakikada", 11.6667},
                        {300, "dakikada", 22},
                        {72000, "15 dakikada", 4.375},
                        {360000, "saatte", 3.5},
                        {10, "dakikada", 22}};
  for (const Case& c : cases) {
    EXPECT_EQ(rateLabel(barBucket(c.seconds)), c.rate) << c.seconds;
    EXPECT_NEAR(barWidth(c.seconds), c.width, 0.001) << c.seconds;
  }
  // With one-hour buckets the plain formula is down to 2 at 175 bars, so longer reports depend on
  // a lower bound.
  for (double seconds = 60; seconds < 3.0e7; seconds *= 1.7) EXPECT_GE(barWidth(seconds), 2.0) << seconds;
}

TEST(ReportChartTest, ScalesAndMarks) {
  const LiveReport shortOne = spanning(40);
  EXPECT_EQ(xEnd(shortOne), shortOne.started.addSecs(60));
  EXPECT_EQ(xEnd(spanning(600)), spanning(600).ended);

  LiveReport r = spanning(120);
  // Both samples fall into one 60 s bucket, so the message bars stack to 3 + 2 = 5 and the top is
  // 5 * 1.12 = 5.6. The highest viewer point is 1, and 1.12 is raised to the minimum of 1.2, which
  // also serves when there are no points.
  r.samples = {{0, {{"youtube", 1}}, {}, {}}, {30, {{"youtube", 0}}, {{"youtube", 3}, {"twitch", 2}}, {}}};
  EXPECT_DOUBLE_EQ(yTop(r.points(ReportMetric::viewers)), 1.2);
  EXPECT_DOUBLE_EQ(yTop(r.points(ReportMetric::messages)), 5.6);
  EXPECT_DOUBLE_EQ(yTop({}), 1.2);
  EXPECT_EQ(yMarks(1.2), (std::vector<double>{0, 1}));
  EXPECT_EQ(yMarks(5.6), (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(yMarks(112), (std::vector<double>{0, 50, 100}));
}

TEST(ReportChartTest, EmptyTexts) {
  LiveReport none = spanning(300);
  none.samples = {{0, {}, {}, {}}, {10, {}, {}, {}}, {20, {}, {}, {}}};
  // An entry of 0 says that nobody watched, while no entry says that the platform gave no count;
  // the two get different texts.
  LiveReport zeros = none;
  for (auto& s : zeros.samples) s.viewers = {{"kick", 0}};
  EXPECT_EQ(emptyText(ReportMetric::viewers, none), "Platformlar izleyici sayısı vermedi");
  EXPECT_EQ(emptyText(ReportMetric::viewers, zeros), "Bu yayında izleyen olmadı");
  EXPECT_EQ(emptyText(ReportMetric::messages, zeros), "Bu yayında mesaj yazılmadı");
  EXPECT_EQ(emptyText(ReportMetric::follows, zeros), "Bu yayında yeni takipçi olmadı");
  // A platform whose points are all 0 gets no series; with none left the text shows.
  ReportChart chart(zeros);
  EXPECT_FALSE(chart.showsChart());
  EXPECT_EQ(chart.shownEmptyText(), "Bu yayında izleyen olmadı");
  EXPECT_TRUE(chart.legendTexts().isEmpty());
}

TEST(ReportChartTest, SnappingPrefersTheEarlierPoint) {
  const QDateTime t0(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
  const std::vector<LiveReport::Point> points = {
      {t0, Platform::youtube, 1}, {t0.addSecs(60), Platform::youtube, 1}, {t0.addSecs(60), Platform::kick, 2}};
  // 30 s lies exactly between the two times and goes to the earlier one; 31 s is nearer to the
  // later.
  EXPECT_EQ(snappedTime(points, t0.addSecs(30)), t0);
  EXPECT_EQ(snappedTime(points, t0.addSecs(31)), t0.addSecs(60));
  EXPECT_FALSE(snappedTime(points, std::nullopt));
  EXPECT_FALSE(snappedTime({}, t0));
}

TEST(ReportChartTest, MonotoneCurveNeverOvershoots) {
  // The knots hold a flat stretch, a valley and a steep rise into a gentle one, where an ordinary
  // smooth curve would swing past its knots. Six segments of 10 steps plus the first point give
  // 61.
  const std::vector<QPointF> knots = {{0, 0}, {1, 10}, {2, 10}, {3, 0}, {4, 0}, {5, 40}, {6, 41}};
  const auto curve = monotoneCurve(knots, 10);
  ASSERT_EQ(curve.size(), 61u);
  for (size_t i = 0; i + 1 < knots.size(); ++i) {
    const double lo = std::min(knots[i].y(), knots[i + 1].y());
    const double hi = std::max(knots[i].y(), knots[i + 1].y());
    for (const QPointF& q : curve)
      if (q.x() >= knots[i].x() && q.x() <= knots[i + 1].x()) {
        EXPECT_GE(q.y(), lo - 1e-9) << q.x();
        EXPECT_LE(q.y(), hi + 1e-9) << q.x();
      }
  }
}

TEST(ReportChartTest, LegendReadsOutTheSnappedTime) {
  LiveReport r = spanning(600);
  for (int64_t t = 0; t <= 600; t += 10)
    r.samples.push_back({t, {{"youtube", 40 + t / 10}, {"twitch", 5}}, {{"youtube", t / 20}, {"x", t / 60}}, {}});
  ReportChart chart(r);
  chart.resize(572, 210);
  ASSERT_TRUE(chart.showsChart());
  EXPECT_EQ(chart.legendTexts(), (QStringList{"YouTube", "Twitch"}));
  EXPECT_EQ(chart.legendTime(), "");
  EXPECT_GE(chart.seriesCount(), 2);
  chart.setPointerTime(r.started.addSecs(103));  // nearest bucket: 100 s
  EXPECT_EQ(chart.snappedTime(), r.started.addSecs(100));
  EXPECT_EQ(chart.legendTexts(), (QStringList{"YouTube 50", "Twitch 5"}));
  EXPECT_FALSE(chart.legendTime().isEmpty());
  EXPECT_TRUE(chart.ruleShown());

  chart.setMetric(ReportMetric::messages);  // a metric change clears the selection
  EXPECT_FALSE(chart.pointerTime());
  EXPECT_FALSE(chart.ruleShown());
  EXPECT_EQ(chart.legendTexts(), (QStringList{"YouTube", "X (Twitter)"}));
  EXPECT_EQ(chart.seriesCount(), 2);  // bar sets
  EXPECT_GT(chart.barWidthFraction(), 0);
  // 200 s snaps to the 60 s bucket at 180 s. Its last sample, at 230 s, has totals of 11 and 3,
  // against 8 and 2 at 170 s, hence 3 and 1. Stacked they make 4, so the axis top is 4 * 1.12 =
  // 4.48.
  chart.setPointerTime(r.started.addSecs(200));
  EXPECT_EQ(chart.legendTexts(), (QStringList{"YouTube 3", "X (Twitter) 1"}));
  EXPECT_DOUBLE_EQ(chart.shownYTop(), std::max(1.2, 1.12 * 4));
  EXPECT_EQ(chart.shownXEnd(), r.ended);
  chart.setMetric(ReportMetric::follows);
  EXPECT_FALSE(chart.pointerTime());
  EXPECT_EQ(chart.shownEmptyText(), "Bu yayında yeni takipçi olmadı");
}

}  // namespace
}  // namespace pellavo
