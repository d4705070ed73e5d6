/*
 * Checks the person mask service from request to finished mask: requests for a source are merged
 * or replaced, a queued job segments the newest picture, and later calls pick up the stored result
 * while it is fresh. Worker tests feed made-up step times into adapt() to see the quality level
 * fall, recover and pause. The finishing tests call the mask functions directly on small matrices
 * with results worked out by hand. Time comes from a fake clock, and drain() must run before a
 * test reads what a job produced. Tests that look into the service's maps hold its lock while they
 * do.
 */
#include "vision/matte/PersonMatte.h"

#include "platform/MediaClock.h"
#include "test/support/LogCapture.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>

namespace pellavo::matte {
namespace {

// The picture is blank because the segmentation in Live ignores its pixels; the size and the time
// are what matter.
PixelBufferRef frame(int w = 64, int h = 36) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  b->clear();
  return b;
}

// A live service whose frame store and segmentation the test controls.
struct Live {
  // The picture handed out for any source; empty means that the camera has none. Tests change it
  // between drained jobs.
  std::optional<FrameStore::Frame> next;
  // Counts segmentation runs. It is atomic because the jobs that raise it run on the service's
  // queue while the test reads it.
  std::atomic<int> segmented{0};
  std::shared_ptr<PersonMatte> service;
  Live() {
    service = std::make_shared<PersonMatte>([this](const QString&) { return next; },
                                            [this](const PixelBuffer&, Level) {
                                              // Whatever the picture or level, the answer is a
                                              // fully white 32 × 18 mask. A result 32 wide
                                              // therefore shows that the mask's own size is kept,
                                              // not the picture's 64.
                                              ++segmented;
                                              return cv::Mat(18, 32, CV_8U, cv::Scalar(255));
                                            });
  }
};

TEST(PersonMatteTest, RequestsWithinOneMomentShareOneJobWithMergedOptions) {
  FakeMediaClock clock;
  Live live;
  live.next = FrameStore::Frame{frame(), clock.now()};
  Options a;
  a.quality = MatteSettings::Quality::balanced;
  a.keepObjects = true;
  a.desk = 0.2;
  Options b;
  b.quality = MatteSettings::Quality::best;
  b.desk = 0.3;
  live.service->mask(QStringLiteral("av:1"), a);
  // 11 ms still counts as the same moment, while the 13 ms of the next test does not.
  clock.advance(0.011);
  live.service->mask(QStringLiteral("av:1"), b);
  live.service->drain();
  EXPECT_EQ(live.segmented.load(), 1);  // the same picture is segmented once
  std::lock_guard<std::mutex> guard(live.service->lock);
  const auto w = live.service->wanted.value(QStringLiteral("av:1"));
  // Merging takes the higher quality, the larger desk and an option that either request switched
  // on, so no asker gets less than it wanted.
  EXPECT_EQ(w.options.quality, MatteSettings::Quality::best);
  EXPECT_TRUE(w.options.keepObjects);
  EXPECT_FALSE(w.options.mainOnly);
  EXPECT_DOUBLE_EQ(w.options.desk, 0.3);
  // The fake clock starts at 1000. Because merging keeps the first time, a run of close requests
  // can't stretch the moment without end.
  EXPECT_DOUBLE_EQ(w.at, 1000.0);  // the first request's time stays
}

// 13 ms is past the merging window, so the new options replace the old ones whole and keepObjects
// doesn't linger. Without a picture in next there is nothing to segment.
TEST(PersonMatteTest, LaterRequestReplacesTheWish) {
  FakeMediaClock clock;
  Live live;
  Options a;
  a.keepObjects = true;
  live.service->mask(QStringLiteral("av:1"), a);
  clock.advance(0.013);
  live.service->mask(QStringLiteral("av:1"), Options{});
  std::lock_guard<std::mutex> guard(live.service->lock);
  EXPECT_FALSE(live.service->wanted.value(QStringLiteral("av:1")).options.keepObjects);
}

TEST(PersonMatteTest, ResultAgeStaleFramesAndPruning) {
  FakeMediaClock clock;
  Live live;
  const QString cam = QStringLiteral("av:1");
  live.next = FrameStore::Frame{frame(), clock.now()};
  // mask() queues the work and returns at once with what is already stored, so the first call has
  // nothing to give.
  EXPECT_FALSE(live.service->mask(cam, {}));  // nothing finished yet
  live.service->drain();
  auto r = live.service->mask(cam, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mask->width(), 32);
  EXPECT_EQ(r->quality, Level::best);  // auto starts at the top level
  EXPECT_EQ(live.segmented.load(), 1);  // the same picture time starts no new job

  // A result is handed out for 0.6 s after it was stored: 0.59 s is still inside, and the next
  // step makes it 0.61 s.
  clock.advance(0.59);
  EXPECT_TRUE(live.service->mask(cam, {}));
  clock.advance(0.02);
  EXPECT_FALSE(live.service->mask(cam, {}));  // 0.61 s after it was stored

  // A picture older than 1.5 s starts no job.
  live.next = FrameStore::Frame{frame(), clock.now() - 1.6};
  live.service->mask(cam, {});
  live.service->drain();
  EXPECT_EQ(live.segmented.load(), 1);

  // Another source asked more than 2 s later prunes this one.
  live.next.reset();
  clock.advance(2.01);
  live.service->mask(QStringLiteral("av:2"), {});
  // Locked after the last mask() call, just for looking into the maps. Pruning has to clear all
  // four together, or a source that comes back would meet leftovers of its old state.
  std::lock_guard<std::mutex> guard(live.service->lock);
  EXPECT_FALSE(live.service->wanted.contains(cam));
  EXPECT_FALSE(live.service->results.contains(cam));
  EXPECT_FALSE(live.service->workers.contains(cam));
  EXPECT_FALSE(live.service->lastFrameTime.contains(cam));
}

TEST(PersonMatteTest, EditorWorkersAreDroppedPastSixteen) {
  Live live;
  // editorWorker() runs with the lock already held by its caller. A std::mutex can't be taken
  // twice by one thread, so the function must not lock it itself.
  std::lock_guard<std::mutex> guard(live.service->lock);
  auto first = live.service->editorWorker(QStringLiteral("k0"), Level::fast);
  EXPECT_EQ(live.service->editorWorker(QStringLiteral("k0"), Level::fast), first);
  // A key has one worker, and asking for another level replaces it. That is why k0 counts once
  // below: k0 to k16 make 17, not 18.
  EXPECT_NE(live.service->editorWorker(QStringLiteral("k0"), Level::balanced), first);
  for (int i = 1; i < 17; ++i) live.service->editorWorker(QStringLiteral("k%1").arg(i), Level::fast);
  EXPECT_EQ(live.service->editorWorkers.size(), 17);  // the 17th is kept
  // The size is tested before adding: 16 present still lets the 17th in, but 17 present clears the
  // map, leaving the new worker alone.
  live.service->editorWorker(QStringLiteral("k17"), Level::fast);
  EXPECT_EQ(live.service->editorWorkers.size(), 1);  // the 18th drops all first
}

// One run of adapt(): the quality asked for, the level each step ran at, its duration in ms, and
// what the worker should have decided by the end.
struct AdaptCase {
  MatteSettings::Quality requested;
  Level level;
  double ms;
  double seconds;  // how long steps keep coming
  Level expectedAuto;
  int expectedBestBlocks;
};

TEST(PersonMatteTest, AutomaticQualityFollowsTheTime) {
  const AdaptCase cases[] = {
      // balanced at 29 ms is over its 28 ms limit: lowered after 3 s.
      {MatteSettings::Quality::automatic, Level::balanced, 29, 3.2, Level::fast, 0},
      {MatteSettings::Quality::automatic, Level::balanced, 29, 2.9, Level::balanced, 0},
      // best's limit is 30 ms.
      {MatteSettings::Quality::automatic, Level::best, 29, 10, Level::best, 0},
      {MatteSettings::Quality::automatic, Level::best, 31, 3.2, Level::balanced, 0},
      {MatteSettings::Quality::balanced, Level::balanced, 50, 10, Level::balanced, 0},
      {MatteSettings::Quality::best, Level::best, 35, 2.2, Level::best, 1},
  };
  for (const auto& c : cases) {
    FakeMediaClock clock;
    Worker w(c.level);
    w.autoLevel = c.level;  // as if lowered to it just now
    // Raising the level again takes about 20 s from this moment, and the longest run is 10 s, so
    // no recovery can blur the result.
    w.downgradedAt = clock.now();
    // The small margin keeps the last step when repeated adding of 0.1 lands slightly above the
    // limit.
    for (double t = 0; t <= c.seconds + 1e-9; t += 0.1) {
      w.adapt(c.requested, c.level, c.ms);
      clock.advance(0.1);
    }
    EXPECT_EQ(w.autoLevel, c.expectedAuto) << c.ms << " ms for " << c.seconds << " s";
    EXPECT_EQ(w.bestBlocks, c.expectedBestBlocks);
  }
}

TEST(PersonMatteTest, AutomaticLevelComesBackAfterGrowingWaits) {
  FakeMediaClock clock;
  test::LogCapture log;
  Worker w(Level::balanced);
  w.autoLevel = Level::balanced;
  w.downgradedAt = clock.now();
  // 33 steps span 3.2 s, enough to pass the 3 s of slow steps that lower the level.
  for (int i = 0; i <= 32; ++i) {
    w.adapt(MatteSettings::Quality::automatic, Level::balanced, 29);
    clock.advance(0.1);
  }
  ASSERT_EQ(w.autoLevel, Level::fast);
  EXPECT_EQ(log.count(QStringLiteral("otomatik kalite → ")), 1);
  // The wait counts from the lowering itself, not from the end of the loop, so the clock is set to
  // absolute times on both sides of 20 s.
  const double lowered = w.downgradedAt;
  clock.set(lowered + 19.9);
  w.adapt(MatteSettings::Quality::automatic, Level::fast, 10);
  EXPECT_EQ(w.autoLevel, Level::fast);
  clock.set(lowered + 20.1);
  w.adapt(MatteSettings::Quality::automatic, Level::fast, 10);
  EXPECT_EQ(w.autoLevel, Level::balanced);
}

TEST(PersonMatteTest, BestPausesGrowToFiveMinutes) {
  FakeMediaClock clock;
  Worker w(Level::best);
  std::vector<double> pauses;
  for (int round = 0; round < 6; ++round) {
    const int before = w.bestBlocks;
    // Steps at 35 ms go on during a pause too, so each round needs just a few seconds of slow
    // steps and the pause before it is not waited out.
    while (w.bestBlocks == before) {
      w.adapt(MatteSettings::Quality::best, Level::best, 35);
      clock.advance(0.1);
    }
    // The clock moved on 0.1 s after the adapt() call that set the pause, so that step is taken
    // back; rounding removes the error of the repeated adding.
    pauses.push_back(std::round(w.bestBlockedUntil - (clock.now() - 0.1)));
  }
  // The pause doubles from 30 s and is capped: the fifth would be 480 s and becomes 300.
  EXPECT_EQ(pauses, (std::vector<double>{30, 60, 120, 240, 300, 300}));
}

TEST(PersonMatteTest, LiveJobPicksTheLevelOfTheRequest) {
  FakeMediaClock clock;
  Live live;
  const QString cam = QStringLiteral("av:1");
  Options balanced;
  balanced.quality = MatteSettings::Quality::balanced;
  live.next = FrameStore::Frame{frame(), clock.now()};
  live.service->mask(cam, balanced);
  live.service->drain();
  auto r = live.service->mask(cam, balanced);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->quality, Level::balanced);
  auto status = live.service->status(cam);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->first, Level::balanced);
  // The status of a source expires as well: 2.1 s after the last job there is none to report.
  clock.advance(2.1);
  EXPECT_FALSE(live.service->status(cam));
}

// ---- finishing ----

TEST(MaskFinishingTest, DeskBand) {
  cv::Mat m(100, 10, CV_32F, cv::Scalar(0));
  // A desk this low, half a row out of 100, counts as none and leaves the mask untouched.
  applyDesk(m, 0.005, RectF(0, 0, 1, 1));
  EXPECT_EQ(cv::countNonZero(m), 0);
  applyDesk(m, 0.3, RectF(0, 0, 1, 1));
  // Line at row 70, ramp over 3 rows above it.
  EXPECT_FLOAT_EQ(m.at<float>(99, 0), 1);
  EXPECT_FLOAT_EQ(m.at<float>(70, 0), 1);
  // One row above the line a third of the ramp is used up, so 2/3 is left; at row 67, three rows
  // above, nothing is.
  EXPECT_FLOAT_EQ(m.at<float>(69, 0), 2.0f / 3);
  EXPECT_FLOAT_EQ(m.at<float>(67, 0), 0);
  EXPECT_FLOAT_EQ(m.at<float>(60, 0), 0);
}

TEST(MaskFinishingTest, TemporalSmoothingThresholds) {
  struct Case {
    float prev, now, expected;
  } cases[] = {
      {0.5f, 0.53f, 0.5f + 0.03f * 0.55f},  // below 0.035: 55 % of the way
      {0.2f, 0.355f, 0.355f},               // 0.155 passes at once
      {0.5f, 0.5f + 0.095f, 0.5f + 0.095f * (0.55f + 0.45f * 0.5f)},
  };
  for (const auto& c : cases) {
    cv::Mat m(1, 1, CV_32F, cv::Scalar(c.now)), p(1, 1, CV_32F, cv::Scalar(c.prev));
    // The smoothed value is written back into the new mask; the second argument is the previous
    // one.
    smoothTemporally(m, p);
    EXPECT_NEAR(m.at<float>(0, 0), c.expected, 1e-5) << c.prev << " → " << c.now;
  }
}

// With false as the fourth argument the result marks the people other than the main one, so the
// main person reads 0.
TEST(MaskFinishingTest, MainPersonBySizeAndTies) {
  cv::Mat labels(4, 6, CV_8U, cv::Scalar(0));
  labels(cv::Rect(0, 0, 3, 2)).setTo(2);  // six pixels
  labels(cv::Rect(4, 0, 2, 2)).setTo(1);  // four pixels
  auto others = instanceValues(labels, 6, 4, false, RectF(0, 0, 1, 1));
  ASSERT_TRUE(others);
  EXPECT_FLOAT_EQ(others->at<float>(0, 4), 1);  // the smaller one is the other person
  EXPECT_FLOAT_EQ(others->at<float>(0, 0), 0);
  // Label 2 is now gone, so the labels 1 and 3 have a gap between them, which must not disturb the
  // choice.
  labels(cv::Rect(0, 0, 3, 2)).setTo(0);
  labels(cv::Rect(0, 2, 2, 2)).setTo(3);  // four pixels: a tie with label 1
  others = instanceValues(labels, 6, 4, false, RectF(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(others->at<float>(0, 4), 0);  // the lower label is the main person
  EXPECT_FLOAT_EQ(others->at<float>(2, 0), 1);
  // Labels that are all zero mean nobody was found, and the result is empty rather than a blank
  // matrix.
  EXPECT_FALSE(instanceValues(cv::Mat(4, 6, CV_8U, cv::Scalar(0)), 6, 4, false, RectF(0, 0, 1, 1)));
}

// The 2 × 2 patch comes first in the row, yet the 5 × 5 one gets label 1. Numbering by size agrees
// with instanceValues(), where the lower label wins a tie.
TEST(MaskFinishingTest, PersonInstancesAreLabelledBySize) {
  cv::Mat m(10, 20, CV_32F, cv::Scalar(0));
  m(cv::Rect(0, 0, 2, 2)).setTo(0.9);
  m(cv::Rect(10, 0, 5, 5)).setTo(0.9);
  const cv::Mat labels = personInstances(m);
  EXPECT_EQ(labels.at<uint8_t>(0, 10), 1);
  EXPECT_EQ(labels.at<uint8_t>(0, 0), 2);
}

// The change is measured against the new mask: 0.0747 / 0.5747 is 0.13 and 0.2 / 0.7 is about
// 0.29. Small changes keep the full weight, larger ones lower it, and past 0.2 there is no weight
// at all.
TEST(MaskFinishingTest, HeldObjectsWeightRule) {
  struct Case {
    float person, change;
    std::optional<double> weight;
  } cases[] = {
      {0.5f, 0.02f, 1.0},   // rel 0.04
      {0.5f, 0.0747f, 0.5},  // rel 0.13: halfway
      {0.5f, 0.2f, std::nullopt},    // rel above 0.2
  };
  for (const auto& c : cases) {
    cv::Mat was(4, 4, CV_32F, cv::Scalar(c.person)), now(4, 4, CV_32F, cv::Scalar(c.person + c.change));
    const auto w = heldObjectsWeight(now, was);
    // Stops here on a mismatch, so the expected weight is read only when there is one.
    ASSERT_EQ(w.has_value(), c.weight.has_value());
    if (w) {
      EXPECT_NEAR(*w, *c.weight, 0.05);
    }
  }
}

TEST(MaskFinishingTest, MainOnlyRemovesTheSmallerPersonOnceAnalysed) {
  FakeMediaClock clock;
  auto service = std::make_shared<PersonMatte>([](const QString&) { return std::nullopt; });
  auto worker = service->makeWorker(Level::fast);
  cv::Mat mask(20, 40, CV_32F, cv::Scalar(0));
  mask(cv::Rect(0, 0, 10, 20)).setTo(1);   // the main person
  mask(cv::Rect(30, 10, 5, 5)).setTo(1);   // someone smaller
  Options o;
  o.mainOnly = true;
  // Copies of a cv::Mat share their pixels, so each call gets a clone and both start from the same
  // mask.
  auto first = worker->finishMask(mask.clone(), o, RectF(0, 0, 1, 1), false);
  ASSERT_TRUE(first);
  // Byte 4 × 32 + 1 is the green of column 32; with row 12 it lies inside the smaller person.
  // Finding out who is who runs on the queue, so the first mask goes out with both people.
  EXPECT_EQ(first->row(12)[4 * 32 + 1], 255);  // kept before the analysis
  service->drain();
  // By now the analysis is done, and the second call can use it to drop the 25-pixel person and
  // keep the 200-pixel one.
  clock.advance(0.2);
  auto second = worker->finishMask(mask.clone(), o, RectF(0, 0, 1, 1), false);
  EXPECT_EQ(second->row(12)[4 * 32 + 1], 0);
  EXPECT_EQ(second->row(12)[4 * 2 + 1], 255);
  // The second mask queued another analysis, which reads the clock: it must
  // be done before this test's clock goes.
  service->drain();
}

}  // namespace
}  // namespace pellavo::matte
