/*
 * Exercises LiveReport::points, which sorts samples into equal time buckets and gives values per
 * bucket and platform. The metric and the report's length choose the bucket length. Viewers take
 * the highest reading in a bucket and leave a gap where there is none. Messages and follows are
 * running totals, so a bucket shows the growth since the one before, and an empty bucket shows 0.
 * Points come out by time, then in platform order.
 */
#include "live/desk/LiveReport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace pellavo {
namespace {

using ReportMetric = LiveReport::Metric;

LiveReport spanning(double seconds) {
  LiveReport r;
  r.started = QDateTime(QDate(2026, 2, 2), QTime(18, 0), QTimeZone::utc());
  r.ended = r.started.addMSecs(static_cast<qint64>(seconds * 1000));
  return r;
}

std::vector<int64_t> valuesOf(const std::vector<LiveReport::Point>& points, Platform p) {
  std::vector<int64_t> v;
  for (const auto& point : points)
    if (point.platform == p) v.push_back(point.value);
  return v;
}

TEST(ReportSeriesTest, BucketLengths) {
  struct Case {
    double seconds;
    ReportMetric metric;
    int64_t length;
  };
  // Viewers use 10 s buckets below 1800 s and 60 s from there, while messages already have 60 s at
  // 1200 s. The limits at 5400 s and 81000 s are inclusive: 5400 / 60 and 81000 / 900 both come to
  // 90 buckets, and one second more moves to the next length.
  const Case cases[] = {{1200, ReportMetric::viewers, 10},  {1799, ReportMetric::viewers, 10},   {1800, ReportMetric::viewers, 60},
                        {1200, ReportMetric::messages, 60}, {5400, ReportMetric::viewers, 60},   {5401, ReportMetric::follows, 300},
                        {7200, ReportMetric::viewers, 300}, {36000, ReportMetric::messages, 900}, {81000, ReportMetric::messages, 900},
                        {81001, ReportMetric::messages, 3600}, {360000, ReportMetric::viewers, 3600}};
  for (const Case& c : cases) EXPECT_EQ(LiveReport::bucketLength(c.metric, c.seconds), c.length) << c.seconds;
}

TEST(ReportSeriesTest, TwentyMinutesOfSamples) {
  LiveReport r = spanning(1200);
  for (int64_t t = 0; t <= 1200; t += 10)
    r.samples.push_back({t, {{"youtube", 10 + t / 10}}, {{"youtube", t / 10}}, {}});
  const auto viewers = r.points(ReportMetric::viewers);
  EXPECT_EQ(viewers.size(), 121u);
  EXPECT_EQ(viewers.front().time, r.started);
  EXPECT_EQ(viewers.back().time, r.started.addSecs(1200));
  const auto messages = r.points(ReportMetric::messages);
  ASSERT_EQ(messages.size(), 21u);
  // Buckets hold 6 samples: 0…5 arrive in the first, then 6 per bucket, then the last sample alone.
  EXPECT_EQ(messages[0].value, 5);
  EXPECT_EQ(messages[1].value, 6);
  EXPECT_EQ(messages[19].value, 6);
  EXPECT_EQ(messages[20].value, 1);
  // No sample names a platform for follows, so the result is empty and not a row of zeros.
  EXPECT_TRUE(r.points(ReportMetric::follows).empty());
}

TEST(ReportSeriesTest, GapsForViewersZerosForCounts) {
  LiveReport r = spanning(60);
  // Times 0 and 5 share the first 10 s bucket, where YouTube's 40 and 55 give 55. Twitch has no
  // entry at 30 s, so it gets no point there instead of a 0.
  r.samples = {{0, {{"youtube", 40}, {"twitch", 3}}, {{"twitch", 1}}, {}},
               {5, {{"youtube", 55}}, {{"twitch", 2}}, {}},
               {30, {{"youtube", 20}}, {{"twitch", 2}, {"youtube", 4}}, {}}};
  const auto viewers = r.points(ReportMetric::viewers);
  // Buckets 0 and 3 hold samples; 1 and 2 are gaps for every platform.
  ASSERT_EQ(viewers.size(), 3u);
  EXPECT_EQ(viewers[0], (LiveReport::Point{r.started, Platform::youtube, 55}));
  EXPECT_EQ(viewers[1], (LiveReport::Point{r.started, Platform::twitch, 3}));
  EXPECT_EQ(viewers[2], (LiveReport::Point{r.started.addSecs(30), Platform::youtube, 20}));

  LiveReport longer = spanning(300);
  // The buckets stop at the one holding the last sample, at 150 s, although the report runs to 300
  // s: 3 buckets for 2 platforms make 6 points.
  longer.samples = {{0, {}, {{"youtube", 2}}, {}}, {150, {}, {{"youtube", 5}, {"kick", 1}}, {}}};
  const auto messages = longer.points(ReportMetric::messages);
  // Buckets 0…2 of 60 s; kick appears only in the last sample yet gets every bucket.
  EXPECT_EQ(valuesOf(messages, Platform::youtube), (std::vector<int64_t>{2, 0, 3}));
  EXPECT_EQ(valuesOf(messages, Platform::kick), (std::vector<int64_t>{0, 0, 1}));
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0].platform, Platform::youtube);  // platform order within a bucket
  EXPECT_EQ(messages[1].platform, Platform::kick);
}

TEST(ReportSeriesTest, FallingTotalsGiveZero) {
  LiveReport r = spanning(180);
  // Growth is measured from the previous total and never goes below 0: 9, then 3 - 9 becomes 0,
  // then 5 - 3 = 2. Measuring from the highest total so far would give 0 for the last bucket.
  r.samples = {{0, {}, {{"x", 9}}, {{"x", 4}}}, {70, {}, {{"x", 3}}, {{"x", 6}}}, {130, {}, {{"x", 5}}, {{"x", 6}}}};
  EXPECT_EQ(valuesOf(r.points(ReportMetric::messages), Platform::x), (std::vector<int64_t>{9, 0, 2}));
  EXPECT_EQ(valuesOf(r.points(ReportMetric::follows), Platform::x), (std::vector<int64_t>{4, 2, 0}));
}

TEST(ReportSeriesTest, OneSampleAndNone) {
  // A report of zero length still has to bucket its one sample, as a single point at the start
  // time.
  LiveReport r = spanning(0);
  EXPECT_TRUE(r.points(ReportMetric::viewers).empty());
  r.samples = {{0, {{"kick", 7}}, {{"kick", 1}}, {}}};
  for (ReportMetric m : {ReportMetric::viewers, ReportMetric::messages}) {
    const auto points = r.points(m);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].time, r.started);
  }
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(ReportSeriesTest, AFileClaimingAFarLastSampleStopsAtTheBucketBound) {
  LiveReport r = spanning(7200);
  // Even one-hour buckets would number 9e15 / 3600 = 2.5e12, each to be filled with a 0, so the
  // bound is needed. With one platform the point count equals the bucket count.
  r.samples = {{0, {{"kick", 1}}, {{"kick", 1}}, {}}, {int64_t(9e15), {{"kick", 2}}, {{"kick", 5}}, {}}};
  const auto points = r.points(ReportMetric::messages);
  EXPECT_EQ(points.size(), size_t(LiveReport::kMostBuckets));
  EXPECT_EQ(points.front().value, 1);
}

}  // namespace
}  // namespace pellavo
