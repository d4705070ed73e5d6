#include "vision/faces/FaceTracker.h"

#include "platform/MediaClock.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace pellavo {
namespace {

// Answers from a script, one per analysis (no face once it runs out), and can
// hold an analysis until released.
struct Script {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Result<std::vector<QRectF>>> answers;
  int calls = 0;
  bool hold = false;

  void add(std::vector<QRectF> boxes) {
    std::lock_guard guard(lock);
    answers.emplace_back(std::move(boxes));
  }
  int callCount() {
    std::lock_guard guard(lock);
    return calls;
  }
  void setHold(bool value) {
    {
      std::lock_guard guard(lock);
      hold = value;
    }
    wake.notify_all();
  }
};

class ScriptedDetector final : public FaceDetector {
 public:
  explicit ScriptedDetector(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  Result<std::vector<QRectF>> faces(const PixelBuffer&) override {
    std::unique_lock guard(script_->lock);
    ++script_->calls;
    script_->wake.wait(guard, [&] { return !script_->hold; });
    if (script_->answers.empty()) return std::vector<QRectF>{};
    auto answer = std::move(script_->answers.front());
    script_->answers.pop_front();
    return answer;
  }

 private:
  std::shared_ptr<Script> script_;
};

// A face box of width `size` centred at (x, y).
QRectF box(double x, double y, double size = 0.2) { return QRectF(x - size / 2, y - size / 2, size, size); }

class FaceTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { FaceTracker::warmup = 0; }
  void TearDown() override { FaceTracker::warmup = 6.0; }

  // Feeds one new picture; true when it was analysed (and the analysis applied).
  bool offer(double time) {
    picture = PixelBuffer::make(8, 8, PixelFormat::bgra);
    // Held, an accepted picture keeps the tracker busy until it is checked.
    const int before = script->callCount();
    script->setHold(true);
    tracker.feed(picture, time);
    const bool accepted = tracker.busy();
    script->setHold(false);
    if (!accepted) return false;
    return test::waitUntil([&] { return script->callCount() == before + 1 && !tracker.busy(); });
  }

  FakeMediaClock clock{1000.0};
  std::shared_ptr<Script> script = std::make_shared<Script>();
  FaceTracker tracker{std::make_unique<ScriptedDetector>(script)};
  PixelBufferRef picture = PixelBuffer::make(8, 8, PixelFormat::bgra);
};

TEST_F(FaceTrackerTest, OnlyPicturesAfterTheSpacingAreAnalysed) {
  // A face found anew keeps the shortest spacing.
  script->add({box(0.5, 0.5)});
  EXPECT_TRUE(offer(10.0));
  EXPECT_FALSE(offer(10.2));
  EXPECT_TRUE(offer(10.35));
  EXPECT_EQ(script->callCount(), 2);
}

// A still picture handed on again (the same buffer) holds the faces it held:
// its answer is taken again without a second detection, and counts as an
// analysis at the new time.
TEST_F(FaceTrackerTest, TheSamePictureAgainIsNotAnalysedAgain) {
  script->add({box(0.5, 0.5)});
  ASSERT_TRUE(offer(10.0));
  const PixelBufferRef still = picture;
  double t = 10.0;
  for (const double gap : {0.525, 0.7875}) {
    t += tracker.gap();
    tracker.feed(still, t);
    ASSERT_TRUE(test::waitUntil([&] { return !tracker.busy(); }));
    EXPECT_NEAR(tracker.gap(), gap, 1e-9) << "a steady face";
    const auto reading = tracker.read();
    ASSERT_TRUE(reading.face);
    EXPECT_EQ(reading.face->center, QPointF(0.5, 0.5));
    EXPECT_DOUBLE_EQ(reading.seenAt, t);
  }
  EXPECT_EQ(script->callCount(), 1);
  // A new picture is analysed again; it shows no face now.
  ASSERT_TRUE(offer(t + tracker.gap()));
  EXPECT_EQ(script->callCount(), 2);
  EXPECT_DOUBLE_EQ(tracker.read().seenAt, t);
}

TEST_F(FaceTrackerTest, PictureOfferedDuringAnAnalysisIsIgnored) {
  script->setHold(true);
  tracker.feed(picture, 10.0);
  ASSERT_TRUE(test::waitUntil([&] { return script->callCount() == 1; }));
  tracker.feed(picture, 20.0);
  script->setHold(false);
  ASSERT_TRUE(test::waitUntil([&] { return !tracker.busy(); }));
  EXPECT_EQ(script->callCount(), 1);
  EXPECT_TRUE(offer(20.0));
}

TEST_F(FaceTrackerTest, SteadyFaceStretchesTheSpacingToTwoSeconds) {
  double t = 10.0;
  const double expected[] = {0.35, 0.525, 0.7875, 1.18125, 1.771875, 2.0, 2.0};
  for (double gap : expected) {
    script->add({box(0.5, 0.5)});
    ASSERT_TRUE(offer(t)) << t;
    EXPECT_NEAR(tracker.gap(), gap, 1e-9);
    t += tracker.gap();
  }
  // Just short of the spacing is still too early.
  EXPECT_FALSE(offer(t - 0.01));

  // A move of 0.02 resets the spacing; the estimate moves 60 % of the way.
  script->add({box(0.52, 0.5)});
  ASSERT_TRUE(offer(t));
  EXPECT_DOUBLE_EQ(tracker.gap(), 0.35);
  const auto reading = tracker.read();
  ASSERT_TRUE(reading.face);
  EXPECT_NEAR(reading.face->center.x(), 0.512, 1e-9);
  EXPECT_NEAR(reading.face->center.y(), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(reading.seenAt, t);
}

TEST_F(FaceTrackerTest, MissingFaceStretchesTheSpacingAndKeepsTheLastEstimate) {
  script->add({box(0.3, 0.4)});
  ASSERT_TRUE(offer(10.0));
  double t = 10.0 + tracker.gap();
  for (double gap : {0.525, 0.7875, 1.18125}) {
    ASSERT_TRUE(offer(t));
    EXPECT_NEAR(tracker.gap(), gap, 1e-9);
    t += tracker.gap();
  }
  // A failed analysis counts as no face.
  {
    std::lock_guard guard(script->lock);
    Failure failure;
    failure.code = QStringLiteral("test");
    script->answers.emplace_back(std::move(failure));
  }
  ASSERT_TRUE(offer(t));
  EXPECT_NEAR(tracker.gap(), 1.771875, 1e-9);
  const auto reading = tracker.read();
  ASSERT_TRUE(reading.face);
  EXPECT_EQ(reading.face->center, QPointF(0.3, 0.4));
  EXPECT_DOUBLE_EQ(reading.seenAt, 10.0);
}

TEST_F(FaceTrackerTest, OnlyAFreshFaceIsSmoothed) {
  struct Case {
    const char* name;
    bool lostBetween;  // an analysis without a face in between
    double later;      // picture time of the new face after the first
    bool smoothed;
  };
  const Case cases[] = {
      {"found again within 2 s", true, 1.9, true},
      {"found again after 2 s", true, 2.1, false},
      // At the longest spacing the previous face is 2 s old and still counts.
      {"seen by the previous analysis, next picture allowed", false, 2.1, true},
      {"seen by the previous analysis, pictures stopped meanwhile", false, 5.0, false},
  };
  double t = 100.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script->add({box(0.3, 0.4)});
    ASSERT_TRUE(offer(t));
    if (c.lostBetween) {
      ASSERT_TRUE(offer(t + 0.35));
    }
    script->add({box(0.7, 0.6, 0.1)});
    ASSERT_TRUE(offer(t + c.later));
    const auto reading = tracker.read();
    ASSERT_TRUE(reading.face);
    EXPECT_NEAR(reading.face->center.x(), c.smoothed ? 0.54 : 0.7, 1e-9);
    EXPECT_NEAR(reading.face->size.width(), c.smoothed ? 0.14 : 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(reading.seenAt, t + c.later);
    t += 100.0;
  }
}

TEST_F(FaceTrackerTest, LargestFaceWinsAndTheFirstOnEqualAreas) {
  struct Case {
    std::vector<QRectF> boxes;
    QPointF center;
  };
  const Case cases[] = {
      {{box(0.2, 0.2, 0.1), box(0.6, 0.6, 0.3), box(0.8, 0.8, 0.2)}, QPointF(0.6, 0.6)},
      {{box(0.2, 0.2, 0.2), box(0.7, 0.7, 0.2)}, QPointF(0.2, 0.2)},
      // Same area, different shapes.
      {{QRectF(0.1, 0.1, 0.2, 0.1), QRectF(0.5, 0.5, 0.1, 0.2)}, QPointF(0.2, 0.15)},
  };
  double t = 10.0;
  for (const Case& c : cases) {
    script->add(c.boxes);
    ASSERT_TRUE(offer(t));
    const auto reading = tracker.read();
    ASSERT_TRUE(reading.face);
    EXPECT_NEAR(reading.face->center.x(), c.center.x(), 1e-9);
    EXPECT_NEAR(reading.face->center.y(), c.center.y(), 1e-9);
    t += 10.0;  // far apart, so nothing is smoothed
  }
}

TEST_F(FaceTrackerTest, PausedTrackerAnalysesNothingAndKeepsItsSpacing) {
  ASSERT_TRUE(offer(10.0));
  tracker.setPaused(true);
  EXPECT_FALSE(offer(10.5));
  tracker.setPaused(false);
  // Had the paused picture counted, 10.6 would come too early.
  EXPECT_TRUE(offer(10.6));
  EXPECT_EQ(script->callCount(), 2);
}

TEST_F(FaceTrackerTest, NothingIsAnalysedDuringTheWarmUp) {
  tracker.feed(nullptr, 0);  // makes sure the process's start is recorded
  const double start = *FaceTracker::startTime();
  FaceTracker::warmup = 6.0;
  clock.set(start + 5.9);
  EXPECT_FALSE(offer(10.0));
  EXPECT_FALSE(offer(100.0));
  clock.set(start + 6.0);
  EXPECT_TRUE(offer(100.0));
}

}  // namespace
}  // namespace pellavo
